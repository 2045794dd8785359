/*
 * Checks the two-language UI string table and the count, preview-error and Unicode-block-name
 * helpers built on it. Each test loops over a table of expected pairs and compares them with what
 * the helpers return, in English and in Arabic. The first two helpers here are local utilities:
 * one finds Arabic letters by asking ICU for each code point's script, and one counts substring
 * occurrences. Block-name tests take the block list from unicode_data and check every name against
 * the table. Nothing is shared between tests, so they may run in any order.
 */
#include "ui_text/text_table.h"

#include <gtest/gtest.h>
#include <unicode/uchar.h>
#include <unicode/uscript.h>

#include <algorithm>
#include <string>

#include "base/utf8.h"
#include "unicode_data/unicode_data.h"

namespace tolvane {
namespace {

// True once any code point is both alphabetic and in Arabic script, so Arabic punctuation or
// digits alone do not satisfy it, and a Latin-only text such as "Font" returns false.
bool holds_arabic_letter(std::string_view text) {
  bool found = false;
  for_each_code_point(text, [&](char32_t c) {
    UErrorCode status = U_ZERO_ERROR;
    // The status is reset for each code point and never read; only the returned script value
    // decides the match.
    if (u_isalpha(static_cast<UChar32>(c)) &&
        uscript_getScript(static_cast<UChar32>(c), &status) == USCRIPT_ARABIC)
      found = true;
  });
  return found;
}

// Counts non-overlapping occurrences by restarting each search just past the previous match, so
// "……" holds two "…". Every caller passes a non-empty piece.
std::size_t count_of(std::string_view text, std::string_view piece) {
  std::size_t n = 0;
  for (std::size_t at = text.find(piece); at != std::string_view::npos;
       at = text.find(piece, at + piece.size()))
    ++n;
  return n;
}

// Walks every key from 0 up to kTextKeyCount, which works because the table keeps one row per key
// in key order.
TEST(TextTable, EveryKeyHasBothTexts) {
  for (std::size_t key = 0; key < kTextKeyCount; ++key) {
    SCOPED_TRACE(key);
    const std::string_view english = localized_text(static_cast<TextKey>(key), true);
    const std::string_view arabic = localized_text(static_cast<TextKey>(key), false);
    EXPECT_FALSE(english.empty());
    EXPECT_FALSE(arabic.empty());
    EXPECT_TRUE(is_valid_utf8(english));
    EXPECT_TRUE(is_valid_utf8(arabic));
    // Both columns must be free of a leading space and of a trailing space or newline, since
    // callers join texts with their own separators.
    for (std::string_view text : {english, arabic}) {
      EXPECT_NE(text.back(), ' ');
      EXPECT_NE(text.back(), '\n');
      EXPECT_NE(text.front(), ' ');
    }
    // The About window's last line is English in both columns; every other Arabic text is Arabic.
    if (static_cast<TextKey>(key) == TextKey::NothingLeavesComputer)
      EXPECT_EQ(english, arabic);
    else
      EXPECT_TRUE(holds_arabic_letter(arabic)) << arabic;
    // The typographic characters stand in both columns alike.
    for (std::string_view mark : {"…", "—", "–", "·"})
      EXPECT_EQ(count_of(english, mark), count_of(arabic, mark)) << mark;
    // English uses the single ellipsis character, never three dots, which also keeps the mark
    // counts above comparable across columns.
    EXPECT_EQ(count_of(english, "..."), 0u);
  }
  // Keys past the table, whether kTextKeyCount itself or 255, yield an empty view rather than
  // reading beyond the rows.
  EXPECT_EQ(localized_text(static_cast<TextKey>(kTextKeyCount), true), "");
  EXPECT_EQ(localized_text(static_cast<TextKey>(255), false), "");
}

// Fixes exact wording for rows whose text or digits are easy to get wrong, such as the
// Arabic-Indic digits in the preview-limit sentence.
TEST(TextTable, PinnedRows) {
  EXPECT_EQ(localized_text(TextKey::FontLibrary, true), "Font library");
  EXPECT_EQ(localized_text(TextKey::FontLibrary, false), "مكتبة الخطوط");
  EXPECT_EQ(localized_text(TextKey::AToZ, false), "أ–ي");
  EXPECT_EQ(localized_text(TextKey::FontsIndexed, false), "خطاً مفهرساً");
  EXPECT_EQ(localized_text(TextKey::FontOverPreviewLimit, false),
            "يتجاوز الخط حد المعاينة البالغ ٣٢ ميبيبايت.");
  EXPECT_EQ(localized_text(TextKey::MappedCharactersClickToCopy, false),
            "محرفًا مربوطًا · انقر للنسخ");
  EXPECT_EQ(localized_text(TextKey::UnassignedUnicodeBlock, false), "كتلة يونيكود غير معيّنة");
  EXPECT_EQ(localized_text(TextKey::RescanFonts, true), "Rescan fonts");
  // A left-to-right mark holds ".notdef" together inside the Arabic sentence.
  EXPECT_NE(localized_text(TextKey::NoDrawableCharacters, false).find("\u200E.notdef."),
            std::string_view::npos);
}

// Rows whose Arabic is ours, worded so that it agrees with its subjects and reads as meant.
TEST(TextTable, ArabicWording) {
  // Each pair is key and expected Arabic; the key is printed on failure because TextKey has no
  // printer.
  const std::pair<TextKey, std::string_view> rows[] = {
      {TextKey::ArabicStyles, "أنواع الخط العربي"},
      {TextKey::ArabicShapingIncomplete, "ميزات وصل الحروف العربية وصيغها غير مكتملة"},
      {TextKey::LocalLibrary, "مكتبة محلية · بلا اتصال بالشبكة"},
      {TextKey::NoSubsetting, "لا يُسمح بتضمين جزء من الخط"},
      {TextKey::Present, "متوفّرة"},
      {TextKey::Absent, "غير متوفّرة"},
      {TextKey::NotCovered, "غير مغطّاة"},
      {TextKey::ShowSystemPrivateFonts, "إظهار خطوط النظام الداخلية"},
      {TextKey::FontOverPreviewBudget, "يتجاوز الخط الحجم المسموح به للمعاينة"},
  };
  for (const auto& [key, arabic] : rows)
    EXPECT_EQ(localized_text(key, false), arabic) << static_cast<int>(key);
  // Block names go through the same Arabic lookup as UI text; this pins one rare block.
  EXPECT_EQ(arabic_block_name("Elymaic", false), "الإليمائية");
}

TEST(TextTable, PreviewErrorTexts) {
  // Preview error codes 0 to 12 must resolve to these keys in this order, for both languages.
  const std::pair<std::uint8_t, TextKey> map[] = {{0, TextKey::FontOverPreviewBudget},
                                                  {1, TextKey::PreviewsOverRendererBudget},
                                                  {2, TextKey::FileUnreadable},
                                                  {3, TextKey::MetadataUnreadable},
                                                  {4, TextKey::BytesUnreadable},
                                                  {5, TextKey::FontOverPreviewLimit},
                                                  {6, TextKey::FileChangedAfterIndexing},
                                                  {7, TextKey::FontDataInvalid},
                                                  {8, TextKey::RendererTablesUnloadable},
                                                  {9, TextKey::CharacterMapWorkerUnavailable},
                                                  {10, TextKey::FaceAbsent},
                                                  {11, TextKey::NoReadableCharacterMap},
                                                  {12, TextKey::NoDrawableCharacters}};
  for (const auto& [code, key] : map) {
    for (bool english : {true, false})
      EXPECT_EQ(preview_error_text(code, english), localized_text(key, english)) << int{code};
  }
  // Pins one English error sentence directly, so the check does not rest only on the table
  // agreeing with itself.
  EXPECT_EQ(preview_error_text(9, true), "The character-map worker is unavailable.");
  // Code 13, one past the last mapped code, and 255 must give an empty view.
  EXPECT_EQ(preview_error_text(13, true), "");
  EXPECT_EQ(preview_error_text(255, false), "");
}

TEST(CountTexts, FilesThatCannotBePreviewed) {
  // English uses the singular only for exactly 1; 0 and very large counts take the plural, and the
  // uint64 maximum prints in full.
  const std::pair<std::uint64_t, std::string_view> english[] = {
      {0, "0 files cannot be previewed"},
      {1, "1 file cannot be previewed"},
      {2, "2 files cannot be previewed"},
      {3, "3 files cannot be previewed"},
      {11, "11 files cannot be previewed"},
      {100, "100 files cannot be previewed"},
      {18446744073709551615u, "18446744073709551615 files cannot be previewed"},
  };
  for (const auto& [n, text] : english) EXPECT_EQ(files_cannot_preview_text(true, n), text);
  // Arabic cases cover each plural category: 0, 1 and 2 are whole sentences, 3 and 10 fall in few,
  // 11 and 99 in many, 100 to 102 in other, and 103 and 111 show that only the last two digits
  // decide.
  const std::pair<std::uint64_t, std::string_view> arabic[] = {
      {0, "لا توجد ملفات تتعذّر معاينتها"}, {1, "تتعذّر معاينة ملف واحد"},
      {2, "تتعذّر معاينة ملفين"},           {3, "تتعذّر معاينة 3 ملفات"},
      {10, "تتعذّر معاينة 10 ملفات"},       {11, "تتعذّر معاينة 11 ملفًا"},
      {99, "تتعذّر معاينة 99 ملفًا"},        {100, "تتعذّر معاينة 100 ملف"},
      {101, "تتعذّر معاينة 101 ملف"},       {102, "تتعذّر معاينة 102 ملف"},
      {103, "تتعذّر معاينة 103 ملفات"},     {111, "تتعذّر معاينة 111 ملفًا"},
      {1000, "تتعذّر معاينة 1000 ملف"},
  };
  for (const auto& [n, text] : arabic) EXPECT_EQ(files_cannot_preview_text(false, n), text);
}

TEST(CountTexts, FamiliesAndStyles) {
  struct Case {
    std::uint64_t n;
    bool families;
    std::string_view english;
    std::string_view arabic;
  };
  // Families and styles have no special zero text, so 0 takes the few noun after the digit, as in
  // "0 عائلات"; 210 ends in 10 and takes the few noun again.
  const Case cases[] = {
      {0, true, "0 families", "0 عائلات"},      {0, false, "0 styles", "0 أنماط"},
      {1, true, "1 family", "عائلة واحدة"},     {1, false, "1 style", "نمط واحد"},
      {2, true, "2 families", "عائلتان"},       {2, false, "2 styles", "نمطان"},
      {3, true, "3 families", "3 عائلات"},      {3, false, "3 styles", "3 أنماط"},
      {11, true, "11 families", "11 عائلة"},    {12, false, "12 styles", "12 نمطًا"},
      {100, true, "100 families", "100 عائلة"}, {100, false, "100 styles", "100 نمط"},
      {200, true, "200 families", "200 عائلة"}, {210, false, "210 styles", "210 أنماط"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(families_styles_count_text(true, c.n, c.families), c.english);
    EXPECT_EQ(families_styles_count_text(false, c.n, c.families), c.arabic);
  }
}

TEST(CountTexts, MissingLetters) {
  struct Case {
    std::uint64_t n;
    std::string_view english;
    std::string_view arabic;
  };
  // English always puts the number before the plural noun, including for 1; Arabic follows the
  // same category pattern as the other counts.
  const Case cases[] = {
      {0, "0 missing letters", "0 حروف ناقصة"},       {1, "1 missing letters", "حرف واحد ناقص"},
      {2, "2 missing letters", "حرفان ناقصان"},       {3, "3 missing letters", "3 حروف ناقصة"},
      {10, "10 missing letters", "10 حروف ناقصة"},    {11, "11 missing letters", "11 حرفًا ناقصًا"},
      {15, "15 missing letters", "15 حرفًا ناقصًا"},    {99, "99 missing letters", "99 حرفًا ناقصًا"},
      {100, "100 missing letters", "100 حرف ناقص"},   {102, "102 missing letters", "102 حرف ناقص"},
      {103, "103 missing letters", "103 حروف ناقصة"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(missing_letters_count_text(true, c.n), c.english) << c.n;
    EXPECT_EQ(missing_letters_count_text(false, c.n), c.arabic) << c.n;
  }
}

TEST(BlockNames, EveryBlockHasBothNames) {
  const std::string_view unassigned = localized_text(TextKey::UnassignedUnicodeBlock, false);
  const auto blocks = unicode_blocks();
  // Pins the block count to the shipped Unicode data, so new blocks fail here until each has an
  // Arabic name.
  ASSERT_EQ(blocks.size(), 346u);
  std::vector<std::string_view> arabic_names;
  for (const UnicodeBlock& block : blocks) {
    SCOPED_TRACE(block.name);
    EXPECT_EQ(arabic_block_name(block.name, true), block.name);
    const std::string_view arabic = arabic_block_name(block.name, false);
    EXPECT_NE(arabic, unassigned);
    EXPECT_TRUE(holds_arabic_letter(arabic)) << arabic;
    arabic_names.push_back(arabic);
  }
  // Sorting places equal names next to each other, so adjacent_find finding none proves all Arabic
  // block names differ.
  std::sort(arabic_names.begin(), arabic_names.end());
  EXPECT_EQ(std::adjacent_find(arabic_names.begin(), arabic_names.end()), arabic_names.end());
}

TEST(BlockNames, PinnedNamesAndUnknownNames) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"Basic Latin", "اللاتينية الأساسية"},
      {"Latin-1 Supplement", "ملحق اللاتينية ١"},
      {"Latin Extended-E", "اللاتينية الموسّعة هـ"},
      {"Arabic", "العربية"},
      {"Arabic Extended-A", "العربية الموسّعة أ"},
      {"Arabic Presentation Forms-B", "أشكال العرض العربية ب"},
      {"Arabic Mathematical Alphabetic Symbols", "رموز أبجدية رياضية عربية"},
      {"CJK Unified Ideographs", "الرموز الفكرية الموحّدة للصينية واليابانية والكورية"},
      {"CJK Unified Ideographs Extension J",
       "الرموز الفكرية الموحّدة للصينية واليابانية والكورية، امتداد ي"},
      {"Private Use Area", "منطقة الاستخدام الخاص"},
      {"Supplementary Private Use Area-B", "منطقة الاستخدام الخاص التكميلية ب"},
      {"Emoticons", "الوجوه التعبيرية"},
  };
  for (const auto& [english, arabic] : cases) {
    EXPECT_EQ(arabic_block_name(english, false), arabic);
    EXPECT_EQ(arabic_block_name(english, true), english);
  }
  // Lookup is by exact name: a lowercase name, a trailing space, an empty string or underscore
  // forms all fall back to the unassigned-block text in both languages.
  for (std::string_view unknown : {"arabic", "No_Block", "Arabic ", "", "Latin_Extended_A"}) {
    EXPECT_EQ(arabic_block_name(unknown, true), "Unassigned Unicode block") << unknown;
    EXPECT_EQ(arabic_block_name(unknown, false), "كتلة يونيكود غير معيّنة") << unknown;
  }
  // U+0628's block, end to end.
  const auto block = unicode_block_name(0x0628);
  // Goes from a code point through unicode_block_name to the Arabic name, checking that the two
  // modules agree on the block's spelling.
  ASSERT_TRUE(block.has_value());
  EXPECT_EQ(arabic_block_name(*block, false), "العربية");
}

}  // namespace
}  // namespace tolvane
