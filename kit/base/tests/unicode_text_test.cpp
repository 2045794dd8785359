#include "base/unicode_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tolvane {
namespace {

std::string lower_each(std::string_view text) {
  std::string out;
  for_each_code_point(text, [&](char32_t c) { append_lower(out, c); });
  return out;
}

// Names are compared in full Unicode lower case with the root locale: a capital sigma at the
// end of a word becomes the final form, and a Turkish dotted capital I keeps its dot.
TEST(UnicodeText, FullLowerCase) {
  // "ΟΔΟΣ ΣΟΦΟΣ": the sigma before a space or the end is final (U+03C2), the other is not.
  EXPECT_EQ(lower_case_full("\u039F\u0394\u039F\u03A3 \u03A3\u039F\u03A6\u039F\u03A3"),
            "\u03BF\u03B4\u03BF\u03C2 \u03C3\u03BF\u03C6\u03BF\u03C2");
  EXPECT_EQ(lower_case_full("\u0130I"), "i\u0307i");
  EXPECT_EQ(lower_case_full("\xFF"
                            "A"),
            "\uFFFD"
            "a");
}

// Character by character no neighbour counts: every capital sigma becomes σ, and a mapping
// may give more than one character.
TEST(UnicodeText, LowerCaseOfEachCharacter) {
  struct Case {
    std::string text;
    std::string lower;
  };
  const std::vector<Case> cases = {
      {"Plain ASCII 09 @[`{", "plain ascii 09 @[`{"},
      {"\u039F\u0394\u039F\u03A3 \u03A3\u039F\u03A6\u039F\u03A3",
       "\u03BF\u03B4\u03BF\u03C3 \u03C3\u03BF\u03C6\u03BF\u03C3"},
      {"\u0130I", "i\u0307i"},
      {"\u00C9\u0416\u10A0\U00010400", "\u00E9\u0436\u2D00\U00010428"},
      {"\u0627\u0644\u0639\u0631\u0628\u064A\u0629", "\u0627\u0644\u0639\u0631\u0628\u064A\u0629"},
      {"\u1E9E\u00DF", "\u00DF\u00DF"},
  };
  for (const Case& c : cases) EXPECT_EQ(lower_each(c.text), c.lower) << c.text;

  std::u32string sigma;
  for_each_lower(U'\u03A3', [&](char32_t c) { sigma.push_back(c); });
  EXPECT_EQ(sigma, U"\u03C3");
  std::u32string dotted;
  for_each_lower(U'\u0130', [&](char32_t c) { dotted.push_back(c); });
  EXPECT_EQ(dotted, U"i\u0307");
  EXPECT_EQ(lower_case_ascii("\u00C9A-Z"), "\u00C9a-z");
}

TEST(UnicodeText, PropertiesAndTrimming) {
  for (const char32_t c : {U' ', U'\t', U'\n', U'\r', U'\v', U'\f', U'\u0085', U'\u00A0', U'\u2007',
                           U'\u3000', U'\u2029'})
    EXPECT_TRUE(is_white_space(c)) << static_cast<std::uint32_t>(c);
  for (const char32_t c : {U'a', U'\u200B', U'\uFEFF', U'\u001F', U'\uFFFD'})
    EXPECT_FALSE(is_white_space(c)) << static_cast<std::uint32_t>(c);

  for (const char32_t c : {U'0', U'z', U'Q', U'\u00AA', U'\u0628', U'\u0663', U'\u2160', U'\u00B2',
                           U'\u4E00', U'\u0640'})
    EXPECT_TRUE(is_alphanumeric(c)) << static_cast<std::uint32_t>(c);
  for (const char32_t c : {U' ', U'-', U'_', U'\u00A9', U'\u0301', U'\u060C', U'\u2014'})
    EXPECT_FALSE(is_alphanumeric(c)) << static_cast<std::uint32_t>(c);

  EXPECT_EQ(trim_white_space("\u3000 a b\t\u00A0"), "a b");
  EXPECT_EQ(trim_white_space(" \xFF "), "\xFF");
  EXPECT_EQ(trim_white_space(" \u2029 "), "");
}

}  // namespace
}  // namespace tolvane
