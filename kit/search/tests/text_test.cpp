/*
 * Checks the search text helpers against fixed tables of inputs and expected outputs. It covers
 * normalize_search_text and is_search_ignorable, the tiered score_text and its reusable
 * TextScorer, keyboard retyping between the Latin and Arabic layouts with its key table, and
 * score_item over the fields of a PreparedItem. Each row is checked on its own, and its input goes
 * into the failure message, so a broken row names itself.
 */
#include "search/text.h"

#include <gtest/gtest.h>

#include <string>

namespace tolvane {
namespace {

TEST(NormalizeSearchText, Examples) {
  struct Case {
    const char* input;
    const char* expected;
  };
  // Each row pairs a raw input with its normal form. Letters are lower-cased one character at a
  // time. Runs of spaces, hyphens, underscores, slashes and symbols such as the degree sign
  // collapse to one trimmed space. Arabic marks, tatweel and zero-width or direction controls
  // vanish, and Arabic-Indic digits become ASCII. Alef variants fold to a bare alef, while waw and
  // yeh with hamza are kept.
  const Case cases[] = {
      {"  Noto   Sans-Arabic  ", "noto sans arabic"},
      {"Straße", "strasse"},
      {"GROẞ", "gross"},
      {"sans_serif", "sans serif"},
      {"إِبْرَاهِيم", "ابراهيم"},
      {"مدرسة", "مدرسه"},
      {"عـربي", "عربي"},
      {"٣٤ ۵", "34 5"},
      {"A\u200Cb", "ab"},
      {"x\u200F\u202Ay\u2066z\uFEFF", "xyz"},
      {"Rotate 180°", "rotate 180"},
      {"Brightness/Contrast", "brightness contrast"},
      {" -/- ° ", ""},
      {"", ""},
      {"\u0622\u0623\u0625\u0671", "\u0627\u0627\u0627\u0627"},
      {"\u0649", "\u064A"},
      {"\u0624\u0626", "\u0624\u0626"},  // waw and yeh with hamza stay
      {"\u0130", "i\u0307"},
      {"ΟΔΟΣ", "οδοσ"},  // each character on its own: no final sigma
      {"a\xFF"
       "b",
       "a b"},              // an ill-formed byte separates
      {"x\u0301y", "x y"},  // a mark outside the ignorable set separates
      {"Ⅻ ½", "ⅻ ½"},       // letter and other numbers are kept
  };
  for (const auto& c : cases) EXPECT_EQ(normalize_search_text(c.input), c.expected) << c.input;
}

TEST(NormalizeSearchText, IgnorableRanges) {
  // The first list holds code points that must be ignorable and the second holds code points,
  // mostly right next to them, that must not be, so a range bound shifted by one shows up here.
  for (const char32_t c : {0x0610u, 0x061Au, 0x061Cu, 0x0640u, 0x064Bu, 0x065Fu, 0x0670u, 0x06D6u,
                           0x06DCu, 0x06DFu, 0x06E4u, 0x06E7u, 0x06E8u, 0x06EAu, 0x06EDu, 0x08D3u,
                           0x08FFu, 0x200Bu, 0x200Fu, 0x202Au, 0x202Eu, 0x2066u, 0x2069u, 0xFEFFu})
    EXPECT_TRUE(is_search_ignorable(c)) << std::hex << static_cast<unsigned>(c);
  for (const char32_t c : {0x060Fu, 0x061Bu, 0x0641u, 0x0660u, 0x06DDu, 0x06E5u, 0x06E9u, 0x08D2u,
                           0x2010u, 0x2065u, 0x206Au, 0x0020u})
    EXPECT_FALSE(is_search_ignorable(c)) << std::hex << static_cast<unsigned>(c);
}

TEST(ScoreText, Tiers) {
  // Each fixture is more than 200 characters longer than its query, so it reaches the penalty cap.
  const std::string far_a = "a" + std::string(300, 'x');
  const std::string contained = std::string(300, 'x') + "a";
  const std::string word_late = std::string(300, 'x') + " abc";
  const std::string spread = "a" + std::string(300, 'b') + "c";
  struct Case {
    std::string query, text;
    std::optional<std::int32_t> expected;
  };
  // The expected scores read as a tier base less penalties: 10000 for the whole text, then 8000,
  // 6000, 4000 and 2000, each minus the difference in character counts. The last tier also
  // subtracts the skipped characters, and each penalty stops at 200. For example, "nts" in "noto
  // sans" gives 2000 − (9 − 3) − 3 = 1991. For "رهم" the two characters before the first match
  // count too: 2000 − 4 − 4 = 1992.
  const Case cases[] = {
      {"noto", "noto", 10000},
      {"noto", "noto sans", 7995},
      {"sans noto", "noto sans arabic", 5993},
      {"ans", "noto sans", 3994},
      {"nts", "noto sans", 1991},
      {"xyz", "noto sans", std::nullopt},
      {"noto", "", std::nullopt},
      {"", "", std::nullopt},
      {"", "abc", 7997},
      {"a", far_a, 7800},  // the length penalty stops at 200
      {"a", word_late, 5800},
      {"a", contained, 3800},
      {"ac", spread, 1600},  // and so do the skips: the lowest score of all
      {"sans noto x", "noto sans arabic", std::nullopt},
      {"noto sans", "noto", std::nullopt},
      {"ابر", "ابراهيم", 7996},
      {"رهم", "ابراهيم", 1992},
  };
  for (const auto& c : cases)
    EXPECT_EQ(score_text(c.query, c.text), c.expected) << c.query << " in " << c.text;
}

TEST(ScoreText, TextScorerAgreesWithScoreText) {
  // The query is 5 characters, its space included.
  const TextScorer scorer("sa ar");
  // A scorer built once must give each text the same result as the one-shot function, including
  // the empty text and texts that match only in part.
  for (const char* text : {"noto sans arabic", "sa", "arsa", "s a a r", "", "sara"})
    EXPECT_EQ(scorer.score(text), score_text("sa ar", text)) << text;
  EXPECT_EQ(scorer.query_chars(), 5u);
}

// Capitals retype like their lower case. Digits, spaces and characters with no key pass through
// unchanged. A lam followed by any alef form, even with a mark between them, retypes as the single
// key b, while an alef with madda standing alone stays as it is.
TEST(Retype, Examples) {
  EXPECT_EQ(retype_latin_to_arabic("Hgvfd"), "الربي");
  EXPECT_EQ(retype_latin_to_arabic("hgyvfdm"), "الغربية");
  EXPECT_EQ(retype_arabic_to_latin("الغربية"), "hgyvfdm");
  EXPECT_EQ(retype_arabic_to_latin("سلام"), "sbl");
  EXPECT_EQ(retype_arabic_to_latin("لأ لإ لآ"), "b b b");
  EXPECT_EQ(retype_arabic_to_latin("ل\u064Eا"), "b");  // a mark between lam and alef goes
  EXPECT_EQ(retype_arabic_to_latin("آ ل"), "آ g");
  EXPECT_EQ(retype_latin_to_arabic("12 34"), "12 34");
  EXPECT_EQ(retype_arabic_to_latin("12 34"), "12 34");
  EXPECT_EQ(retype_arabic_to_latin("Noto, Sans."), "Noto, Sans.");
  EXPECT_EQ(retype_latin_to_arabic("a,b"), "شولا");
  EXPECT_EQ(retype_latin_to_arabic("`[];'./"), "ذجدكطزظ");
  EXPECT_EQ(retype_latin_to_arabic("\u212A"), "ن");  // the Kelvin sign lower-cases to k
}

// Every key in the table must survive a trip in each direction; the table runs from the backtick
// to the slash.
TEST(Retype, KeyTableRoundTrips) {
  const auto& keys = keyboard_keys();
  EXPECT_EQ(keys.front().key, '`');
  EXPECT_EQ(keys.back().key, '/');
  for (const auto& key : keys) {
    const std::string latin(1, key.key);
    EXPECT_EQ(retype_latin_to_arabic(latin), key.arabic) << latin;
    EXPECT_EQ(retype_arabic_to_latin(key.arabic), latin) << latin;
  }
}

// score_item keeps the best candidate. An exact match scores 10000 on the name or alt_name, 9600
// on an alias, 9300 on a vocabulary alias and 3333 on minor_text_b.
TEST(ScoreItem, Candidates) {
  PreparedItem item;
  item.name = "noto sans";
  EXPECT_EQ(score_item(item, "noto sans"), 10000);
  EXPECT_EQ(score_item(item, "zzz"), std::nullopt);

  PreparedItem alias_only;
  // An empty alias and a non-matching one come before the match, which still scores 9600.
  alias_only.aliases = {"", "other", "kufi"};
  EXPECT_EQ(score_item(alias_only, "kufi"), 9600);

  PreparedItem vocabulary_only;
  vocabulary_only.vocabulary_aliases = {"paintbrush"};
  EXPECT_EQ(score_item(vocabulary_only, "paintbrush"), 9300);

  PreparedItem minor_only;
  minor_only.minor_text_b = "glyphs";
  EXPECT_EQ(score_item(minor_only, "glyphs"), 3333);

  PreparedItem both;
  both.name = "amiri quran";
  both.alt_name = "اميري";
  both.aliases = {"amiri"};
  // The name alone would give 8000 − (11 − 5) = 7994, so the alias wins.
  EXPECT_EQ(score_item(both, "amiri"), 9600);  // the alias beats the name's 7994
  EXPECT_EQ(score_item(both, "اميري"), 10000);
}

}  // namespace
}  // namespace tolvane
