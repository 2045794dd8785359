/*
 * Holds every English and Arabic UI string in one table indexed by TextKey, and builds count
 * phrases that follow English and Arabic plural rules. Lookups cast the key to a row index, and
 * compile-time checks force the table to keep one row per key in key order. Count helpers pick an
 * English singular or plural, or pass the count through the Arabic plural categories to choose a
 * whole sentence or a noun after the digits. Preview error codes and scan-limit values map to text
 * through index tables with bounds checks, so out-of-range inputs yield an empty string. Left-out
 * messages combine file and folder counts into one sentence per language.
 */
#include "ui_text/text_table.h"

#include <iterator>

namespace tolvane {
namespace {

// One row of the table: the key it serves and its text in each language, all pointing to static
// literals.
struct TextRow {
  TextKey key;
  std::string_view english;
  std::string_view arabic;
};

// Terms used throughout the Arabic column: font خط, face وجه, family عائلة, style نمط,
// glyph شكل, character محرف, letter حرف, language لغة, script نظام كتابة, character map
// خريطة المحارف, language catalogue قائمة اللغات, render عرض, scan فحص, index فهرسة, shaping
// وصل الحروف وصيغها (never تشكيل, which reads as vowel marks).
// Buttons take the verbal noun (إغلاق، إزالة); prompts and hints the imperative.
constexpr TextRow kRows[] = {
    {TextKey::FontLibrary, "Font library", "مكتبة الخطوط"},
    {TextKey::Fonts, "FONTS", "الخطوط"},
    {TextKey::AllFonts, "All fonts", "جميع الخطوط"},
    {TextKey::YourLanguages, "Your languages", "لغاتك"},
    {TextKey::ByLanguage, "By language", "حسب اللغة"},
    {TextKey::InternationalOnly, "International only", "الدولية فقط"},
    {TextKey::International, "International", "دولي"},
    {TextKey::ArabicStyles, "Arabic styles", "أنواع الخط العربي"},
    {TextKey::SymbolsAndLegacy, "Symbols & legacy", "الرموز والترميزات القديمة"},
    {TextKey::Symbols, "Symbols", "رموز"},
    {TextKey::LegacyArabicEncoding, "Legacy Arabic encoding — not usable for Unicode text",
     "ترميز عربي قديم — لا يصلح لنصوص يونيكود"},
    {TextKey::LegacyEncoding, "Legacy encoding — not usable for Unicode text",
     "ترميز قديم — لا يصلح لنصوص يونيكود"},
    {TextKey::Preferences, "Preferences…", "التفضيلات…"},
    {TextKey::Languages, "Languages", "اللغات"},
    {TextKey::About, "About Tolvane Font", "حول Tolvane Font"},
    {TextKey::Licences, "Open-source licences", "تراخيص البرمجيات مفتوحة المصدر"},
    {TextKey::SearchFonts, "Search fonts…", "ابحث في الخطوط…"},
    {TextKey::SearchLanguages, "Search by language name or code…", "ابحث باسم اللغة أو رمزها…"},
    {TextKey::MyLanguages, "My languages", "لغاتي"},
    {TextKey::Preview, "Preview", "معاينة"},
    {TextKey::SampleSize, "Sample size", "حجم العيّنة"},
    {TextKey::Sort, "Sort:", "الترتيب:"},
    {TextKey::AToZ, "A–Z", "أ–ي"},
    {TextKey::DetectingLanguages, "Detecting your languages…", "جارٍ اكتشاف لغاتك…"},
    {TextKey::IndexingFonts, "Indexing fonts…", "جارٍ فهرسة الخطوط…"},
    {TextKey::Detected, "Detected", "مكتشفة"},
    {TextKey::Added, "Added", "مضافة"},
    {TextKey::AddLanguage, "Add language", "إضافة لغة"},
    {TextKey::Remove, "Remove", "إزالة"},
    {TextKey::MoveUp, "Move up", "نقل لأعلى"},
    {TextKey::MoveDown, "Move down", "نقل لأسفل"},
    {TextKey::Redetect, "Re-detect", "إعادة الاكتشاف"},
    {TextKey::MaxSampleLines, "Max sample lines", "الحد الأقصى لأسطر العيّنات"},
    {TextKey::SamplesFollowLanguageOrder,
     "Samples follow your language order. Changes are saved automatically.",
     "تتبع العيّنات ترتيب لغاتك. تُحفظ التغييرات تلقائيًا."},
    {TextKey::KeepOneLanguage, "Keep at least one language.", "أبقِ لغة واحدة على الأقل."},
    {TextKey::NotInYourLanguages, "not in your languages", "ليست من لغاتك"},
    {TextKey::Full, "Full", "كاملة"},
    {TextKey::Partial, "Partial", "جزئية"},
    {TextKey::MissingLetters, "missing letters", "حروف ناقصة"},
    {TextKey::NoFontsMatch, "No fonts match these filters.",
     "لا توجد خطوط تطابق عوامل التصفية هذه."},
    {TextKey::NoCatalogueLanguage, "No catalogue language supported",
     "لا يدعم أي لغة من قائمة اللغات"},
    {TextKey::LoadingPreview, "Loading preview…", "جارٍ تحميل المعاينة…"},
    {TextKey::CannotRenderFont, "Cannot render this font", "يتعذّر عرض هذا الخط"},
    {TextKey::ArabicShapingIncomplete, "Arabic shaping features incomplete",
     "ميزات وصل الحروف العربية وصيغها غير مكتملة"},
    {TextKey::Ready, "Ready", "جاهز"},
    {TextKey::FontsIndexed, "fonts indexed", "خطاً مفهرساً"},
    {TextKey::Skipped, "skipped", "متخطّاة"},
    {TextKey::LocalLibrary, "Local library · network off", "مكتبة محلية · بلا اتصال بالشبكة"},
    {TextKey::Alpha, "Alpha", "ألفا"},
    {TextKey::Close, "Close", "إغلاق"},
    {TextKey::Ok, "OK", "موافق"},
    {TextKey::SelectTextToCopy, "Select text to copy.", "حدّد النص لنسخه."},
    {TextKey::CopyAll, "Copy all", "نسخ الكل"},
    {TextKey::Notice, "Tolvane Font notice", "تنبيه Tolvane Font"},
    {TextKey::ReadOrSaveFailed,
     "Some fonts or settings could not be read or saved. Tolvane Font will continue with the "
     "available data; unreadable fonts are counted as skipped. Check the data folder "
     "permissions before trying again.",
     "تعذّرت قراءة بعض الخطوط أو الإعدادات أو حفظها. سيستمر Tolvane Font بالبيانات المتاحة، "
     "وتُحتسب الخطوط غير المقروءة ضمن المتخطّاة. تحقّق من أذونات مجلد البيانات قبل المحاولة "
     "مجدداً."},
    {TextKey::FontDetails, "Font details", "تفاصيل الخط"},
    {TextKey::Family, "Family", "العائلة"},
    {TextKey::Subfamily, "Subfamily", "العائلة الفرعية"},
    {TextKey::Version, "Version", "الإصدار"},
    {TextKey::Designer, "Designer", "المصمّم"},
    {TextKey::Manufacturer, "Manufacturer", "الجهة المصنّعة"},
    {TextKey::Copyright, "Copyright", "حقوق النشر"},
    {TextKey::Licence, "Licence", "الترخيص"},
    {TextKey::LicenceUrl, "Licence URL", "رابط الترخيص"},
    {TextKey::Embedding, "Embedding (fsType)", "التضمين (fsType)"},
    {TextKey::InstallableEmbedding, "Installable embedding", "تضمين قابل للتثبيت"},
    {TextKey::RestrictedEmbedding, "Restricted licence embedding", "تضمين مقيّد بالترخيص"},
    {TextKey::PreviewAndPrintEmbedding, "Preview & print (documents open read-only)",
     "المعاينة والطباعة (تُفتح المستندات للقراءة فقط)"},
    {TextKey::EditableEmbedding, "Editable embedding", "تضمين قابل للتحرير"},
    {TextKey::ConflictingEmbedding, "Conflicting embedding levels — most restrictive applied",
     "مستويات تضمين متعارضة — طُبّق الأشد تقييدًا"},
    {TextKey::NoSubsetting, "No subsetting", "لا يُسمح بتضمين جزء من الخط"},
    {TextKey::BitmapEmbeddingOnly, "Bitmap embedding only", "تضمين الصور النقطية فقط"},
    {TextKey::EmbeddingPermissionOnly,
     "Embedding permission only; this does not grant redistribution rights.",
     "إذن بالتضمين فقط؛ ولا يمنح حقوق إعادة التوزيع."},
    {TextKey::Scripts, "Scripts", "أنظمة الكتابة"},
    {TextKey::LanguageCoverage, "Language coverage", "تغطية اللغات"},
    {TextKey::ArabicReadiness, "Arabic readiness", "الجاهزية للعربية"},
    {TextKey::Joining, "Joining", "أشكال الوصل"},
    {TextKey::RequiredLigatures, "Required ligatures (rlig)", "الوصلات الإلزامية (rlig)"},
    {TextKey::MarkPositioning, "Mark positioning (mark)", "مواضع العلامات (mark)"},
    {TextKey::PositionalForms, "Initial / medial / final forms", "صيغ البداية / الوسط / النهاية"},
    {TextKey::Present, "Present", "متوفّرة"},
    {TextKey::Absent, "Absent", "غير متوفّرة"},
    {TextKey::NotCovered, "None", "غير مغطّاة"},
    {TextKey::NotApplicable, "Not applicable", "لا ينطبق"},
    {TextKey::NotRecorded, "Not recorded", "غير مسجّل"},
    {TextKey::FilePath, "File path", "مسار الملف"},
    {TextKey::Encoding, "Encoding", "الترميز"},
    {TextKey::Unicode, "Unicode", "يونيكود"},
    {TextKey::Style, "Style", "النمط"},
    {TextKey::Weight, "Weight", "الوزن"},
    {TextKey::Glyphs, "Glyphs", "الأشكال"},
    {TextKey::UnnamedFont, "Unnamed font", "خط بلا اسم"},
    // The About window's last line: the same English line in both columns.
    {TextKey::NothingLeavesComputer,
     "Reads your installed fonts without changing them; nothing leaves this computer.",
     "Reads your installed fonts without changing them; nothing leaves this computer."},
    {TextKey::ShowSystemPrivateFonts, "Show system-private fonts", "إظهار خطوط النظام الداخلية"},
    {TextKey::Show, "show", "إظهار"},
    {TextKey::Hide, "hide", "إخفاء"},
    {TextKey::FilesCannotBePreviewed, "files cannot be previewed", "ملفات تتعذّر معاينتها"},
    {TextKey::FontOverPreviewBudget, "Font exceeds preview byte budget",
     "يتجاوز الخط الحجم المسموح به للمعاينة"},
    {TextKey::PreviewsOverRendererBudget,
     "Visible font previews exceed the bounded renderer budget",
     "تتجاوز معاينات الخطوط الظاهرة حدود موارد العرض"},
    {TextKey::FileUnreadable, "The font file could not be read.", "تعذّرت قراءة ملف الخط."},
    {TextKey::MetadataUnreadable, "The font file metadata could not be read.",
     "تعذّرت قراءة البيانات الوصفية لملف الخط."},
    {TextKey::BytesUnreadable, "The font file bytes could not be read.",
     "تعذّرت قراءة محتوى ملف الخط."},
    {TextKey::FontOverPreviewLimit, "The font exceeds the 32 MiB preview limit.",
     "يتجاوز الخط حد المعاينة البالغ ٣٢ ميبيبايت."},
    {TextKey::FileChangedAfterIndexing, "The font file changed after indexing. Rescan the library.",
     "تغيّر ملف الخط بعد الفهرسة. أعد فحص المكتبة."},
    {TextKey::FontDataInvalid, "The font did not pass font-data validation.",
     "لم يجتز الخط التحقق من صحة بياناته."},
    {TextKey::RendererTablesUnloadable, "The renderer cannot load this face's tables.",
     "يتعذّر على محرك العرض تحميل جداول هذا الوجه."},
    {TextKey::Limit, "Limit", "الحد"},
    {TextKey::CharacterMapWorkerUnavailable, "The character-map worker is unavailable.",
     "خدمة خريطة المحارف غير متاحة."},
    {TextKey::FaceAbsent, "The selected face is absent from this font file.",
     "الوجه المحدّد غير موجود في ملف الخط هذا."},
    {TextKey::NoReadableCharacterMap, "The font has no readable character map.",
     "لا يحتوي الخط على خريطة محارف قابلة للقراءة."},
    // The left-to-right mark keeps ".notdef" in one piece inside the Arabic sentence.
    {TextKey::NoDrawableCharacters,
     "No mapped characters have a usable outline or bitmap. Empty glyphs and .notdef are "
     "excluded.",
     "لا توجد محارف مربوطة ذات حدود أو صور نقطية قابلة للرسم. تُستبعد الأشكال الفارغة والشكل "
     "\u200E.notdef."},
    {TextKey::LoadingCharacterMap, "Loading character map…", "جارٍ تحميل خريطة المحارف…"},
    {TextKey::MappedCharactersClickToCopy, "mapped characters · click to copy",
     "محرفًا مربوطًا · انقر للنسخ"},
    {TextKey::SomeGlyphsNotRendered,
     "Some glyphs could not be rendered. No replacement font is used.",
     "تعذّر عرض بعض الأشكال. لا يُستخدم خط بديل."},
    {TextKey::CannotRender, "Cannot render", "يتعذّر العرض"},
    {TextKey::Glyph, "glyph", "شكل"},
    {TextKey::UnassignedUnicodeBlock, "Unassigned Unicode block", "كتلة يونيكود غير معيّنة"},
    {TextKey::Waterfall, "Waterfall", "تدرّج الأحجام"},
    {TextKey::Details, "Details", "التفاصيل"},
    {TextKey::Size, "Size", "الحجم"},
    {TextKey::Points, "pt", "نقطة"},
    {TextKey::SymbolEncodingNote,
     "This font uses symbol or legacy encoding. Cells show actual mapped glyph IDs; language "
     "sentences are not applicable.",
     "يستخدم هذا الخط ترميز رموز أو ترميزًا قديمًا. تعرض الخلايا معرّفات الأشكال المربوطة "
     "فعليًا؛ ولا تنطبق عليه عيّنات اللغات."},
    {TextKey::TypeYourText, "Type your text", "اكتب نصّك"},
    {TextKey::ClearToRestoreSamples, "Clear to restore catalogue samples",
     "امسح النص لاستعادة عيّنات قائمة اللغات"},
    {TextKey::MissingInThisFont, "missing in this font", "غير موجودة في هذا الخط"},
    {TextKey::NoSafeDrawableLetters, "Cannot render this language: no safe drawable letters",
     "يتعذّر عرض هذه اللغة: لا توجد حروف آمنة قابلة للرسم"},
    {TextKey::CatalogueSample, "Catalogue sample", "عيّنة قائمة اللغات"},
    {TextKey::CoveredExemplarLetters, "Covered exemplar letters", "الحروف النموذجية المغطّاة"},
    {TextKey::FamilyFilePaths, "Family file paths", "مسارات ملفات العائلة"},
    {TextKey::ProductDescription, "Font manager + font intelligence",
     "مدير خطوط + تحليل ذكي للخطوط"},
    {TextKey::SystemLanguagesClickToSkip,
     "Your operating-system and keyboard languages · click to skip",
     "لغات نظام التشغيل ولوحة المفاتيح لديك · انقر للتخطّي"},
    {TextKey::RescanFonts, "Rescan fonts", "إعادة فحص الخطوط"},
};

// Every key has its row, at its own position.
constexpr bool rows_in_key_order() {
  // Checks that row i carries key i, which is what lets localized_text index kRows directly by the
  // key's value.
  for (std::size_t i = 0; i < std::size(kRows); ++i)
    if (kRows[i].key != static_cast<TextKey>(i)) return false;
  return true;
}
// Together with the order check, a key added without a row, or a row added without a key, fails at
// compile time.
static_assert(std::size(kRows) == kTextKeyCount);
static_assert(rows_in_key_order());

// The six Arabic plural categories that arabic_plural chooses between.
enum class PluralCategory { Zero, One, Two, Few, Many, Other };

// The Arabic plural categories: zero, one and two by the count, few and many by its last two
// digits, the rest (100, 101, 102, 200, ...) other.
PluralCategory arabic_plural(std::uint64_t n) {
  // 0, 1 and 2 are decided by the whole count, so 100 or 102 never reach these cases.
  if (n == 0) return PluralCategory::Zero;
  if (n == 1) return PluralCategory::One;
  if (n == 2) return PluralCategory::Two;
  // Only the last two digits matter from here on: 103 gives 3 and is few, 111 gives 11 and is
  // many.
  const std::uint64_t r = n % 100;
  if (r >= 3 && r <= 10) return PluralCategory::Few;
  // At this point r is 11 to 99, the many range.
  if (r >= 11) return PluralCategory::Many;
  // Leftovers are 0, 1 or 2 in the last two digits of a number of 100 or more, as in 100, 101,
  // 200.
  return PluralCategory::Other;
}

// How one counted noun reads in Arabic. One and two are whole texts without a digit; zero is
// either a whole text or, left empty, the number with the few noun; few, many and other are
// nouns after the number, which follows `prefix`.
struct ArabicCountForms {
  // Put before the digits only in number forms; whole-text forms (zero, one, two) must carry any
  // such wording themselves.
  std::string_view prefix;
  std::string_view zero;
  std::string_view one;
  std::string_view two;
  std::string_view few;
  std::string_view many;
  std::string_view other;
};

// Digits in ASCII, one space, then the noun, as in "11 families".
std::string number_and(std::uint64_t n, std::string_view noun) {
  std::string out = std::to_string(n);
  out += ' ';
  out += noun;
  return out;
}

// Starts from the other noun so the Other category needs no assignment; whole texts return early,
// and the remaining categories end in prefix plus number and noun.
std::string arabic_count_text(const ArabicCountForms& forms, std::uint64_t n) {
  std::string_view noun = forms.other;
  switch (arabic_plural(n)) {
    case PluralCategory::Zero:
      // An empty zero form means no dedicated zero sentence, so 0 reads as the digit with the few
      // noun, e.g. "0 أنماط".
      if (!forms.zero.empty()) return std::string(forms.zero);
      noun = forms.few;
      break;
    case PluralCategory::One: return std::string(forms.one);
    case PluralCategory::Two: return std::string(forms.two);
    case PluralCategory::Few: noun = forms.few; break;
    case PluralCategory::Many: noun = forms.many; break;
    case PluralCategory::Other: break;
  }
  // For files and 11: prefix, then "11", a space and the many noun.
  return std::string(forms.prefix) + number_and(n, noun);
}

// English: the text `one` for exactly 1, else the number and the plural.
std::string english_count_text(std::uint64_t n, std::string_view one, std::string_view plural) {
  // Any count other than 1, including 0, takes the plural: 0 gives "0 families".
  return n == 1 ? std::string(one) : number_and(n, plural);
}

// The only form set with a prefix and a zero sentence, since the files count is a whole sentence
// rather than a counted noun.
constexpr ArabicCountForms kFilesForms = {"تتعذّر معاينة ",
                                          "لا توجد ملفات تتعذّر معاينتها",
                                          "تتعذّر معاينة ملف واحد",
                                          "تتعذّر معاينة ملفين",
                                          "ملفات",
                                          "ملفًا",
                                          "ملف"};
// Used in labels where the count stands alone, so there is no prefix and 0 falls back to the few
// noun.
constexpr ArabicCountForms kFamiliesForms = {"",       "",      "عائلة واحدة", "عائلتان",
                                             "عائلات", "عائلة", "عائلة"};
constexpr ArabicCountForms kStylesForms = {"", "", "نمط واحد", "نمطان", "أنماط", "نمطًا", "نمط"};
constexpr ArabicCountForms kMissingLettersForms = {
    "", "", "حرف واحد ناقص", "حرفان ناقصان", "حروف ناقصة", "حرفًا ناقصًا", "حرف ناقص"};

// Nouns for the left-out message; files and folders are joined in left_out_text, so each set stays
// free of surrounding words.
constexpr ArabicCountForms kLeftOutFilesForms = {"",      "",     "ملف واحد", "ملفان",
                                                 "ملفات", "ملفًا", "ملف"};
constexpr ArabicCountForms kLeftOutFoldersForms = {"",       "",      "مجلد واحد", "مجلدان",
                                                   "مجلدات", "مجلدًا", "مجلد"};

// One scan-limit explanation in both languages.
struct LimitSentence {
  std::string_view english;
  std::string_view arabic;
};

// In the order of ScanLimitText.
constexpr LimitSentence kLimitSentences[] = {
    {"Tolvane Font reads up to 20,000 font files in one scan, and your font folders hold more.",
     "يقرأ Tolvane Font حتى 20,000 ملف خط في الفحص الواحد، ومجلدات خطوطك تضم أكثر من ذلك."},
    {"Your font folders hold more folders or items than one scan can look through.",
     "تضم مجلدات خطوطك من المجلدات والعناصر أكثر مما يستطيع الفحص الواحد المرور عليه."},
    {"Folders nested more than 32 levels deep inside a font folder are not searched.",
     "لا يُبحث في المجلدات المتداخلة على عمق يتجاوز 32 مستوى داخل مجلد الخطوط."},
    {"The scan reached its two-minute time limit before it could read every font.",
     "بلغ الفحص حدّه الزمني، دقيقتين، قبل أن يتمكّن من قراءة كل الخطوط."},
    {"The font cache reached its size limit, so some fonts could not be added.",
     "بلغت ذاكرة الخطوط المؤقتة حدّ حجمها، فتعذّرت إضافة بعض الخطوط."},
};
// The sentence table must have one entry per ScanLimitText value so that scan_limit_text can index
// it directly.
static_assert(std::size(kLimitSentences) == kScanLimitTextCount);

}  // namespace

// Returns a view into static storage, valid for the whole program; unknown keys give an empty
// view.
std::string_view localized_text(TextKey key, bool english) noexcept {
  const auto row = static_cast<std::size_t>(key);
  if (row >= kTextKeyCount) return {};
  return english ? kRows[row].english : kRows[row].arabic;
}

// kPreviewErrorTextKeys maps a numeric preview error code to a table key; codes at or past its
// size give an empty view.
std::string_view preview_error_text(std::uint8_t code, bool english) noexcept {
  if (code >= kPreviewErrorTextKeys.size()) return {};
  return localized_text(kPreviewErrorTextKeys[code], english);
}

// English uses the row text as the plural so it matches the table; only the one-file sentence is
// written here.
std::string files_cannot_preview_text(bool english, std::uint64_t count) {
  if (english)
    return english_count_text(count, "1 file cannot be previewed",
                              localized_text(TextKey::FilesCannotBePreviewed, true));
  return arabic_count_text(kFilesForms, count);
}

// families selects which noun set is used; the same count rules apply to both.
std::string families_styles_count_text(bool english, std::uint64_t count, bool families) {
  if (english)
    return families ? english_count_text(count, "1 family", "families")
                    : english_count_text(count, "1 style", "styles");
  return arabic_count_text(families ? kFamiliesForms : kStylesForms, count);
}

std::string missing_letters_count_text(bool english, std::uint64_t count) {
  // English always puts the number before the table's plural noun, even for a count of 1.
  if (english) return number_and(count, localized_text(TextKey::MissingLetters, true));
  return arabic_count_text(kMissingLettersForms, count);
}

// Bounds-checks the enum value so a value outside ScanLimitText gives an empty view instead of
// indexing past the table.
std::string_view scan_limit_text(ScanLimitText limit, bool english) noexcept {
  const auto at = static_cast<std::size_t>(limit);
  if (at >= kScanLimitTextCount) return {};
  return english ? kLimitSentences[at].english : kLimitSentences[at].arabic;
}

std::string left_out_text(bool english, std::uint64_t files, std::uint64_t folders) {
  // With nothing counted there is no number to report, so a general sentence is returned in either
  // language.
  if (files == 0 && folders == 0)
    return english ? "Some fonts may be missing from the library."
                   : "قد لا تظهر بعض الخطوط في المكتبة.";
  // One thing left out is named in the singular, whatever it is.
  const bool one = files + folders == 1;
  // Builds the list phrase, then picks singular or plural verb wording from the one flag; files 2
  // and folders 1 give "2 font files and 1 folder were left out."
  if (english) {
    std::string what;
    if (files > 0) what = english_count_text(files, "1 font file", "font files");
    // The joiner goes in only when both parts are present, so a single part never gets a stray "
    // and ".
    if (files > 0 && folders > 0) what += " and ";
    if (folders > 0) what += english_count_text(folders, "1 folder", "folders");
    return what + (one ? " was left out. It is listed" : " were left out. They are listed") +
           " among the files that cannot be previewed, above the library.";
  }
  // Arabic counts use the same category rules as elsewhere, so two files read as "ملفان" without a
  // digit.
  std::string what;
  if (files > 0) what = arabic_count_text(kLeftOutFilesForms, files);
  // The Arabic conjunction is written attached to the next word, so only a space comes before it.
  if (files > 0 && folders > 0) what += " و";
  if (folders > 0) what += arabic_count_text(kLeftOutFoldersForms, folders);
  // The verb phrase comes first and the counted things follow; the closing pronoun is singular
  // only when exactly one item was left out.
  return "بقي خارج المكتبة " + what + (one ? ". تجده" : ". تجدها") +
         " في قائمة الملفات التي تتعذّر معاينتها أعلى المكتبة.";
}

}  // namespace tolvane
