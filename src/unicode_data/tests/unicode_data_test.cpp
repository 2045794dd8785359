/*
 * Checks the Unicode name and block tables against pinned entries and whole-table invariants, the
 * two parsers against hand-made texts line by line, and the stored block text against the
 * published line form. The lookups rely on what these tests pin: names strictly ascending for the
 * exact-match search, blocks ascending and non-overlapping for the block search, and both tables
 * built once and then kept.
 */
#include "unicode_data/unicode_data.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tolvane {
namespace embedded {
// Declared here so the last test can read the raw block lines that unicode_blocks() parses.
extern const std::string_view UnicodeBlocksText;
}  // namespace embedded
namespace {

using namespace std::string_view_literals;

// unicode_char_name gives a name only for an exact line in the table. Controls, characters
// described only as ranges, surrogates, private use, and values past 0x10FFFF such as 0x110000 all
// give nullopt.
TEST(UnicodeNames, PinnedEntries) {
  const std::pair<char32_t, std::optional<std::string_view>> cases[] = {
      {0x0628, "ARABIC LETTER BEH"},
      {0x0041, "LATIN CAPITAL LETTER A"},
      {0x0020, "SPACE"},
      {0xF900, "CJK COMPATIBILITY IDEOGRAPH-F900"},
      {0xE01EF, "VARIATION SELECTOR-256"},
      {0x1F600, "GRINNING FACE"},
      {0x18B00, "KHITAN SMALL SCRIPT CHARACTER-18B00"},  // listed one by one
      {0x0000, std::nullopt},
      {0x001F, std::nullopt},
      {0x007F, std::nullopt},
      {0x3400, std::nullopt},   // CJK extension A, a range
      {0x4E00, std::nullopt},   // CJK unified ideographs, a range
      {0xAC00, std::nullopt},   // Hangul syllables, a range
      {0xD800, std::nullopt},   // surrogate
      {0xE000, std::nullopt},   // private use
      {0x17000, std::nullopt},  // Tangut ideographs, a range
      {0x323B0, std::nullopt},  // CJK extension J, new in 17.0
      {0x10FFFF, std::nullopt},
      {0x110000, std::nullopt},
  };
  // The code point is printed in hexadecimal so a failure names the character.
  for (const auto& [c, name] : cases)
    EXPECT_EQ(unicode_char_name(c), name) << std::hex << static_cast<std::uint32_t>(c);
}

TEST(UnicodeNames, WholeTableInOrder) {
  const auto names = unicode_names();
  ASSERT_EQ(names.size(), 40470u);
  EXPECT_EQ(names.front().codepoint, 0x20u);
  EXPECT_EQ(names.back().codepoint, 0xE01EFu);
  // With `<=` as the comparison, is_sorted fails on any equal neighbours, so this proves strictly
  // ascending code points with no duplicates, which the lower_bound lookup needs to find a single
  // entry.
  EXPECT_TRUE(std::is_sorted(names.begin(), names.end(), [](const auto& a, const auto& b) {
    return a.codepoint <= b.codepoint;
  }));
  // No name may be empty or keep a tab, carriage return or line feed, which would show that a line
  // was split badly.
  EXPECT_TRUE(std::none_of(names.begin(), names.end(), [](const auto& n) {
    return n.name.empty() || n.name.find_first_of("\t\r\n") != std::string_view::npos;
  }));
  // The same table every time, not parsed again.
  EXPECT_EQ(unicode_names().data(), names.data());
}

// 0x2FE0 lies after Kangxi Radicals ends at 0x2FDF, so the block found by the search ends before
// it and nullopt follows. Values past the last block's end, 0x10FFFF, give nullopt the same way.
TEST(UnicodeBlocks, PinnedEntries) {
  const std::pair<char32_t, std::optional<std::string_view>> cases[] = {
      {0x0628, "Arabic"},
      {0x0041, "Basic Latin"},
      {0x0000, "Basic Latin"},
      {0x00FF, "Latin-1 Supplement"},
      {0x0870, "Arabic Extended-B"},
      {0x10EC0, "Arabic Extended-C"},
      {0x1EE00, "Arabic Mathematical Alphabetic Symbols"},
      {0xFB50, "Arabic Presentation Forms-A"},
      {0x2FDF, "Kangxi Radicals"},
      {0x2FE0, std::nullopt},  // the gap up to Ideographic Description Characters
      {0x2FEF, std::nullopt},
      {0x2FF0, "Ideographic Description Characters"},
      {0x10940, "Sidetic"},
      {0x11B60, "Sharada Supplement"},
      {0x11DB0, "Tolong Siki"},
      {0x16EA0, "Beria Erfe"},
      {0x18D80, "Tangut Components Supplement"},
      {0x1CEC0, "Miscellaneous Symbols Supplement"},
      {0x1E6C0, "Tai Yo"},
      {0x3347F, "CJK Unified Ideographs Extension J"},
      {0x10FFFF, "Supplementary Private Use Area-B"},
      {0x110000, std::nullopt},
      {0xFFFFFFFF, std::nullopt},
  };
  for (const auto& [c, name] : cases)
    EXPECT_EQ(unicode_block_name(c), name) << std::hex << static_cast<std::uint32_t>(c);
}

// Each block must end before the next one starts, so the last block starting at or before a code
// point is the only one that can hold it.
TEST(UnicodeBlocks, WholeTable) {
  const auto blocks = unicode_blocks();
  ASSERT_EQ(blocks.size(), 346u);
  EXPECT_EQ(blocks.front().name, "Basic Latin");
  EXPECT_EQ(blocks.back().name, "Supplementary Private Use Area-B");
  EXPECT_EQ(blocks.back().start, 0x100000u);
  EXPECT_EQ(blocks.back().end, 0x10FFFFu);
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    EXPECT_LE(blocks[i].start, blocks[i].end) << blocks[i].name;
    if (i > 0) {
      EXPECT_LT(blocks[i - 1].end, blocks[i].start) << blocks[i].name;
    }
    // The usual spellings, never the identifier forms.
    EXPECT_EQ(blocks[i].name.find('_'), std::string_view::npos) << blocks[i].name;
  }
  EXPECT_EQ(unicode_blocks().data(), blocks.data());
}

TEST(UnicodeNamesParser, LineRules) {
  const auto names = parse_unicode_names(
      "# header without a tab\n"
      "0041\tA\n"
      "+62\tsmall b\r\n"  // "+" and lower case are accepted; the carriage return goes
      "\tno code\n"
      "+\tonly a sign\n"
      "12G4\tnot hex\n"
      "1 2\tspace inside\n"
      "100000000\ttoo large\n"
      "FFFFFFFF\tlargest\n"
      "0063\tname\twith a tab\n"
      "0064\t\n"
      "last\tline without feed");
  // Kept lines: 0041, +62, FFFFFFFF, 0063 and 0064. The rest fail in parse_hex: "last" has a
  // non-hex letter, nine digits overflow 32 bits, and an empty field or a lone "+" has no digits.
  // The first line has no tab.
  ASSERT_EQ(names.size(), 5u);
  EXPECT_EQ(names[0].codepoint, 0x41u);
  EXPECT_EQ(names[0].name, "A");
  EXPECT_EQ(names[1].codepoint, 0x62u);
  EXPECT_EQ(names[1].name, "small b");
  EXPECT_EQ(names[2].codepoint, 0xFFFFFFFFu);
  // The name is split at the first tab only, so the second tab stays part of the name.
  EXPECT_EQ(names[3].name, "name\twith a tab");
  EXPECT_EQ(names[4].codepoint, 0x64u);
  EXPECT_EQ(names[4].name, "");
  // Empty text still passes one empty line, which has no tab and so gives no entry.
  EXPECT_TRUE(parse_unicode_names("").empty());
}

TEST(UnicodeBlocksParser, LineRules) {
  const auto blocks = parse_unicode_blocks(
      "# Blocks.txt\n"
      "\n"
      "0000..007F; Basic Latin\n"
      "  0080..00ff ;  Latin-1 Supplement  # a comment\n"
      "0100..017F  Latin Extended-A\n"  // no semicolon
      "0180-024F; Latin Extended-B\n"   // no dots
      "02X0..02AF; IPA Extensions\n"
      "# 0300..036F; commented out\n"
      "10000..1007F; Linear B Syllabary\r\n");
  // Kept lines: 0000..007F, the indented lower-case line (cut at "#", then trimmed), and the 10000
  // line once its carriage return is removed. A range with no semicolon, no "..", or a non-hex
  // digit gives nothing, and so does a commented line.
  ASSERT_EQ(blocks.size(), 3u);
  EXPECT_EQ(blocks[0].name, "Basic Latin");
  EXPECT_EQ(blocks[1].start, 0x80u);
  EXPECT_EQ(blocks[1].end, 0xFFu);
  EXPECT_EQ(blocks[1].name, "Latin-1 Supplement");
  EXPECT_EQ(blocks[2].start, 0x10000u);
  EXPECT_EQ(blocks[2].name, "Linear B Syllabary");
}

// The layout of Blocks.txt as Unicode publishes it: a header of comments with a tab inside
// one and a default value line, blank lines, the data lines, and "# EOF".
TEST(UnicodeBlocksParser, PublishedLayout) {
  const auto blocks = parse_unicode_blocks(
      "# Blocks-17.0.0.txt\n"
      "# Date: a date, a time GMT [initials]\n"
      "#\n"
      "# Format:\n"
      "# Start Code..End Code; Block Name\n"
      "\n"
      "# ================================================\n"
      "\n"
      "# Property:\tBlock\n"
      "#\n"
      "# @missing: 0000..10FFFF; No_Block\n"
      "\n"
      "0000..007F; Basic Latin\n"
      "100000..10FFFF; Supplementary Private Use Area-B\n"
      "\n"
      "# EOF\n");
  // Every header line begins with "#" and is cut to nothing, so the "@missing" default line gives
  // no block.
  ASSERT_EQ(blocks.size(), 2u);
  EXPECT_EQ(blocks[0].name, "Basic Latin");
  EXPECT_EQ(blocks[1].start, 0x100000u);
  EXPECT_EQ(blocks[1].name, "Supplementary Private Use Area-B");
}

// Every line of the stored text that gives a block is in the published form: start and end in
// upper-case hexadecimal of four to six digits, "; " and the name.
TEST(UnicodeBlocks, StoredLinesInThePublishedForm) {
  std::vector<std::string> lines;
  std::string_view text = embedded::UnicodeBlocksText;
  for (std::size_t feed; (feed = text.find('\n')) != std::string_view::npos;
       text.remove_prefix(feed + 1))
    if (!text.starts_with("#") && feed > 0) lines.emplace_back(text.substr(0, feed));
  // The loop stops after the last line feed, so any text left over is a final line that has no
  // feed.
  EXPECT_TRUE(text.empty()) << "the text ends with a line feed";
  const auto blocks = unicode_blocks();
  // Equal counts mean each stored data line became a block and none was skipped by the parser.
  ASSERT_EQ(lines.size(), blocks.size());
  for (std::size_t i = 0; i < blocks.size(); ++i)
    EXPECT_EQ(lines[i],
              fmt::format("{:04X}..{:04X}; {}", blocks[i].start, blocks[i].end, blocks[i].name));
}

}  // namespace
}  // namespace tolvane
