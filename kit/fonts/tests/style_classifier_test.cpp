#include "fonts/style_classifier.h"

#include <gtest/gtest.h>

#include <unicode/uloc.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "test_support/corpus.h"

namespace tolvane {
namespace {

TEST(StyleKey, Normalisation) {
  struct Case {
    std::string text;
    std::string key;
  };
  const std::vector<Case> cases = {
      {"Amiri Quran", "amiriquran"},
      {"AMIRI-QURAN", "amiriquran"},
      {"Noto_Sans.Arabic (UI)", "notosansarabicui"},
      {"", ""},
      {" -_.,;!?()[]{}'\"/\\", ""},
      {"\u00a9\u00ae\u00a8", ""},                  // symbols below U+00AA
      {"\u00aa\u00b2\u00bd", "\u00aa\u00b2\u00bd"},  // ª (Lo), ² and ½ (No)
      {"\u0130stanbul", "i\u0307stanbul"},          // full mapping, root locale
      {"I\u0131", "i\u0131"},                        // dotless i stays
      {"\u03a3\u0391\u03a3", "\u03c3\u03b1\u03c3"},  // one character at a time: no final sigma
      {"\u216b", "\u217b"},                          // Roman numeral twelve (Nl)
      {"\u0646\u0633\u062e \u0661\u0662", "\u0646\u0633\u062e\u0661\u0662"},  // Arabic letters and digits
      {"\u0640\u0640\u0640", "\u0640\u0640\u0640"},  // tatweel is a letter (Lm)
      {"Am\xff" "iri\xc3", "amiri"},                 // ill-formed UTF-8 is dropped
      {"\u1e9e", "\u00df"},                          // capital sharp s
      {"\xef\xbc\xa1\xef\xbc\xa2", "\xef\xbd\x81\xef\xbd\x82"},  // full-width letters
      {"\U0001d400", "\U0001d400"},  // mathematical bold A is Alphabetic and has no lower case
  };
  for (const auto& c : cases) EXPECT_EQ(normalize_style_key(c.text), c.key) << c.text;
}

// The user's locale must not change keys: Turkish maps I to dotless ı and İ to i.
TEST(StyleKey, IndependentOfTheDefaultLocale) {
  const std::string before = uloc_getDefault();
  UErrorCode status = U_ZERO_ERROR;
  uloc_setDefault("tr_TR", &status);
  ASSERT_TRUE(U_SUCCESS(status));
  EXPECT_EQ(normalize_style_key("KUFI \u0130I"), "kufii\u0307i");
  EXPECT_EQ(normalize_style_key("\u00c7\u0130\u011e"), "\u00e7i\u0307\u011f");
  status = U_ZERO_ERROR;
  uloc_setDefault(before.c_str(), &status);
}

}  // namespace
}  // namespace tolvane
