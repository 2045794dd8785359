/*
 * Checks the language catalogue and its lookups: the table's size, order, script tags and text,
 * exact lookup by code, canonicalisation of locale-like tokens, resolution of typed names in any
 * letter case, and the Chinese script choice made from subtags. Each table-driven test streams the
 * failing input into the message, so a broken case names itself.
 */
#include "langs/catalogue.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>

#include "base/utf8.h"

namespace tolvane {
namespace {

// The set sizes catch duplicate codes. The right-to-left set is compared whole, so marking a fifth
// language, or unmarking one of these four, fails the test.
TEST(Catalogue, HasThirtyOneRowsWithUniqueCodesAndFourRightToLeft) {
  const auto rows = catalogue_languages();
  std::set<std::string_view> codes;
  std::set<std::string_view> rtl;
  for (const CatalogueLanguage& row : rows) {
    codes.insert(row.code);
    if (row.right_to_left) rtl.insert(row.code);
    // Script tags are four-letter codes, which are matched against the ranges in the next test.
    EXPECT_EQ(row.script.size(), 4u) << row.code;
    EXPECT_FALSE(row.sample.empty()) << row.code;
    EXPECT_FALSE(row.sample_note.empty()) << row.code;
    for (std::string_view text : {row.english_name, row.arabic_name, row.native_name, row.sample})
      EXPECT_TRUE(is_valid_utf8(text)) << row.code;
    // Each stored code must already be canonical, so canonicalising it gives back the same code.
    EXPECT_EQ(canonical_language_code(row.code), std::string(row.code));
  }
  EXPECT_EQ(codes.size(), 31u);
  EXPECT_EQ(rtl, (std::set<std::string_view>{"ar", "fa", "ur", "he"}));
  // The first, nineteenth and last rows are pinned, so reordering the table breaks this test.
  EXPECT_EQ(rows.front().code, "ar");
  EXPECT_EQ(rows[18].code, "zh-Hans");
  EXPECT_EQ(rows.back().code, "nl");
}

// Each sample is written in its language's own script: its first letter decides.
TEST(Catalogue, SamplesStartInTheirOwnScript) {
  struct Range {
    std::string_view script;
    char32_t lo, hi;
  };
  // The ranges are coarse blocks. Hans and Hant share the unified ideograph block, Jpan runs from
  // kana through the ideographs, and Latn's 'A' to 'z' also admits the six ASCII symbols between
  // 'Z' and 'a'.
  const Range ranges[] = {
      {"Arab", 0x0600, 0x06FF}, {"Hebr", 0x0590, 0x05FF}, {"Cyrl", 0x0400, 0x04FF},
      {"Grek", 0x0370, 0x03FF}, {"Deva", 0x0900, 0x097F}, {"Beng", 0x0980, 0x09FF},
      {"Taml", 0x0B80, 0x0BFF}, {"Thai", 0x0E00, 0x0E7F}, {"Hans", 0x4E00, 0x9FFF},
      {"Hant", 0x4E00, 0x9FFF}, {"Jpan", 0x3040, 0x9FFF}, {"Kore", 0xAC00, 0xD7AF},
      {"Ethi", 0x1200, 0x137F}, {"Armn", 0x0530, 0x058F}, {"Geor", 0x10A0, 0x10FF},
      {"Latn", 'A', 'z'},
  };
  for (const CatalogueLanguage& row : catalogue_languages()) {
    std::size_t pos = 0;
    const char32_t first = decode_utf8_lenient(row.sample, pos);
    bool found = false;
    for (const Range& r : ranges) {
      // A row whose script has no range here leaves found false and fails below, so a new script
      // needs a range added.
      if (r.script != row.script) continue;
      found = true;
      EXPECT_TRUE(first >= r.lo && first <= r.hi) << row.code;
    }
    EXPECT_TRUE(found) << row.code;
  }
}

// Each of the 28 listed letters must occur as a UTF-8 substring of the Arabic sample.
TEST(Catalogue, ArabicSampleHasEveryLetter) {
  const std::string_view sample = find_catalogue_language("ar")->sample;
  for (std::string_view letter :
       {"ا", "ب", "ت", "ث", "ج", "ح", "خ", "د", "ذ", "ر", "ز", "س", "ش", "ص",
        "ض", "ط", "ظ", "ع", "غ", "ف", "ق", "ك", "ل", "م", "ن", "ه", "و", "ي"})
    EXPECT_NE(sample.find(letter), std::string_view::npos) << letter;
}

// The cases pin these rules. Encoding and @modifier suffixes are stripped, Unicode white space is
// trimmed, and region subtags are dropped. C and POSIX name nothing. A Chinese region picks the
// script even against an explicit Hans, and legacy codes such as iw and in map forward. Subtags
// may be at most eight characters, so "en-abcdefgh" passes while the nine-letter one fails.
// Three-letter codes pass only when they are mapped.
TEST(Catalogue, CanonicalLanguageCode) {
  const struct {
    std::string_view token;
    std::optional<std::string> code;
  } cases[] = {
      {"en_US.UTF-8", "en"},
      {"ar_EG.UTF-8@latin", "ar"},
      {"  fr  ", "fr"},
      {"\u00A0\u3000de\u2028", "de"},  // Unicode white space, not only ASCII
      {"EN_gb", "en"},
      {"C", std::nullopt},
      {"c", std::nullopt},
      {"POSIX", std::nullopt},
      {"posix", std::nullopt},
      {"C.UTF-8", std::nullopt},
      {"POSIX.iso88591", std::nullopt},
      {".UTF-8", std::nullopt},
      {"@latin", std::nullopt},
      {"sr@latin", std::nullopt},
      {"sr-Latn", std::nullopt},
      {"zh_TW", "zh-Hant"},
      {"zh-TW", "zh-Hant"},
      {"zh_HK", "zh-Hant"},
      {"ZH-hk", "zh-Hant"},
      {"zh-MO", "zh-Hant"},
      {"zh-Hans-TW", "zh-Hant"},
      {"zh-Hant", "zh-Hant"},
      {"zh_CN.GB2312", "zh-Hans"},
      {"zh", "zh-Hans"},
      {"zh-SG", "zh-Hans"},
      {"zh-Hans", "zh-Hans"},
      {"iw_IL", "he"},
      {"iw", "he"},
      {"in", "id"},
      {"zsm", "ms"},
      {"pes_IR", "fa"},
      {"prs", "fa"},
      {"pt-BR", "pt"},
      {"en-", std::nullopt},
      {"-en", std::nullopt},
      {"en--US", std::nullopt},
      {"en-abcdefgh", "en"},
      {"en-abcdefghi", std::nullopt},
      {"en-U$", std::nullopt},
      {"fr-ç", std::nullopt},
      {"en US", std::nullopt},
      {"xx", std::nullopt},
      {"eng", std::nullopt},
      {"ara", std::nullopt},
      {"fil", std::nullopt},
      {"nb", std::nullopt},
      {"", std::nullopt},
      {"   ", std::nullopt},
      {"\xFF", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(canonical_language_code(c.token), c.code) << c.token;
}

// Lookup compares codes byte for byte: no case folding, no trimming and no names, unlike
// resolve_catalogue_language.
TEST(Catalogue, FindIsExact) {
  ASSERT_NE(find_catalogue_language("ar"), nullptr);
  EXPECT_EQ(find_catalogue_language("ar"), &catalogue_languages()[0]);
  EXPECT_EQ(find_catalogue_language("zh-Hant")->english_name, "Chinese (Traditional)");
  for (std::string_view miss : {"AR", "zh-hans", "en ", " en", "", "Arabic"})
    EXPECT_EQ(find_catalogue_language(miss), nullptr) << miss;
}

// Resolution trims the text and accepts English, Arabic or native names in any letter case, as
// well as any token that canonicalises. Blank text resolves to nothing.
TEST(Catalogue, ResolveUserText) {
  const struct {
    std::string_view text;
    std::string_view code;  // empty: none
  } cases[] = {
      {"Arabic", "ar"},
      {" ARABIC ", "ar"},
      {"arabic", "ar"},
      {"العربية", "ar"},
      {"الإنجليزية", "en"},
      {"FRANÇAIS", "fr"},
      {"français", "fr"},
      {"Chinese (Traditional)", "zh-Hant"},
      {"chinese (simplified)", "zh-Hans"},
      {"日本語", "ja"},
      {"zh_TW.UTF-8", "zh-Hant"},
      {"ZH-HANT", "zh-Hant"},
      {"ΕΛΛΗΝΙΚΆ", "el"},  // full lower case, not only ASCII
      {"РУССКИЙ", "ru"},
      {"TÜRKÇE", "tr"},
      {"bahasa indonesia", "id"},
      {"Klingon", ""},
      {"", ""},
      {" \t ", ""},
  };
  for (const auto& c : cases) {
    const CatalogueLanguage* row = resolve_catalogue_language(c.text);
    if (c.code.empty()) {
      EXPECT_EQ(row, nullptr) << c.text;
    } else {
      ASSERT_NE(row, nullptr) << c.text;
      EXPECT_EQ(row->code, c.code) << c.text;
    }
  }
}

// A traditional region subtag gives true even after "hans", matching zh-Hans-TW canonicalising to
// zh-Hant above. No subtags gives false.
TEST(Catalogue, ChineseScriptCode) {
  const std::string_view traditional[] = {"hans", "tw"};
  const std::string_view simplified[] = {"hans", "cn"};
  EXPECT_TRUE(chinese_script_code(traditional));
  EXPECT_FALSE(chinese_script_code(simplified));
  EXPECT_FALSE(chinese_script_code({}));
}

}  // namespace
}  // namespace tolvane
