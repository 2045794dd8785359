/*
 * Checks glyph enumeration and page drawing against real fonts from the test corpus, skipping any
 * test whose font cannot be found or read. A loaded font keeps only the first face record
 * parse_font_bytes reports, and that face's glyph count bounds enumeration. Pages are inspected
 * one 64-pixel cell at a time through alpha_at.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "fontindex/font_file.h"
#include "glyphs/glyph_pages.h"
#include "test_support/corpus.h"

namespace tolvane {
namespace {

struct RealFont {
  std::vector<std::uint8_t> bytes;
  FaceRecord record;
  ByteView view() const { return ByteView(bytes.data(), bytes.size()); }
};

std::optional<RealFont> load(const std::string& name) {
  const auto path = testing::find_corpus_font(name);
  if (!path) return std::nullopt;
  RealFont font;
  font.bytes = testing::read_whole_file(*path);
  auto records = parse_font_bytes(font.view(), *path, Limits{});
  if (!records || records->empty()) return std::nullopt;
  // Only the first face of a collection is tested.
  font.record = records->front();
  return font;
}

// GTEST_SKIP returns from the test body, so code after this macro may assume the font loaded.
#define LOAD_OR_SKIP(var, name) \
  const auto var = load(name);  \
  if (!var) GTEST_SKIP() << name << " is not installed or not read"

// Assumes 64-pixel cells numbered row by row, as rasterize_glyph_page lays them out.
bool cell_has_ink(const GlyphPage& page, std::uint64_t columns, std::uint64_t i) {
  const std::uint64_t left = (i % columns) * 64, top = (i / columns) * 64;
  for (std::uint64_t y = 0; y < 64; ++y)
    for (std::uint64_t x = 0; x < 64; ++x)
      if (page.alpha_at(left + x, top + y) != 0) return true;
  return false;
}

TEST(RealGlyphs, DejaVuSansStartsAtTheExclamationMark) {
  LOAD_OR_SKIP(font, "DejaVuSans.ttf");
  const auto glyphs = enumerate_drawable_glyphs(font->view(), 0, font->record.glyph_count);
  ASSERT_TRUE(glyphs);
  ASSERT_GT(glyphs->size(), 3000u);
  EXPECT_EQ((*glyphs)[0].codepoint, 0x21u);
  EXPECT_EQ((*glyphs)[1].codepoint, 0x22u);
  EXPECT_EQ((*glyphs)[2].codepoint, 0x23u);
  EXPECT_TRUE(std::is_sorted(glyphs->begin(), glyphs->end(),
                             [](auto& a, auto& b) { return a.codepoint < b.codepoint; }));
  // No space character is drawable.
  EXPECT_TRUE(std::none_of(glyphs->begin(), glyphs->end(),
                           [](auto& g) { return g.codepoint == 0x20 || g.codepoint == 0xA0; }));

  const auto preview = raster_preview_page(font->view(), 0, font->record.glyph_count);
  ASSERT_TRUE(preview);
  EXPECT_EQ(preview->cells.front().codepoint, 0x21u);
  // The preview holds 16 cells, and 0x21 to 0x30 is exactly 16 code points, so every one of them
  // must be drawable.
  EXPECT_EQ(preview->cells.back().codepoint, 0x30u);
}

TEST(RealGlyphs, NotoNaskhArabicPagesHaveInkInEveryCell) {
  LOAD_OR_SKIP(font, "NotoNaskhArabic-Regular.ttf");
  const auto glyphs = enumerate_drawable_glyphs(font->view(), 0, font->record.glyph_count);
  ASSERT_TRUE(glyphs);
  // Finds the first glyph at or after U+0621, so the second page starts there while the first
  // starts at the beginning of the list.
  const auto arabic =
      std::find_if(glyphs->begin(), glyphs->end(), [](auto& g) { return g.codepoint >= 0x0621; });
  ASSERT_GE(glyphs->end() - arabic, 64);
  for (const auto from : {glyphs->begin(), arabic}) {
    const std::vector<DrawableGlyph> cells(from, from + 64);
    const auto page = rasterize_glyph_page(font->view(), 0, cells, 8, 8);
    ASSERT_TRUE(page) << "page from U+" << std::hex << from->codepoint;
    for (std::uint64_t i = 0; i < 64; ++i)
      EXPECT_TRUE(cell_has_ink(*page, 8, i)) << "U+" << std::hex << cells[i].codepoint;
  }
}

// The reader refuses this font (it has no outline table), so the program never shows it; its
// CBDT strike is still the one real PNG strike at hand for our bitmap reader.
TEST(RealGlyphs, ColourEmojiAreDrawnFromTheirPngStrike) {
  const auto path = testing::find_corpus_font("NotoColorEmoji.ttf");
  if (!path) GTEST_SKIP() << "NotoColorEmoji.ttf is not installed";
  const auto bytes = testing::read_whole_file(*path);
  // 65535 leaves the glyph count from maxp as the only bound, since no face record is parsed here.
  const auto page = raster_preview_page(ByteView(bytes.data(), bytes.size()), 0, 65535);
  ASSERT_TRUE(page);
  ASSERT_EQ(page->cells.size(), 16u);
  for (std::uint64_t i = 0; i < 16; ++i) EXPECT_TRUE(cell_has_ink(*page, 8, i)) << i;
}

}  // namespace
}  // namespace tolvane
