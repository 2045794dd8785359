#include "ui_text/text_table.h"

#include <array>

namespace tolvane {
namespace {

struct TextRow {
  std::string_view english;
  std::string_view arabic;
};

// Terms used throughout the Arabic column: font خط, face وجه, family عائلة, style نمط,
// glyph شكل, character محرف, letter حرف, language لغة, script نظام كتابة, character map
// خريطة المحارف, language catalogue قائمة اللغات, render عرض, scan فحص, index فهرسة, shaping
// وصل الحروف وصيغها (never تشكيل, which reads as vowel marks).
// Buttons take the verbal noun (إغلاق، إزالة); prompts and hints the imperative.
constexpr std::array<TextRow, kTextKeyCount> kRows = {{
    /* 0 */ {"Font library", "مكتبة الخطوط"},
    /* 1 */ {"FONTS", "الخطوط"},
    /* 2 */ {"All fonts", "جميع الخطوط"},
    /* 3 */ {"Your languages", "لغاتك"},
    /* 4 */ {"By language", "حسب اللغة"},
    /* 5 */ {"International only", "الدولية فقط"},
    /* 6 */ {"International", "دولي"},
    /* 7 */ {"Arabic styles", "أنواع الخط العربي"},
    /* 8 */ {"Symbols & legacy", "الرموز والترميزات القديمة"},
    /* 9 */ {"Symbols", "رموز"},
    /* 10 */
    {"Legacy Arabic encoding — not usable for Unicode text",
     "ترميز عربي قديم — لا يصلح لنصوص يونيكود"},
    /* 11 */
    {"Legacy encoding — not usable for Unicode text", "ترميز قديم — لا يصلح لنصوص يونيكود"},
    /* 12 */ {"Preferences…", "التفضيلات…"},
    /* 13 */ {"Languages", "اللغات"},
    /* 14 */ {"About Tolvane Font", "حول Tolvane Font"},
    /* 15 */ {"Open-source licences", "تراخيص البرمجيات مفتوحة المصدر"},
    /* 16 */ {"Search fonts…", "ابحث في الخطوط…"},
    /* 17 */ {"Search by language name or code…", "ابحث باسم اللغة أو رمزها…"},
    /* 18 */ {"My languages", "لغاتي"},
    /* 19 */ {"Preview", "معاينة"},
    /* 20 */ {"Sample size", "حجم العيّنة"},
    /* 21 */ {"Sort:", "الترتيب:"},
    /* 22 */ {"A–Z", "أ–ي"},
    /* 23 */ {"Detecting your languages…", "جارٍ اكتشاف لغاتك…"},
    /* 24 */ {"Indexing fonts…", "جارٍ فهرسة الخطوط…"},
    /* 25 */ {"Detected", "مكتشفة"},
    /* 26 */ {"Added", "مضافة"},
    /* 27 */ {"Add language", "إضافة لغة"},
    /* 28 */ {"Remove", "إزالة"},
    /* 29 */ {"Move up", "نقل لأعلى"},
    /* 30 */ {"Move down", "نقل لأسفل"},
    /* 31 */ {"Re-detect", "إعادة الاكتشاف"},
    /* 32 */ {"Max sample lines", "الحد الأقصى لأسطر العيّنات"},
    /* 33 */
    {"Samples follow your language order. Changes are saved automatically.",
     "تتبع العيّنات ترتيب لغاتك. تُحفظ التغييرات تلقائيًا."},
    /* 34 */ {"Keep at least one language.", "أبقِ لغة واحدة على الأقل."},
    /* 35 */ {"not in your languages", "ليست من لغاتك"},
    /* 36 */ {"Full", "كاملة"},
    /* 37 */ {"Partial", "جزئية"},
    /* 38 */ {"missing letters", "حروف ناقصة"},
    /* 39 */ {"No fonts match these filters.", "لا توجد خطوط تطابق عوامل التصفية هذه."},
    /* 40 */ {"No catalogue language supported", "لا يدعم أي لغة من قائمة اللغات"},
    /* 41 */ {"Loading preview…", "جارٍ تحميل المعاينة…"},
    /* 42 */ {"Cannot render this font", "يتعذّر عرض هذا الخط"},
    /* 43 */ {"Arabic shaping features incomplete", "ميزات وصل الحروف العربية وصيغها غير مكتملة"},
    /* 44 */ {"Ready", "جاهز"},
    /* 45 */ {"fonts indexed", "خطاً مفهرساً"},
    /* 46 */ {"skipped", "متخطّاة"},
    /* 47 */ {"Local library · network off", "مكتبة محلية · بلا اتصال بالشبكة"},
    /* 48 */ {"Alpha", "ألفا"},
    /* 49 */ {"Close", "إغلاق"},
    /* 50 */ {"OK", "موافق"},
    /* 51 */ {"Select text to copy.", "حدّد النص لنسخه."},
    /* 52 */ {"Copy all", "نسخ الكل"},
    /* 53 */ {"Tolvane Font notice", "تنبيه Tolvane Font"},
    /* 54 */
    {"Some fonts or settings could not be read or saved. Tolvane Font will continue with the "
     "available data; unreadable fonts are counted as skipped. Check the data folder "
     "permissions before trying again.",
     "تعذّرت قراءة بعض الخطوط أو الإعدادات أو حفظها. سيستمر Tolvane Font بالبيانات المتاحة، "
     "وتُحتسب الخطوط غير المقروءة ضمن المتخطّاة. تحقّق من أذونات مجلد البيانات قبل المحاولة "
     "مجدداً."},
    /* 55 */ {"Font details", "تفاصيل الخط"},
    /* 56 */ {"Family", "العائلة"},
    /* 57 */ {"Subfamily", "العائلة الفرعية"},
    /* 58 */ {"Version", "الإصدار"},
    /* 59 */ {"Designer", "المصمّم"},
    /* 60 */ {"Manufacturer", "الجهة المصنّعة"},
    /* 61 */ {"Copyright", "حقوق النشر"},
    /* 62 */ {"Licence", "الترخيص"},
    /* 63 */ {"Licence URL", "رابط الترخيص"},
    /* 64 */ {"Embedding (fsType)", "التضمين (fsType)"},
    /* 65 */ {"Installable embedding", "تضمين قابل للتثبيت"},
    /* 66 */ {"Restricted licence embedding", "تضمين مقيّد بالترخيص"},
    /* 67 */
    {"Preview & print (documents open read-only)",
     "المعاينة والطباعة (تُفتح المستندات للقراءة فقط)"},
    /* 68 */ {"Editable embedding", "تضمين قابل للتحرير"},
    /* 69 */
    {"Conflicting embedding levels — most restrictive applied",
     "مستويات تضمين متعارضة — طُبّق الأشد تقييدًا"},
    /* 70 */ {"No subsetting", "لا يُسمح بتضمين جزء من الخط"},
    /* 71 */ {"Bitmap embedding only", "تضمين الصور النقطية فقط"},
    /* 72 */
    {"Embedding permission only; this does not grant redistribution rights.",
     "إذن بالتضمين فقط؛ ولا يمنح حقوق إعادة التوزيع."},
    /* 73 */ {"Scripts", "أنظمة الكتابة"},
    /* 74 */ {"Language coverage", "تغطية اللغات"},
    /* 75 */ {"Arabic readiness", "الجاهزية للعربية"},
    /* 76 */ {"Joining", "أشكال الوصل"},
    /* 77 */ {"Required ligatures (rlig)", "الوصلات الإلزامية (rlig)"},
    /* 78 */ {"Mark positioning (mark)", "مواضع العلامات (mark)"},
    /* 79 */ {"Initial / medial / final forms", "صيغ البداية / الوسط / النهاية"},
    /* 80 */ {"Present", "متوفّرة"},
    /* 81 */ {"Absent", "غير متوفّرة"},
    /* 82 */ {"None", "غير مغطّاة"},
    /* 83 */ {"Not applicable", "لا ينطبق"},
    /* 84 */ {"Not recorded", "غير مسجّل"},
    /* 85 */ {"File path", "مسار الملف"},
    /* 86 */ {"Encoding", "الترميز"},
    /* 87 */ {"Unicode", "يونيكود"},
    /* 88 */ {"Style", "النمط"},
    /* 89 */ {"Weight", "الوزن"},
    /* 90 */ {"Glyphs", "الأشكال"},
    /* 91 */ {"Unnamed font", "خط بلا اسم"},
    // The About window's last line: the same English line in both columns.
    /* 92 */
    {"Reads your installed fonts without changing them; nothing leaves this computer.",
     "Reads your installed fonts without changing them; nothing leaves this computer."},
    /* 93 */ {"Show system-private fonts", "إظهار خطوط النظام الداخلية"},
    /* 94 */ {"show", "إظهار"},
    /* 95 */ {"hide", "إخفاء"},
    /* 96 */ {"files cannot be previewed", "ملفات تتعذّر معاينتها"},
    /* 97 */ {"Font exceeds preview byte budget", "يتجاوز الخط الحجم المسموح به للمعاينة"},
    /* 98 */
    {"Visible font previews exceed the bounded renderer budget",
     "تتجاوز معاينات الخطوط الظاهرة حدود موارد العرض"},
    /* 99 */ {"The font file could not be read.", "تعذّرت قراءة ملف الخط."},
    /* 100 */
    {"The font file metadata could not be read.", "تعذّرت قراءة البيانات الوصفية لملف الخط."},
    /* 101 */ {"The font file bytes could not be read.", "تعذّرت قراءة محتوى ملف الخط."},
    /* 102 */
    {"The font exceeds the 32 MiB preview limit.", "يتجاوز الخط حد المعاينة البالغ ٣٢ ميبيبايت."},
    /* 103 */
    {"The font file changed after indexing. Rescan the library.",
     "تغيّر ملف الخط بعد الفهرسة. أعد فحص المكتبة."},
    /* 104 */
    {"The font did not pass font-data validation.", "لم يجتز الخط التحقق من صحة بياناته."},
    /* 105 */
    {"The renderer cannot load this face's tables.", "يتعذّر على محرك العرض تحميل جداول هذا الوجه."},
    /* 106 */ {"Limit", "الحد"},
    /* 107 */ {"The character-map worker is unavailable.", "خدمة خريطة المحارف غير متاحة."},
    /* 108 */
    {"The selected face is absent from this font file.", "الوجه المحدّد غير موجود في ملف الخط هذا."},
    /* 109 */
    {"The font has no readable character map.", "لا يحتوي الخط على خريطة محارف قابلة للقراءة."},
    // The left-to-right mark keeps ".notdef" in one piece inside the Arabic sentence.
    /* 110 */
    {"No mapped characters have a usable outline or bitmap. Empty glyphs and .notdef are "
     "excluded.",
     "لا توجد محارف مربوطة ذات حدود أو صور نقطية قابلة للرسم. تُستبعد الأشكال الفارغة والشكل "
     "\u200E.notdef."},
    /* 111 */ {"Loading character map…", "جارٍ تحميل خريطة المحارف…"},
    /* 112 */ {"mapped characters · click to copy", "محرفًا مربوطًا · انقر للنسخ"},
    /* 113 */
    {"Some glyphs could not be rendered. No replacement font is used.",
     "تعذّر عرض بعض الأشكال. لا يُستخدم خط بديل."},
    /* 114 */ {"Cannot render", "يتعذّر العرض"},
    /* 115 */ {"glyph", "شكل"},
    /* 116 */ {"Unassigned Unicode block", "كتلة يونيكود غير معيّنة"},
    /* 117 */ {"Waterfall", "تدرّج الأحجام"},
    /* 118 */ {"Details", "التفاصيل"},
    /* 119 */ {"Size", "الحجم"},
    /* 120 */ {"pt", "نقطة"},
    /* 121 */
    {"This font uses symbol or legacy encoding. Cells show actual mapped glyph IDs; language "
     "sentences are not applicable.",
     "يستخدم هذا الخط ترميز رموز أو ترميزًا قديمًا. تعرض الخلايا معرّفات الأشكال المربوطة "
     "فعليًا؛ ولا تنطبق عليه عيّنات اللغات."},
    /* 122 */ {"Type your text", "اكتب نصّك"},
    /* 123 */
    {"Clear to restore catalogue samples", "امسح النص لاستعادة عيّنات قائمة اللغات"},
    /* 124 */ {"missing in this font", "غير موجودة في هذا الخط"},
    /* 125 */
    {"Cannot render this language: no safe drawable letters",
     "يتعذّر عرض هذه اللغة: لا توجد حروف آمنة قابلة للرسم"},
    /* 126 */ {"Catalogue sample", "عيّنة قائمة اللغات"},
    /* 127 */ {"Covered exemplar letters", "الحروف النموذجية المغطّاة"},
    /* 128 */ {"Family file paths", "مسارات ملفات العائلة"},
    /* 129 */ {"Font manager + font intelligence", "مدير خطوط + تحليل ذكي للخطوط"},
    /* 130 */
    {"Your operating-system and keyboard languages · click to skip",
     "لغات نظام التشغيل ولوحة المفاتيح لديك · انقر للتخطّي"},
    /* 131 */ {"Rescan fonts", "إعادة فحص الخطوط"},
}};

// Preview failure code n reads the key at position n of "abcdefghiklmn".
constexpr std::string_view kPreviewErrorKeys = "abcdefghiklmn";

enum class PluralCategory { Zero, One, Two, Few, Many, Other };

// The Arabic plural categories: zero, one and two by the count, few and many by its last two
// digits, the rest (100, 101, 102, 200, ...) other.
PluralCategory arabic_plural(std::uint64_t n) {
  if (n == 0) return PluralCategory::Zero;
  if (n == 1) return PluralCategory::One;
  if (n == 2) return PluralCategory::Two;
  const std::uint64_t r = n % 100;
  if (r >= 3 && r <= 10) return PluralCategory::Few;
  if (r >= 11) return PluralCategory::Many;
  return PluralCategory::Other;
}

// How one counted noun reads in Arabic. One and two are whole texts without a digit; zero is
// either a whole text or, left empty, the number with the few noun; few, many and other are
// nouns after the number, which follows `prefix`.
struct ArabicCountForms {
  std::string_view prefix;
  std::string_view zero;
  std::string_view one;
  std::string_view two;
  std::string_view few;
  std::string_view many;
  std::string_view other;
};

std::string number_and(std::uint64_t n, std::string_view noun) {
  std::string out = std::to_string(n);
  out += ' ';
  out += noun;
  return out;
}

std::string arabic_count_text(const ArabicCountForms& forms, std::uint64_t n) {
  std::string_view noun = forms.other;
  switch (arabic_plural(n)) {
    case PluralCategory::Zero:
      if (!forms.zero.empty()) return std::string(forms.zero);
      noun = forms.few;
      break;
    case PluralCategory::One: return std::string(forms.one);
    case PluralCategory::Two: return std::string(forms.two);
    case PluralCategory::Few: noun = forms.few; break;
    case PluralCategory::Many: noun = forms.many; break;
    case PluralCategory::Other: break;
  }
  return std::string(forms.prefix) + number_and(n, noun);
}

// English: the text `one` for exactly 1, else the number and the plural.
std::string english_count_text(std::uint64_t n, std::string_view one, std::string_view plural) {
  return n == 1 ? std::string(one) : number_and(n, plural);
}

constexpr ArabicCountForms kFilesForms = {"تتعذّر معاينة ",
                                          "لا توجد ملفات تتعذّر معاينتها",
                                          "تتعذّر معاينة ملف واحد",
                                          "تتعذّر معاينة ملفين",
                                          "ملفات",
                                          "ملفًا",
                                          "ملف"};
constexpr ArabicCountForms kFamiliesForms = {"",       "",      "عائلة واحدة", "عائلتان",
                                             "عائلات", "عائلة", "عائلة"};
constexpr ArabicCountForms kStylesForms = {"", "", "نمط واحد", "نمطان", "أنماط", "نمطًا", "نمط"};
constexpr ArabicCountForms kMissingLettersForms = {
    "", "", "حرف واحد ناقص", "حرفان ناقصان", "حروف ناقصة", "حرفًا ناقصًا", "حرف ناقص"};

constexpr TextKey kFilesCannotBePreviewed = 96;
constexpr TextKey kMissingLetters = 38;

}  // namespace

std::string_view localized_text(TextKey key, bool english) noexcept {
  if (key >= kRows.size()) return {};
  return english ? kRows[key].english : kRows[key].arabic;
}

std::string_view preview_error_text(std::uint8_t code, bool english) noexcept {
  if (code >= kPreviewErrorKeys.size()) return {};
  return localized_text(static_cast<TextKey>(kPreviewErrorKeys[code]), english);
}

std::string files_cannot_preview_text(bool english, std::uint64_t count) {
  if (english)
    return english_count_text(count, "1 file cannot be previewed",
                              kRows[kFilesCannotBePreviewed].english);
  return arabic_count_text(kFilesForms, count);
}

std::string families_styles_count_text(bool english, std::uint64_t count, bool families) {
  if (english)
    return families ? english_count_text(count, "1 family", "families")
                    : english_count_text(count, "1 style", "styles");
  return arabic_count_text(families ? kFamiliesForms : kStylesForms, count);
}

std::string missing_letters_count_text(bool english, std::uint64_t count) {
  if (english) return number_and(count, kRows[kMissingLetters].english);
  return arabic_count_text(kMissingLettersForms, count);
}

}  // namespace tolvane
