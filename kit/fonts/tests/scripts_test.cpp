/*
 * Checks the sample lists (their counts, that they have no repeats, and that each sample maps back
 * to its script), the gaps and non-code-point orders, the edges of script_of_char's ranges, and
 * how dominant_script counts, breaks ties, merges kana with Han and decodes ill-formed UTF-8.
 */
#include "fonts/scripts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <set>
#include <string>

namespace tolvane {
namespace {

TEST(ScriptSamples, CountsOrderAndNoRepeats) {
  // Counts follow the ranges. Latin is 26 + 26. Arabic is 26 from U+0621 to U+063A plus 10 from
  // U+0641 to U+064A. Greek is 17 + 7 + 25. Cyrillic is 64.
  const std::pair<Script, std::size_t> expected[] = {
      {Script::Latn, 52}, {Script::Arab, 36}, {Script::Hebr, 27}, {Script::Grek, 49},
      {Script::Cyrl, 64}, {Script::Armn, 38}, {Script::Geor, 33}, {Script::Deva, 53},
      {Script::Beng, 32}, {Script::Taml, 30}, {Script::Thai, 46}, {Script::Hani, 16},
      {Script::Jpan, 56}, {Script::Kore, 17}};
  for (const auto& [script, count] : expected) {
    const auto chars = script_sample_chars(script);
    EXPECT_EQ(chars.size(), count) << script_tag(script);
    EXPECT_EQ(std::set<char32_t>(chars.begin(), chars.end()).size(), chars.size())
        << script_tag(script);
    // Every sample belongs to its own script, so the two tables cannot drift apart.
    for (char32_t c : chars)
      EXPECT_EQ(script_of_char(c), script) << std::hex << static_cast<std::uint32_t>(c);
  }
}

TEST(ScriptSamples, GapsAndFixedOrder) {
  const auto grek = script_sample_chars(Script::Grek);
  EXPECT_EQ(std::count(grek.begin(), grek.end(), U'\u03A2'), 0);
  const auto beng = script_sample_chars(Script::Beng);
  for (char32_t c : {0x9A9, 0x9B1, 0x9B3, 0x9B4, 0x9B5})
    EXPECT_EQ(std::count(beng.begin(), beng.end(), c), 0)
        << std::hex << static_cast<std::uint32_t>(c);
  // Tamil keeps the order of its alphabet, not code-point order.
  const auto taml = script_sample_chars(Script::Taml);
  // The first sample is அ, and the last five samples run downward in code point.
  EXPECT_EQ(taml.front(), U'\u0B85');
  EXPECT_EQ((std::vector<char32_t>(taml.end() - 5, taml.end())),
            (std::vector<char32_t>{0xBB5, 0xBB4, 0xBB3, 0xBB1, 0xBA9}));
  const auto jpan = script_sample_chars(Script::Jpan);
  // Hiragana fill indexes 0 to 45 with ん last. The 10 katakana follow, giving 56.
  EXPECT_EQ(jpan[45], U'ん');
  EXPECT_EQ(jpan[46], U'ア');
  EXPECT_EQ(jpan.back(), U'コ');
  const auto kore = script_sample_chars(Script::Kore);
  // 14 syllables end with 하 at index 13, and 한국어 brings the count to 17.
  EXPECT_EQ(kore[13], U'하');
  EXPECT_EQ(kore.back(), U'어');
}

TEST(ScriptOfChar, Boundaries) {
  // Pairs sit at range ends and just outside them. U+0800 lies in the gap between the two Arabic
  // ranges, and combining marks and U+FFFD have no script.
  const std::pair<char32_t, std::optional<Script>> cases[] = {
      {U'A', Script::Latn},    {U'z', Script::Latn},     {0x40, std::nullopt},
      {0xD6, Script::Latn},    {0xD7, std::nullopt},     {0xD8, Script::Latn},
      {0xF7, std::nullopt},    {0xF8, Script::Latn},     {0x24F, Script::Latn},
      {0x250, std::nullopt},   {0x300, std::nullopt},    {0x36F, std::nullopt},
      {0xFF21, Script::Latn},  {0xFF5A, Script::Latn},   {0xFF65, std::nullopt},
      {0xFF66, Script::Jpan},  {0xFF9F, Script::Jpan},   {0xFFA0, std::nullopt},
      {0x20000, Script::Hani}, {0x3FFFF, Script::Hani},  {0x40000, std::nullopt},
      {0x750, Script::Arab},   {0x8FF, Script::Arab},    {0x800, std::nullopt},
      {0xFB1D, Script::Hebr},  {0xFB4F, Script::Hebr},   {0xFB50, Script::Arab},
      {0x1F00, Script::Grek},  {0xA69F, Script::Cyrl},   {0x1CBF, Script::Geor},
      {0xA8FF, Script::Deva},  {0x9FF, Script::Beng},    {0xBFF, Script::Taml},
      {0xE7F, Script::Thai},   {0x31F0, Script::Jpan},   {0x3130, Script::Kore},
      {0xD7AF, Script::Kore},  {0xD7B0, std::nullopt},   {U'0', std::nullopt},
      {U' ', std::nullopt},    {0x10FFFF, std::nullopt}, {0xFFFD, std::nullopt},
  };
  for (const auto& [c, script] : cases)
    EXPECT_EQ(script_of_char(c), script) << std::hex << static_cast<std::uint32_t>(c);
}

// Ties are settled by first appearance: "abc אבג" is 3 to 3 with Latin first. "日本語はむずかしい漢字" has 5
// kanji plus 6 kana, which all count for Japanese. "東京 ab" is 2 to 2 with Han first.
TEST(DominantScript, Examples) {
  const std::pair<std::string, Script> cases[] = {
      {"", Script::Latn},
      {"123 ,.!? 456", Script::Latn},
      {"abc אבג", Script::Latn},
      {"אבג abc", Script::Hebr},
      {"日本にほ", Script::Jpan},    // 2 kanji + 2 kana
      {"日本", Script::Hani},        // Han alone stays Han
      {"abcde ابجد", Script::Latn},  // 5 to 4
      {"ب a", Script::Arab},         // tie: the first character decides
      {"a ب", Script::Latn},
      {"日本語はむずかしい漢字", Script::Jpan},
      {"abc 東京大学です", Script::Jpan},  // 4 kanji + 2 kana beat 3 Latin
      {"ab 東京", Script::Latn},           // tie goes to the first script seen
      {"東京 ab", Script::Hani},
      {"한국어 abc", Script::Kore},
  };
  for (const auto& [text, script] : cases) EXPECT_EQ(dominant_script(text), script) << text;
}

TEST(DominantScript, MergedJapanesePositionIsTheEarliestOfKanjiAndKana) {
  // Kana first at position 3, kanji at 0: the merged Japanese count (3) ties Latin (3), and the
  // earliest kanji decides the tie.
  EXPECT_EQ(dominant_script("日本 あ abc"), Script::Jpan);
  // Latin has 3 from position 0. Japanese has 3 merged, first at position 4, so Latin wins.
  EXPECT_EQ(dominant_script("abc 日本 あ"), Script::Latn);
}

TEST(DominantScript, IllFormedUtf8IsDecodedWithoutReadingPastTheEnd) {
  // A truncated Arabic letter at the end, stray continuation bytes and an overlong form.
  const std::string texts[] = {std::string("\xD8"), std::string("ab\xD8"),
                               std::string("\x80\x80\xC0\xAF"), std::string("\xF0\x9F")};
  // No character in these texts counts toward any script, so the default applies.
  EXPECT_EQ(dominant_script(texts[0]), Script::Latn);
  EXPECT_EQ(dominant_script(texts[1]), Script::Latn);
  EXPECT_EQ(dominant_script(texts[2]), Script::Latn);
  EXPECT_EQ(dominant_script(texts[3]), Script::Latn);
  // Whatever the stray byte decodes to, two Arabic letters outnumber one Latin letter.
  EXPECT_EQ(dominant_script(std::string("\xFF\xD8\xA8\xD8\xA8 a")), Script::Arab);
}

}  // namespace
}  // namespace tolvane
