/*
 * Builds small fonts in memory and checks what the glyph code makes of them: the list of drawable
 * glyphs, pages that draw chosen glyphs into a grid, the raster preview, embedded bitmaps, the
 * face's own character check and the drawing of every face in a file. enumerate_drawable_glyphs
 * gives the list sorted by code point. rasterize_glyph_page draws a slice of that list into
 * 64-pixel cells, row by row, with a given number of columns and rows. raster_preview_page draws
 * the first sixteen drawable glyphs on its own. Damaged faces are expected to give an empty
 * optional from these calls.
 */
#include "glyphs/glyph_pages.h"

#include <gtest/gtest.h>

#include "glyph_test_fonts.h"
#include "glyphs/glyph_drawing.h"

namespace tolvane {
namespace {

using namespace testing;

// Wraps the bytes as a ByteView with the same start and length, the form every call under test
// takes.
ByteView view(const Bytes& b) {
  return ByteView(b.data(), b.size());
}

// Drops the glyph ids so a test can compare only which code points are listed and in what order.
std::vector<std::uint32_t> codepoints(const std::vector<DrawableGlyph>& glyphs) {
  std::vector<std::uint32_t> out;
  for (const auto& g : glyphs) out.push_back(g.codepoint);
  return out;
}

// Whether any pixel of cell i (of a page with `columns` columns) has ink.
bool cell_has_ink(const GlyphPage& page, std::uint64_t columns, std::uint64_t i) {
  // Cell i sits at column i % columns and row i / columns, each 64 pixels square; for example, i =
  // 9 with 8 columns gives left 64 and top 64.
  const std::uint64_t left = (i % columns) * 64, top = (i / columns) * 64;
  for (std::uint64_t y = 0; y < 64; ++y)
    for (std::uint64_t x = 0; x < 64; ++x)
      if (page.alpha_at(left + x, top + y) != 0) return true;
  return false;
}

// The map is given out of order and leaves glyph 4 unmapped, so the list must come back sorted by
// code point and must skip glyph 4.
TEST(DrawableGlyphs, ListsMappedGlyphsInCodePointOrder) {
  const Bytes font = block_font(6, {{'C', 3}, {'A', 1}, {'B', 2}, {'E', 5}});
  const auto glyphs = enumerate_drawable_glyphs(view(font), 0, 65535);
  ASSERT_TRUE(glyphs);
  EXPECT_EQ(*glyphs, (std::vector<DrawableGlyph>{{'A', 1}, {'B', 2}, {'C', 3}, {'E', 5}}));
}

// Each case removes or truncates one table the listing needs, and all three entry points must
// return no value.
TEST(DrawableGlyphs, FacesWithoutMaxpOrCmapGiveNoListAndNoPage) {
  struct Case {
    const char* what;
    const char* tag;
    std::optional<Bytes> table;  // nothing: removed
  };
  const Case cases[] = {
      {"no maxp", "maxp", std::nullopt},
      {"maxp of 5 bytes", "maxp", Bytes{0, 0, 0x50, 0, 0}},
      {"no cmap", "cmap", std::nullopt},
      {"cmap of 3 bytes", "cmap", Bytes{0, 0, 0}},
  };
  for (const Case& c : cases) {
    // The tables are rebuilt for every case so that each case damages exactly one table.
    auto tables = outline_font_tables(block_glyphs(4), {{3, 1, cmap_format4({{'A', 1}})}});
    if (c.table)
      set_table(tables, c.tag, *c.table);
    else
      remove_table(tables, c.tag);
    const Bytes font = build_sfnt(tables);
    EXPECT_FALSE(enumerate_drawable_glyphs(view(font), 0, 65535)) << c.what;
    EXPECT_FALSE(rasterize_glyph_page(view(font), 0, {{'A', 1}}, 1, 1)) << c.what;
    EXPECT_FALSE(raster_preview_page(view(font), 0, 65535)) << c.what;
  }
  // A face index of 1 in a file that holds one face is refused like a damaged face.
  EXPECT_FALSE(enumerate_drawable_glyphs(view(block_font(4, {{'A', 1}})), 1, 65535))
      << "face index past the file";
}

// A (3, 0) symbol subtable is read even when it is the only one.
TEST(DrawableGlyphs, ChoosesTheSymbolSubtableFirst) {
  const Bytes symbol_only = build_sfnt(
      outline_font_tables(block_glyphs(3), {{3, 0, cmap_format4({{0xF041, 1}, {0xF042, 2}})}}));
  EXPECT_EQ(codepoints(*enumerate_drawable_glyphs(view(symbol_only), 0, 65535)),
            (std::vector<std::uint32_t>{0xF041, 0xF042}));

  // With both a (3, 1) and a (3, 0) subtable present, only the symbol subtable's entry appears,
  // and 'A' from the (3, 1) subtable is left out.
  const Bytes both = build_sfnt(outline_font_tables(
      block_glyphs(3), {{3, 1, cmap_format4({{'A', 2}})}, {3, 0, cmap_format4({{0xF041, 1}})}}));
  EXPECT_EQ(*enumerate_drawable_glyphs(view(both), 0, 65535),
            (std::vector<DrawableGlyph>{{0xF041, 1}}));
}

TEST(DrawableGlyphs, SubtableFormats) {
  const Bytes format0 = build_sfnt(
      outline_font_tables(block_glyphs(4), {{1, 0, cmap_format0({{0x41, 1}, {0xFF, 2}})}}));
  EXPECT_EQ(codepoints(*enumerate_drawable_glyphs(view(format0), 0, 65535)),
            (std::vector<std::uint32_t>{0x41, 0xFF}));

  // Format 2 (its fixed 518-byte header, all zero) is readable but never walked.
  ByteWriter format2;
  // Format, length 518 and language, then 512 zero bytes: 2 + 2 + 2 + 512 = 518, so the subtable
  // is consistent yet maps nothing.
  format2.u16(2).u16(518).u16(0).zeros(512);
  const Bytes only2 = build_sfnt(outline_font_tables(block_glyphs(4), {{1, 0, format2.take()}}));
  const auto list = enumerate_drawable_glyphs(view(only2), 0, 65535);
  ASSERT_TRUE(list);
  EXPECT_TRUE(list->empty());

  // One format 12 group from 0x1F600 to 0x1F602 that starts at glyph 1 gives glyphs 1, 2 and 3,
  // which all exist in block_glyphs(4), so three code points are listed.
  const Bytes format12 = build_sfnt(
      outline_font_tables(block_glyphs(4), {{3, 10, cmap_format12({{0x1F600, 0x1F602, 1}})}}));
  EXPECT_EQ(codepoints(*enumerate_drawable_glyphs(view(format12), 0, 65535)),
            (std::vector<std::uint32_t>{0x1F600, 0x1F601, 0x1F602}));
}

TEST(DrawableGlyphs, GlyphLimitAndMaxEntries) {
  const Bytes font = block_font(500, consecutive(0x100, 500));
  // A glyph limit of 10 leaves out glyph ids 10 and above: of glyphs 1 to 499 only 1 to 9 remain.
  const auto limited = enumerate_drawable_glyphs(view(font), 0, 10);
  ASSERT_TRUE(limited);
  ASSERT_EQ(limited->size(), 9u);
  EXPECT_EQ(limited->front().glyph_id, 1u);
  EXPECT_EQ(limited->back().glyph_id, 9u);

  // The fourth argument caps the number of entries: 16 entries from 0x100 end at 0x10F.
  const auto first16 = enumerate_drawable_glyphs(view(font), 0, 65535, 16);
  ASSERT_TRUE(first16);
  EXPECT_EQ(first16->size(), 16u);
  EXPECT_EQ(first16->back().codepoint, 0x10Fu);
}

// Glyph 0 is mapped from '.' but never listed; an empty glyph and a zero-height line are left out
// too, so only the two rectangles remain.
TEST(DrawableGlyphs, EmptyFlatAndNotdefGlyphsAreNotDrawable) {
  std::vector<Bytes> glyphs = block_glyphs(2);
  glyphs.push_back(Bytes{});                                     // 2: a space
  glyphs.push_back(outline_glyph({{{0, 300}, {500, 300}}}));     // 3: a flat line
  glyphs.push_back(outline_glyph({rectangle(0, 0, 400, 400)}));  // 4: drawable
  const Bytes font = build_sfnt(outline_font_tables(
      glyphs, {{3, 1, cmap_format4({{'.', 0}, {'a', 1}, {' ', 2}, {'-', 3}, {'b', 4}})}}));
  EXPECT_EQ(*enumerate_drawable_glyphs(view(font), 0, 65535),
            (std::vector<DrawableGlyph>{{'a', 1}, {'b', 4}}));
}

// A glyph of `contours` triangles: FreeType gives a move, three lines and our close for each.
Bytes triangles(int contours) {
  // The x offset cycles through 0 to 99, which keeps every coordinate within int16.
  std::vector<Contour> c;
  for (int i = 0; i < contours; ++i) {
    const auto x = static_cast<std::int16_t>(i % 100);
    c.push_back({{x, 0}, {static_cast<std::int16_t>(x + 50), 0}, {x, 50}});
  }
  return outline_glyph(c);
}

TEST(DrawableGlyphs, OutlinesOverTheElementLimitAreNotDrawable) {
  std::vector<Bytes> glyphs = block_glyphs(1);
  // At five elements per triangle, 1638 triangles make 8190 elements, under the pen's 8192 limit,
  // and 1639 make 8195, over it, so only 'a' is listed.
  glyphs.push_back(triangles(1638));  // 8190 elements
  glyphs.push_back(triangles(1639));  // 8195 elements
  const Bytes font =
      build_sfnt(outline_font_tables(glyphs, {{3, 1, cmap_format4({{'a', 1}, {'b', 2}})}}));
  EXPECT_EQ(*enumerate_drawable_glyphs(view(font), 0, 65535),
            (std::vector<DrawableGlyph>{{'a', 1}}));
}

TEST(GlyphPage, CellsFillInOrderAndTheRestStaysTransparent) {
  const Bytes font = block_font(8, consecutive('A', 8));
  const auto glyphs = *enumerate_drawable_glyphs(view(font), 0, 65535);
  // consecutive('A', 8) maps glyphs 1 to 7, so seven glyphs are listed.
  ASSERT_EQ(glyphs.size(), 7u);
  const std::vector<DrawableGlyph> six(glyphs.begin(), glyphs.begin() + 6);
  // Eight columns by two rows of 64 pixels give a 512 by 128 page; six glyphs fill cells 0 to 5,
  // and cells 6 to 15 must stay without ink.
  const auto page = rasterize_glyph_page(view(font), 0, six, 8, 2);
  ASSERT_TRUE(page);
  EXPECT_EQ(page->width, 512u);
  EXPECT_EQ(page->height, 128u);
  EXPECT_EQ(page->cells, six);
  for (std::uint64_t i = 0; i < 16; ++i) EXPECT_EQ(cell_has_ink(*page, 8, i), i < 6) << i;
  // White premultiplied: every drawn pixel has four equal bytes.
  for (const std::uint32_t p : page->pixels) {
    const std::uint32_t a = p & 0xFF;
    // a * 0x01010101 repeats the low byte in all four bytes, so colour channels equal to alpha is
    // what white premultiplied by alpha looks like.
    ASSERT_EQ(p, a * 0x01010101u);
  }
  // The ink of a block is scaled to 56 pixels in its larger side and centred.
  std::uint64_t top = 64, bottom = 0;
  for (std::uint64_t y = 0; y < 64; ++y)
    for (std::uint64_t x = 0; x < 64; ++x)
      if (page->alpha_at(x, y) > 127) {
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
  // With 56 of 64 pixels inked, 8 pixels are left over and split as 4 on each side, so the ink
  // runs from row 4 to row 59.
  EXPECT_EQ(top, 4u);
  EXPECT_EQ(bottom, 59u);
}

TEST(GlyphPage, RefusesBadShapes) {
  const Bytes font = block_font(80, consecutive(0x100, 80));
  const auto glyphs = *enumerate_drawable_glyphs(view(font), 0, 65535);
  ASSERT_EQ(glyphs.size(), 79u);
  const std::vector<DrawableGlyph> sixty_five(glyphs.begin(), glyphs.begin() + 65);
  const std::vector<DrawableGlyph> one(glyphs.begin(), glyphs.begin() + 1);
  // 65 glyphs do not fit in 8 by 8 = 64 cells.
  EXPECT_FALSE(rasterize_glyph_page(view(font), 0, sixty_five, 8, 8));
  EXPECT_FALSE(rasterize_glyph_page(view(font), 0, {}, 8, 8));
  // A page of 9 columns is refused even for one glyph, as are zero rows and two glyphs in a single
  // cell; one glyph in a 1 by 1 page is accepted.
  EXPECT_FALSE(rasterize_glyph_page(view(font), 0, one, 9, 1));
  EXPECT_FALSE(rasterize_glyph_page(view(font), 0, one, 1, 0));
  EXPECT_FALSE(rasterize_glyph_page(view(font), 0, {glyphs[0], glyphs[1]}, 1, 1));
  EXPECT_TRUE(rasterize_glyph_page(view(font), 0, one, 1, 1));
}

TEST(GlyphPage, AGlyphNoLongerMappedRefusesTheWholePage) {
  const Bytes font = block_font(8, consecutive('A', 8));
  std::vector<DrawableGlyph> glyphs = *enumerate_drawable_glyphs(view(font), 0, 65535);
  glyphs.resize(4);
  // consecutive('A', 8) maps 'A', 'B', 'C', 'D' to glyphs 1 to 4, so the first four entries draw.
  ASSERT_TRUE(rasterize_glyph_page(view(font), 0, glyphs, 8, 1));
  glyphs[2].glyph_id = 5;  // 'C' maps to glyph 3
  // The page checks each cell against the face's map, so a single wrong pair refuses the whole
  // page instead of leaving one cell blank.
  EXPECT_FALSE(rasterize_glyph_page(view(font), 0, glyphs, 8, 1));
  glyphs[2] = {0xD800, 3};
  // 0xD800 is a surrogate, which is not a scalar value, so this pair is refused as well.
  EXPECT_FALSE(rasterize_glyph_page(view(font), 0, glyphs, 8, 1));
}

TEST(GlyphPage, AnOutlineWithoutAreaIsDrawableButRefusesItsPage) {
  std::vector<Bytes> glyphs = block_glyphs(2);
  glyphs.push_back(outline_glyph({{{0, 0}, {500, 500}}}));  // a diagonal closed on itself
  const Bytes font =
      build_sfnt(outline_font_tables(glyphs, {{3, 1, cmap_format4({{'a', 1}, {'/', 2}})}}));
  const auto list = *enumerate_drawable_glyphs(view(font), 0, 65535);
  // '/' (0x2F) sorts before 'a' (0x61), so the diagonal glyph comes first.
  ASSERT_EQ(list, (std::vector<DrawableGlyph>{{'/', 2}, {'a', 1}}));
  EXPECT_FALSE(rasterize_glyph_page(view(font), 0, list, 8, 1));
  // The same face still draws a page that holds only 'a'.
  EXPECT_TRUE(rasterize_glyph_page(view(font), 0, {list[1]}, 8, 1));
}

TEST(RasterPreview, FirstSixteenGlyphsInEightByTwo) {
  const Bytes font = block_font(40, consecutive(0x2190, 40));
  // The third argument is the glyph limit; 40 covers every glyph, and the preview still keeps only
  // the first 16 of the 39 listed glyphs.
  const auto page = raster_preview_page(view(font), 0, 40);
  ASSERT_TRUE(page);
  EXPECT_EQ(page->width, 512u);
  EXPECT_EQ(page->height, 128u);
  ASSERT_EQ(page->cells.size(), 16u);
  EXPECT_EQ(page->cells.front().codepoint, 0x2190u);
  for (std::uint64_t i = 0; i < 16; ++i) EXPECT_TRUE(cell_has_ink(*page, 8, i)) << i;

  // Every outline is empty, so nothing is drawable and no preview is made.
  const Bytes blank = build_sfnt(outline_font_tables({Bytes{}, Bytes{}, Bytes{}},
                                                     {{3, 1, cmap_format4({{'a', 1}, {'b', 2}})}}));
  EXPECT_FALSE(raster_preview_page(view(blank), 0, 3));
}

// A face whose outlines are all empty, with these bitmap tables.
Bytes bitmap_font(int glyph_count, const std::vector<Table>& extra,
                  const std::map<std::uint32_t, std::uint16_t>& map) {
  // All outlines are empty, so any ink these faces show must come from the tables in `extra`.
  std::vector<Bytes> glyphs(glyph_count);
  auto tables = outline_font_tables(glyphs, {{3, 1, cmap_format4(map)}});
  // set_table adds or replaces each bitmap table in the outline tables.
  for (const Table& t : extra) set_table(tables, t.tag, t.data);
  return build_sfnt(tables);
}

Bytes bitmap_font(int glyph_count, const BitmapTables& bitmaps, bool color,
                  const std::map<std::uint32_t, std::uint16_t>& map) {
  // `color` picks the CBLC and CBDT tags or the EBLC and EBDT tags for the same location and data
  // bytes.
  return bitmap_font(
      glyph_count,
      {{color ? "CBLC" : "EBLC", bitmaps.location}, {color ? "CBDT" : "EBDT", bitmaps.data}}, map);
}

struct InkBox {
  // The bounds start reversed, so a cell without ink keeps left > right.
  std::uint64_t left = 64, top = 64, right = 0, bottom = 0;  // inclusive
  std::uint8_t max = 0;
};
// Scans only the first cell (the top-left 64 by 64 pixels) and counts any nonzero alpha as ink.
InkBox ink_box(const GlyphPage& page) {
  InkBox box;
  for (std::uint64_t y = 0; y < 64; ++y)
    for (std::uint64_t x = 0; x < 64; ++x)
      if (const std::uint8_t a = page.alpha_at(x, y)) {
        box.left = std::min(box.left, x);
        box.top = std::min(box.top, y);
        box.right = std::max(box.right, x);
        box.bottom = std::max(box.bottom, y);
        box.max = std::max(box.max, a);
      }
  return box;
}

TEST(EmbeddedBitmaps, ColourAndMaskBitmapsAreFittedAndCentred) {
  BitmapStrike bgra;
  bgra.image_format = 32;
  bgra.images = {big_metrics_image(128, 128, Bytes(128 * 128 * 4, 0xFF))};
  BitmapStrike mask;
  mask.bit_depth = 1;
  mask.image_format = 1;
  // Ten pixels at 1 bit each need 2 bytes per row, and 20 rows need 40 bytes.
  mask.images = {small_metrics_image(10, 20, Bytes(2 * 20, 0xFF))};  // rows of 2 bytes
  BitmapStrike png;
  png.image_format = 17;
  png.images = {png_image_record(30, 15, opaque_png(30, 15))};

  struct Case {
    const char* what;
    Bytes font;
    InkBox expected;
  };
  // Each bitmap is scaled so that its larger side is 56 pixels and is then centred. For 10 by 20
  // the scale is 2.8, giving a 28-pixel width and left = (64 - 28) / 2 = 18, so columns 18 to 45.
  // For 30 by 15 the result is 56 by 28, so rows 18 to 45.
  const Case cases[] = {
      {"BGRA 128 x 128", bitmap_font(2, bitmap_tables({bgra}), true, {{'a', 1}}), {4, 4, 59, 59}},
      {"mask 10 x 20",
       bitmap_font(2, bitmap_tables({mask}, false), false, {{'a', 1}}),
       {18, 4, 45, 59}},
      {"PNG 30 x 15", bitmap_font(2, bitmap_tables({png}), true, {{'a', 1}}), {4, 18, 59, 45}},
  };
  for (const Case& c : cases) {
    const auto page = raster_preview_page(view(c.font), 0, 65535);
    ASSERT_TRUE(page) << c.what;
    const InkBox box = ink_box(*page);
    EXPECT_EQ(box.left, c.expected.left) << c.what;
    EXPECT_EQ(box.top, c.expected.top) << c.what;
    EXPECT_EQ(box.right, c.expected.right) << c.what;
    EXPECT_EQ(box.bottom, c.expected.bottom) << c.what;
    EXPECT_EQ(box.max, 255) << c.what;
  }
}

TEST(EmbeddedBitmaps, SbixPngAndItsDuplicates) {
  // Two strikes of 20 and 96 pixels per em; glyph 3 holds a "jpg " record in one strike and
  // nothing in the other.
  SbixStrike small{20, {{}, {"png ", opaque_png(8, 8)}, {"dupe", {0, 1}}, {"jpg ", {1, 2, 3}}}};
  SbixStrike large{96, {{}, {"png ", opaque_png(16, 32)}, {"dupe", {0, 1}}, {}}};
  const Bytes font =
      bitmap_font(4, {{"sbix", sbix_table({small, large})}}, {{'a', 1}, {'b', 2}, {'c', 3}});
  const auto glyphs = enumerate_drawable_glyphs(view(font), 0, 65535);
  ASSERT_TRUE(glyphs);
  // Glyph 2's "dupe" record is listed next to glyph 1, and glyph 3 is not listed.
  EXPECT_EQ(codepoints(*glyphs), (std::vector<std::uint32_t>{'a', 'b'}));
  const auto page = rasterize_glyph_page(view(font), 0, {(*glyphs)[0]}, 1, 1);
  ASSERT_TRUE(page);
  const InkBox box = ink_box(*page);  // the 96 px strike: 16 x 32 becomes 28 x 56
  EXPECT_EQ(box.left, 18u);
  // 16 by 32 scaled to 28 by 56 and centred leaves (64 - 28) / 2 = 18 on the left, so the right
  // edge is column 45.
  EXPECT_EQ(box.right, 45u);
}

TEST(EmbeddedBitmaps, RefusedBitmaps) {
  const auto page_of = [](const BitmapStrike& strike, bool color) {
    const Bytes font = bitmap_font(2, bitmap_tables({strike}, color), color, {{'a', 1}});
    return raster_preview_page(view(font), 0, 65535).has_value();
  };
  BitmapStrike png;
  // The record claims 30 by 16 while the PNG is 30 by 15.
  png.images = {png_image_record(30, 16, opaque_png(30, 15))};
  EXPECT_FALSE(page_of(png, true)) << "PNG size differs from the metrics";
  png.images = {png_image_record(30, 15, Bytes{0x89, 'P', 'N', 'G', 1, 2, 3})};
  EXPECT_FALSE(page_of(png, true)) << "broken PNG";
  // 30 * 15 * 4 = 1800 zero bytes give an image whose alpha is zero everywhere.
  png.images = {png_image_record(30, 15, encode_png(30, 15, std::vector<std::uint8_t>(1800, 0)))};
  EXPECT_FALSE(page_of(png, true)) << "fully transparent";

  BitmapStrike mask;
  mask.image_format = 1;
  mask.bit_depth = 3;
  mask.images = {small_metrics_image(8, 8, Bytes(24, 0xFF))};
  EXPECT_FALSE(page_of(mask, false)) << "3 bits per pixel";
  mask.bit_depth = 1;
  // 8 by 8 at 1 bit needs one byte per row, so 8 bytes; 7 is short and 8 is accepted.
  mask.images = {small_metrics_image(8, 8, Bytes(7, 0xFF))};
  EXPECT_FALSE(page_of(mask, false)) << "short data";
  mask.images = {small_metrics_image(8, 8, Bytes(8, 0xFF))};
  EXPECT_TRUE(page_of(mask, false));

  BitmapStrike bgra;
  bgra.image_format = 32;
  // 4 by 4 BGRA needs 4 * 4 * 4 = 64 bytes, and 63 are given.
  bgra.images = {big_metrics_image(4, 4, Bytes(63, 0xFF))};
  EXPECT_FALSE(page_of(bgra, true)) << "short BGRA data";
}

// Bytes cut from the end of a table, or a u32 overwritten.
Bytes cut(Bytes table, std::size_t bytes) {
  // `bytes` must not exceed the table's size.
  table.resize(table.size() - bytes);
  return table;
}
Bytes with_u32(Bytes table, std::size_t at, std::uint32_t value) {
  // Writes `value` big-endian over the four bytes from `at`, which must lie inside the table.
  for (int i = 0; i < 4; ++i) table[at + i] = static_cast<std::uint8_t>(value >> (24 - 8 * i));
  return table;
}

// An EBLC with one strike whose index subtable has format 5 (its glyph ids listed, metrics and
// image size with the index) over one 8 x 8 image of image format 5; `listed` glyph ids are
// claimed, of which only glyph 1 is stored.
BitmapTables format5_tables(std::uint32_t listed) {
  ByteWriter location;
  location.u16(2).u16(0).u32(1);
  location.u32(56).u32(26).u32(1).u32(0).zeros(24).u16(1).u16(1).u8(64).u8(64).u8(1).u8(1);
  location.u16(1).u16(1).u32(8);
  // `listed` is written as the glyph count just before the one stored glyph id, and nothing
  // follows that id, so a count above 1 claims ids the table does not hold.
  location.u16(5).u16(5).u32(4).u32(8).u8(8).u8(8).zeros(6).u32(listed).u16(1);
  ByteWriter data;
  // Eight bytes of 0xFF are the 8 by 8 image at one byte per row.
  data.u16(2).u16(0).raw(Bytes(8, 0xFF));
  return {location.take(), data.take()};
}

TEST(EmbeddedBitmaps, TruncatedTablesAndGlyphsAreRefused) {
  BitmapStrike png;
  png.images = {png_image_record(30, 15, opaque_png(30, 15))};
  BitmapStrike mask;
  mask.bit_depth = 1;
  mask.image_format = 1;
  mask.images = {small_metrics_image(8, 8, Bytes(8, 0xFF))};
  const BitmapTables colour = bitmap_tables({png});
  const BitmapTables mono = bitmap_tables({mask}, false);
  const auto cblc = [](const Bytes& location, const Bytes& data) {
    return bitmap_font(2, {{"CBLC", location}, {"CBDT", data}}, {{'a', 1}});
  };
  const auto eblc = [](const Bytes& location, const Bytes& data) {
    return bitmap_font(2, {{"EBLC", location}, {"EBDT", data}}, {{'a', 1}});
  };
  const auto sbix = [](const Bytes& table) {
    return bitmap_font(2, {{"sbix", table}}, {{'a', 1}});
  };
  // Two strikes; the second, at the end of the table, keeps 6 bytes of its glyph offsets.
  const SbixStrike large{64, {{}, {"png ", opaque_png(16, 16)}}};
  const SbixStrike small{20, {{}, {"png ", opaque_png(8, 8)}}};
  const Bytes two_strikes = sbix_table({large, small});
  // The cut below keeps second_strike + 6 bytes: all of the first strike and 6 bytes of the
  // second.
  const std::size_t second_strike = 16 + 16 + 8 + opaque_png(16, 16).size();
  const BitmapTables listed_one = format5_tables(1);
  const BitmapTables listed_two = format5_tables(2);

  struct Case {
    const char* what;
    Bytes sound;
    Bytes damaged;
  };
  const Case cases[] = {
      {"CBDT glyph cut short", cblc(colour.location, colour.data),
       cblc(colour.location, cut(colour.data, 1))},
      {"EBDT glyph cut short", eblc(mono.location, mono.data),
       eblc(mono.location, cut(mono.data, 1))},
      {"sbix glyph cut short", sbix(sbix_table({large})), sbix(cut(sbix_table({large}), 1))},
      {"CBLC claims a strike it does not hold", cblc(colour.location, colour.data),
       cblc(with_u32(colour.location, 4, 2), colour.data)},
      {"EBLC strike claims index records it does not hold", eblc(mono.location, mono.data),
       eblc(with_u32(mono.location, 16, 4), mono.data)},
      {"EBLC index lists glyph ids it does not hold", eblc(listed_one.location, listed_one.data),
       eblc(listed_two.location, listed_two.data)},
      {"sbix strike cut inside its glyph offsets", sbix(two_strikes),
       sbix(cut(two_strikes, two_strikes.size() - second_strike - 6))},
  };
  // Every damaged face must still list without error, but its bitmap glyphs drop out, so the list
  // is empty and the preview is refused.
  for (const Case& c : cases) {
    EXPECT_TRUE(raster_preview_page(view(c.sound), 0, 65535)) << c.what;
    EXPECT_FALSE(raster_preview_page(view(c.damaged), 0, 65535)) << c.what;
    const auto listed = enumerate_drawable_glyphs(view(c.damaged), 0, 65535);
    ASSERT_TRUE(listed) << c.what;
    EXPECT_TRUE(listed->empty()) << c.what;
  }
}

TEST(EmbeddedBitmaps, PngLimits) {
  // The second argument bounds both width and height: 1024 is accepted, and 1025 in either
  // direction is refused.
  EXPECT_TRUE(decode_png_rgba(view(opaque_png(1024, 2)), 1024, kMaxPngAllocation));
  EXPECT_FALSE(decode_png_rgba(view(opaque_png(1025, 2)), 1024, kMaxPngAllocation));
  EXPECT_FALSE(decode_png_rgba(view(opaque_png(2, 1025)), 1024, kMaxPngAllocation));
  // 1024 x 1024 RGBA is 4 MiB: within 8 MiB, not within 4 MiB.
  const Bytes big = opaque_png(1024, 1024);
  EXPECT_TRUE(decode_png_rgba(view(big), 1024, kMaxPngAllocation));
  EXPECT_FALSE(decode_png_rgba(view(big), 1024, 4u << 20));
  // Half of a valid PNG must fail to decode instead of giving a partial image.
  const Bytes truncated(big.begin(), big.begin() + static_cast<std::ptrdiff_t>(big.size() / 2));
  EXPECT_FALSE(decode_png_rgba(view(truncated), 1024, kMaxPngAllocation));
}

TEST(EmbeddedBitmaps, GlyphsSharingOneImageDecodeItOnce) {
  // A 25 KB font whose sbix glyphs were all duplicates of one 1024 x 1024 image kept the
  // character map and the raster preview busy for minutes, decoding the image again for every
  // glyph. Every glyph that shares the image is listed when it has ink, none when it is blank.
  constexpr int kGlyphs = 3000;
  const auto font_sharing = [](const Bytes& png) {
    SbixStrike strike{64, {{}, {"png ", png}}};
    // Record 0 is empty and record 1 holds the PNG, so glyphs 2 to 2999 are duplicates.
    for (int g = 2; g < kGlyphs; ++g) strike.glyphs.push_back({"dupe", {0, 1}});
    return bitmap_font(kGlyphs, {{"sbix", sbix_table({strike})}}, consecutive(0x4E00, kGlyphs));
  };
  const Bytes inked = font_sharing(opaque_png(1024, 1024));
  const auto glyphs = enumerate_drawable_glyphs(view(inked), 0, 65535);
  ASSERT_TRUE(glyphs);
  // Glyph 0 is never listed, so 3000 glyphs give 2999 entries.
  ASSERT_EQ(glyphs->size(), kGlyphs - 1u);
  const std::vector<DrawableGlyph> first(glyphs->begin(), glyphs->begin() + 64);
  const auto page = rasterize_glyph_page(view(inked), 0, first, 8, 8);
  ASSERT_TRUE(page);
  // The 1024-pixel square is scaled to 56 and centred with a 4-pixel margin, so (4, 4) in each
  // cell is opaque and (3, 3) is empty.
  for (std::uint64_t i = 0; i < 64; ++i) {
    const std::uint64_t left = (i % 8) * 64, top = (i / 8) * 64;
    EXPECT_EQ(page->alpha_at(left + 4, top + 4), 255) << "cell " << i;
    EXPECT_EQ(page->alpha_at(left + 3, top + 3), 0) << "cell " << i;
  }

  // The same sharing with a fully transparent image must leave the list empty and refuse the
  // preview.
  const Bytes blank =
      font_sharing(encode_png(1024, 1024, std::vector<std::uint8_t>(1024 * 1024 * 4, 0)));
  ASSERT_TRUE(enumerate_drawable_glyphs(view(blank), 0, 65535));
  EXPECT_TRUE(enumerate_drawable_glyphs(view(blank), 0, 65535)->empty());
  EXPECT_FALSE(raster_preview_page(view(blank), 0, 65535));
}

TEST(EmbeddedBitmaps, RememberedImagesDrawAsTheyDecode) {
  // More distinct images than the drawings kept: each one asked again draws as it did the first
  // time, kept or not.
  BitmapStrike mask;
  mask.bit_depth = 8;
  mask.image_format = 1;
  for (int i = 0; i < 70; ++i)
    mask.images.push_back(
        small_metrics_image(static_cast<std::uint8_t>(1 + i % 9), 3,
                            Bytes(3 * (1 + i % 9), static_cast<std::uint8_t>(i))));
  const Bytes font = bitmap_font(71, bitmap_tables({mask}, false), false, consecutive('a', 71));
  const auto face = open_glyph_face(view(font), 0);
  ASSERT_TRUE(face);
  // FaceBitmaps is built from the face's tables and glyph count; the answers it remembers are
  // compared with bitmap_drawing called directly.
  const FaceBitmaps bitmaps(face->tables, face->num_glyphs);
  // The second round asks for images the first round may have pushed out of what is kept.
  for (int round = 0; round < 2; ++round) {
    for (std::uint32_t g = 1; g <= 70; ++g) {
      const auto bitmap = bitmaps.best_bitmap(g, 64);
      ASSERT_TRUE(bitmap);
      const auto expected = bitmap_drawing(*bitmap);
      EXPECT_EQ(bitmaps.drawable(*bitmap), expected.has_value()) << g;
      const auto drawn = bitmaps.drawing(*bitmap);
      ASSERT_EQ(drawn.has_value(), expected.has_value()) << g;
      if (!expected) continue;
      EXPECT_EQ(drawn->coverage, expected->coverage) << g;
      EXPECT_EQ(drawn->width, expected->width) << g;
      EXPECT_EQ(drawn->height, expected->height) << g;
    }
  }
}

TEST(EmbeddedBitmaps, MaskDepthsWidenMostSignificantBitsFirst) {
  // Two pixels of 2 bits in one packed byte: 0b11 and 0b01, then padding.
  const Bytes two_bits{0b1101'0000};
  const EmbeddedBitmap b{EmbeddedBitmap::Kind::Mask, 2, 1, 2, true, view(two_bits)};
  // Two-bit values widen as v * 255 / 3: 0b11 gives 255 and 0b01 gives 85, taken from the high
  // bits first.
  EXPECT_EQ(*bitmap_coverage(b), (std::vector<std::uint8_t>{255, 85}));
  const Bytes nibbles{0x1F};
  const EmbeddedBitmap n{EmbeddedBitmap::Kind::Mask, 2, 1, 4, false, view(nibbles)};
  // Four-bit values widen as v * 17: the high nibble 1 gives 17 and the low nibble 0xF gives 255.
  EXPECT_EQ(*bitmap_coverage(n), (std::vector<std::uint8_t>{17, 255}));
}

TEST(EmbeddedBitmaps, FittingTakesTheLargestValueUnderEachPixel) {
  // 112 x 1: halved; each new pixel covers two source pixels.
  std::vector<std::uint8_t> row(112, 0);
  row[1] = 200;
  row[110] = 7;
  const BitmapDrawing fitted = fit_coverage(row, 112, 1);
  EXPECT_EQ(fitted.width, 56u);
  EXPECT_EQ(fitted.height, 1u);
  // Output pixel 0 covers source pixels 0 and 1, so it takes 200; pixel 55 covers 110 and 111, so
  // it takes 7; pixel 1 covers 2 and 3, which are both zero.
  EXPECT_EQ(fitted.coverage[0], 200);
  EXPECT_EQ(fitted.coverage[55], 7);
  EXPECT_EQ(fitted.coverage[1], 0);
}

TEST(DrawableGlyphs, OverlappingGroupsAreWalkedOnceInBoundedTime) {
  // 2,000 format 13 groups that each claim every code point for glyph 1, and as many format 12
  // groups over the whole range: the walk visits each code point once.
  std::vector<CmapGroup> same, counting;
  for (int i = 0; i < 2000; ++i) {
    same.push_back({0, 0x10FFFF, 1});
    counting.push_back({0, 0x10FFFF, 1});
  }
  const Bytes f13 =
      build_sfnt(outline_font_tables(block_glyphs(3), {{3, 10, cmap_format13(same)}}));
  const auto all = enumerate_drawable_glyphs(view(f13), 0, 65535);
  ASSERT_TRUE(all);
  // 0x110000 code points less the 0x800 surrogates; strictly increasing code points show that each
  // one is visited once despite 2000 overlapping groups.
  EXPECT_EQ(all->size(), 0x110000u - 0x800u);  // every scalar value once
  for (std::size_t i = 1; i < all->size(); ++i)
    ASSERT_LT((*all)[i - 1].codepoint, (*all)[i].codepoint);

  const Bytes f12 =
      build_sfnt(outline_font_tables(block_glyphs(3), {{3, 10, cmap_format12(counting)}}));
  const auto first = enumerate_drawable_glyphs(view(f12), 0, 65535);
  ASSERT_TRUE(first);
  // Each format 12 group maps code point c to glyph 1 + c, and only glyphs 1 and 2 exist in
  // block_glyphs(3), so just code points 0 and 1 are kept.
  EXPECT_EQ(*first, (std::vector<DrawableGlyph>{{0, 1}, {1, 2}}));
  const auto preview = raster_preview_page(view(f12), 0, 65535);
  ASSERT_TRUE(preview);
  EXPECT_EQ(preview->cells.size(), 2u);
}

TEST(FaceMapsChar, UsesTheFacesOwnCharacterMap) {
  const Bytes font = block_font(4, {{'A', 1}, {'B', 0}});
  EXPECT_TRUE(face_maps_char(view(font), 0, 'A'));
  // 'B' maps to glyph 0, which does not count as mapped.
  EXPECT_FALSE(face_maps_char(view(font), 0, 'B'));
  EXPECT_FALSE(face_maps_char(view(font), 0, 'Z'));
  // A face index past the file answers false.
  EXPECT_FALSE(face_maps_char(view(font), 3, 'A'));
  const Bytes symbol =
      build_sfnt(outline_font_tables(block_glyphs(3), {{3, 0, cmap_format4({{0xF041, 1}})}}));
  // 'A' is 0x41, and 0xF000 + 0x41 = 0xF041 is in the symbol map.
  EXPECT_TRUE(face_maps_char(view(symbol), 0, 'A'));  // a symbol map also answers U+F000 + c
}

TEST(GlyphPagesOfFile, DrawsEveryFaceTheReaderAccepts) {
  const Bytes font = block_font(100, consecutive('!', 100));
  // Lowering the second argument from 100 to 1 drops the count from 2 to 1, and bytes that do not
  // form a font give 0.
  EXPECT_EQ(draw_glyph_pages_of_file(view(font), 100), 2u);
  EXPECT_EQ(draw_glyph_pages_of_file(view(font), 1), 1u);
  const Bytes junk{1, 2, 3, 4};
  EXPECT_EQ(draw_glyph_pages_of_file(view(junk), 100), 0u);
}

}  // namespace
}  // namespace tolvane
