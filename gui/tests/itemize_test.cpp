#include "gui/itemize.h"

#include <gtest/gtest.h>
#include <unicode/uscript.h>

#include <span>
#include <string>
#include <vector>

namespace tolvane::gui {
namespace {

TEST(TextIndex, MapsBytesUnitsAndCharacters) {
  // a (1 byte), U+1F600 (4 bytes, 2 units), U+0628 (2 bytes, 1 unit).
  TextIndex ix("a\U0001F600\u0628");
  ASSERT_EQ(ix.char_count(), 3u);
  EXPECT_EQ(ix.utf16().size(), 4u);
  EXPECT_EQ(ix.byte_of_char(1), 1u);
  EXPECT_EQ(ix.byte_of_char(2), 5u);
  EXPECT_EQ(ix.byte_of_char(3), 7u);
  EXPECT_EQ(ix.utf16_of_char(2), 3u);
  EXPECT_EQ(ix.char_of_byte(3), 1u);
  EXPECT_EQ(ix.char_of_byte(7), 3u);
  EXPECT_EQ(ix.char_of_utf16(2), 1u);  // the low surrogate belongs to the emoji
  // Ill-formed bytes decode as U+FFFD and keep their byte range.
  TextIndex bad(
      "a\xFF"
      "b");
  ASSERT_EQ(bad.char_count(), 3u);
  EXPECT_EQ(bad.chars()[1], U'\uFFFD');
  EXPECT_EQ(bad.byte_of_char(2), 2u);
}

TEST(Bidi, LevelsAtTheGivenParagraphLevel) {
  const std::string text = "abc \u0633\u0644\u0627\u0645";  // "abc" + space + 4 Arabic letters
  const auto ltr = paragraph_levels(text, 0);
  ASSERT_TRUE(ltr.ok);
  ASSERT_EQ(ltr.byte_levels.size(), text.size());
  EXPECT_EQ(ltr.byte_levels[0], 0);
  EXPECT_EQ(ltr.byte_levels[4], 1);
  EXPECT_EQ(ltr.byte_levels[5], 1);  // every byte of a character has its level
  const auto rtl = paragraph_levels(text, 1);
  EXPECT_EQ(rtl.byte_levels[0], 2);
  EXPECT_EQ(rtl.byte_levels[4], 1);
  // Never guessed: Arabic text at level 0 stays in an LTR paragraph.
  EXPECT_EQ(paragraph_levels("\u0633", 0).paragraph_level, 0);
}

TEST(Bidi, ClassesAndRuleL1) {
  EXPECT_EQ(bidi_class(U'a'), BidiClass::L);
  EXPECT_EQ(bidi_class(U'\u0628'), BidiClass::AL);
  EXPECT_EQ(bidi_class(U'\u05D0'), BidiClass::R);
  EXPECT_EQ(bidi_class(U' '), BidiClass::WS);
  EXPECT_EQ(bidi_class(U'\u200D'), BidiClass::BN);
  EXPECT_TRUE(is_bidi_control(BidiClass::PDI));
  EXPECT_FALSE(is_bidi_control(BidiClass::WS));

  // "abc " in a right-to-left paragraph: the trailing space goes back to level 1.
  const std::string text = "abc ";
  const auto levels = paragraph_levels(text, 1);
  const auto line = line_levels(text, 0, text.size(), levels.byte_levels, 1);
  EXPECT_EQ(line[0], 2);
  EXPECT_EQ(line[3], 1);
  // A CR inside the line neither fails nor splits it: the white space before it is reset too.
  const std::string cr = "ab \rcd";
  const auto cr_levels = paragraph_levels(cr, 1);
  const auto cr_line = line_levels(cr, 0, cr.size(), cr_levels.byte_levels, 1);
  ASSERT_EQ(cr_line.size(), cr.size());
  EXPECT_EQ(cr_line[2], 1);
  EXPECT_EQ(cr_line[3], 1);
  EXPECT_EQ(cr_line[4], 2);
}

TEST(Bidi, VisualOrderRuleL2) {
  struct Case {
    std::vector<std::uint8_t> levels;
    std::vector<std::size_t> order;
  };
  const Case cases[] = {
      {{}, {}},
      {{0, 0, 0}, {0, 1, 2}},
      {{1, 1, 1}, {2, 1, 0}},
      {{1, 2, 2, 1}, {3, 1, 2, 0}},
      {{0, 1, 1, 0}, {0, 2, 1, 3}},
      {{1, 0}, {0, 1}},
      {{2, 1, 2}, {2, 1, 0}},
  };
  for (const Case& c : cases) EXPECT_EQ(visual_order(c.levels), c.order);
}

// A line ordered for display, each run written "unit:begin-end@level", left to right.
std::vector<std::string> ordered(const std::string& text, std::uint8_t paragraph_level,
                                 std::vector<std::size_t> unit_starts, std::size_t begin,
                                 std::size_t end) {
  const TextIndex index(text);
  const auto levels = char_levels(index, 0, index.char_count(), paragraph_level);
  std::vector<std::string> out;
  for (const LineRun& r :
       order_line(index, begin, end, std::span(levels).subspan(begin, end - begin), paragraph_level,
                  unit_starts)) {
    out.push_back(std::to_string(r.unit) + ":" + std::to_string(r.begin) + "-" +
                  std::to_string(r.end) + "@" + std::to_string(r.level));
  }
  return out;
}

TEST(Bidi, OrderLineCutsAtUnitsAndLevelsAndOrdersForDisplay) {
  const std::string mixed = "abc \u0633\u0644\u0627\u0645";  // 8 characters
  struct Case {
    std::string text;
    std::uint8_t paragraph_level;
    std::vector<std::size_t> unit_starts;
    std::size_t begin;
    std::size_t end;
    std::vector<std::string> runs;
  };
  const Case cases[] = {
      {mixed, 0, {0}, 0, 8, {"0:0-4@0", "0:4-8@1"}},
      // In a right-to-left paragraph the Latin word stands at the left end.
      {mixed, 1, {0}, 0, 8, {"0:3-8@1", "0:0-3@2"}},
      // Units cut the line even at one level; a unit may start before the line.
      {"abcdef", 0, {0, 2, 4}, 1, 5, {"0:1-2@0", "1:2-4@0", "2:4-5@0"}},
      // Rule L1: the space that ends a wrapped line goes to the paragraph level, at its end.
      {"abc def", 1, {0}, 0, 4, {"0:3-4@1", "0:0-3@2"}},
      {"abc def", 1, {0}, 4, 7, {"0:4-7@2"}},
      {"abc", 0, {0}, 0, 3, {"0:0-3@0"}},
      {"abc", 0, {0}, 1, 1, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ordered(c.text, c.paragraph_level, c.unit_starts, c.begin, c.end), c.runs)
        << c.text << " at level " << int{c.paragraph_level};
  }
}

TEST(Itemize, ScriptRunsJoinCommonCharactersToTheirNeighbours) {
  const std::string text = "(\u0633\u0644\u0627\u0645) abc";
  const auto runs = script_runs(text);
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0].script, USCRIPT_ARABIC);
  EXPECT_EQ(runs[0].begin, 0u);  // the leading bracket takes the script after it
  EXPECT_EQ(runs[1].script, USCRIPT_LATIN);
  EXPECT_EQ(runs[1].end, text.size());
}

TEST(Itemize, GraphemesAndBreaks) {
  // Beh with fatha and shadda is one grapheme; so is a family emoji joined by ZWJs.
  const std::string arabic = "\u0628\u064E\u0651x";
  EXPECT_EQ(grapheme_boundaries(arabic), (std::vector<std::size_t>{0, 6, 7}));
  const std::string family = "\U0001F468\u200D\U0001F469\u200D\U0001F467!";
  EXPECT_EQ(next_grapheme_boundary(family, 0), family.size() - 1);
  EXPECT_EQ(previous_grapheme_boundary(family, family.size() - 1), 0u);
  EXPECT_EQ(previous_grapheme_boundary(arabic, 6), 0u);

  TextIndex ix("one two  three");
  EXPECT_EQ(line_break_chars(ix, 0, ix.char_count()), (std::vector<std::size_t>{4, 9}));
  EXPECT_EQ(word_at("one two", 5), (std::pair<std::size_t, std::size_t>{4, 7}));
}

}  // namespace
}  // namespace tolvane::gui
