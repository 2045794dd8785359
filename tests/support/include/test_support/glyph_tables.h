#pragma once

// Glyph data with real ink, for tests that draw glyphs: TrueType outlines with points, whole
// faces built around them, and embedded bitmap strikes (CBLC/CBDT, EBLC/EBDT and sbix).

#include <cstdint>
#include <string>
#include <vector>

#include "test_support/sfnt_builder.h"

namespace tolvane::testing {

struct GlyphPoint {
  std::int16_t x = 0;
  std::int16_t y = 0;
  bool on_curve = true;
};
using Contour = std::vector<GlyphPoint>;

// A simple TrueType glyph holding these contours (flags and coordinates stored as words).
Bytes outline_glyph(const std::vector<Contour>& contours);

// A closed rectangle, counter-clockwise in font units (y up).
Contour rectangle(std::int16_t x0, std::int16_t y0, std::int16_t x1, std::int16_t y1);

// A face the face builder accepts whose glyf holds `glyphs` (glyph 0 first; an empty Bytes is an
// empty glyph) and whose cmap holds the given encoding records. 1000 units per em.
std::vector<Table> outline_font_tables(const std::vector<Bytes>& glyphs,
                                       const std::vector<CmapEncoding>& cmap,
                                       const std::string& family = "Glyph Test");

// One glyph's record in CBDT/EBDT: its metrics and data as stored.
Bytes small_metrics_image(std::uint8_t width, std::uint8_t height, const Bytes& data);
Bytes big_metrics_image(std::uint8_t width, std::uint8_t height, const Bytes& data);
// Image format 17 (small metrics, then the PNG data with its length).
Bytes png_image_record(std::uint8_t width, std::uint8_t height, const Bytes& png);

struct BitmapStrike {
  std::uint8_t ppem = 64;
  std::uint8_t bit_depth = 32;
  std::uint16_t image_format = 17;
  std::uint16_t first_glyph = 1;
  std::vector<Bytes> images;  // glyphs first_glyph, first_glyph + 1, ...; empty: no image
};

struct BitmapTables {
  Bytes location;  // CBLC or EBLC
  Bytes data;      // CBDT or EBDT
};
// One BitmapSize record per strike, each with one index subtable of format 1.
BitmapTables bitmap_tables(const std::vector<BitmapStrike>& strikes, bool color = true);

struct SbixGlyph {
  std::string graphic_type = "png ";  // four characters
  Bytes data;                         // empty: the glyph has no record
};
struct SbixStrike {
  std::uint16_t ppem = 64;
  std::vector<SbixGlyph> glyphs;  // one per glyph id of the face, from 0
};
Bytes sbix_table(const std::vector<SbixStrike>& strikes);

}  // namespace tolvane::testing
