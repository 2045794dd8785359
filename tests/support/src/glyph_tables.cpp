/*
 * Builds byte images of glyph outlines, bitmap tables and sbix strikes for test fonts, all through
 * ByteWriter, which appends big-endian fields in call order. outline_glyph encodes contours as a
 * simple glyph record, and outline_font_tables puts such records into a minimal font with 32-bit
 * loca offsets. The three image helpers put per-glyph metrics in front of bitmap data.
 * bitmap_tables packs those images into a location table and a data table whose offsets must
 * agree, and sbix_table lays out strikes of per-glyph graphic records.
 */
#include "test_support/glyph_tables.h"

#include <algorithm>

namespace tolvane::testing {

// The bounding box starts at the first point seen, so an empty contour list leaves all four bounds
// at zero.
Bytes outline_glyph(const std::vector<Contour>& contours) {
  std::int16_t x_min = 0, y_min = 0, x_max = 0, y_max = 0;
  bool first = true;
  for (const Contour& c : contours)
    for (const GlyphPoint& p : c) {
      x_min = first ? p.x : std::min(x_min, p.x);
      y_min = first ? p.y : std::min(y_min, p.y);
      x_max = first ? p.x : std::max(x_max, p.x);
      y_max = first ? p.y : std::max(y_max, p.y);
      first = false;
    }
  ByteWriter w;
  w.i16(static_cast<std::int16_t>(contours.size())).i16(x_min).i16(y_min).i16(x_max).i16(y_max);
  std::uint16_t end = 0;
  for (const Contour& c : contours) {
    // End points are cumulative last indices: contours of 4 and 3 points give 3 and 6. An empty
    // first contour wraps end - 1 to 0xFFFF.
    end = static_cast<std::uint16_t>(end + c.size());
    w.u16(static_cast<std::uint16_t>(end - 1));
  }
  w.u16(0);  // no instructions
  // Flags: on-curve bit only, so both coordinates are signed 16-bit deltas.
  for (const Contour& c : contours)
    for (const GlyphPoint& p : c) w.u8(p.on_curve ? 0x01 : 0x00);
  // X values are deltas from the previous point across all contours, starting at 0: x of 10, 30,
  // 25 is written as 10, 20, -5. Each difference is truncated to 16 bits.
  std::int16_t last = 0;
  for (const Contour& c : contours)
    for (const GlyphPoint& p : c) {
      w.i16(static_cast<std::int16_t>(p.x - last));
      last = p.x;
    }
  // The reset makes the y deltas start from 0 as well, independent of the x pass.
  last = 0;
  for (const Contour& c : contours)
    for (const GlyphPoint& p : c) {
      w.i16(static_cast<std::int16_t>(p.y - last));
      last = p.y;
    }
  return w.take();
}

Contour rectangle(std::int16_t x0, std::int16_t y0, std::int16_t x1, std::int16_t y1) {
  return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
}

std::vector<Table> outline_font_tables(const std::vector<Bytes>& glyphs,
                                       const std::vector<CmapEncoding>& cmap,
                                       const std::string& family) {
  MinimalFont f;
  f.family = family;
  f.num_glyphs = static_cast<std::uint16_t>(glyphs.size());
  std::vector<Table> tables = minimal_font_tables(f);
  set_table(tables, "cmap", cmap_table(cmap));
  // The long-offset loca needs head's index_to_loc_format set to 1 to match. The set_table calls
  // replace the short loca and the empty glyf that minimal_font_tables made.
  GlyphData data = glyph_data(glyphs, true);
  HeadOptions head;
  head.index_to_loc_format = 1;
  set_table(tables, "head", head_table(head));
  set_table(tables, "loca", std::move(data.loca));
  set_table(tables, "glyf", std::move(data.glyf));
  return tables;
}

// The five bytes follow small glyph metrics order: height, width, bearingX 0, bearingY equal to
// height, advance equal to width.
Bytes small_metrics_image(std::uint8_t width, std::uint8_t height, const Bytes& data) {
  ByteWriter w;
  w.u8(height).u8(width).u8(0).u8(height).u8(width).raw(data);
  return w.take();
}

// Big metrics add the vertical triple after the horizontal one: vertBearingX 0, vertBearingY 0,
// vertAdvance equal to height.
Bytes big_metrics_image(std::uint8_t width, std::uint8_t height, const Bytes& data) {
  ByteWriter w;
  w.u8(height).u8(width).u8(0).u8(height).u8(width).u8(0).u8(0).u8(height).raw(data);
  return w.take();
}

Bytes png_image_record(std::uint8_t width, std::uint8_t height, const Bytes& png) {
  ByteWriter w;
  w.u8(height).u8(width).u8(0).u8(height).u8(width);
  // A 32-bit byte count sits between the small metrics and the PNG bytes, so a reader can find
  // where the image ends.
  w.u32(static_cast<std::uint32_t>(png.size())).raw(png);
  return w.take();
}

BitmapTables bitmap_tables(const std::vector<BitmapStrike>& strikes, bool color) {
  ByteWriter location, data;
  // Both tables begin with major version 3 when color is set and 2 otherwise, then minor 0. The
  // location table also stores the strike count.
  location.u16(color ? 3 : 2).u16(0).u32(static_cast<std::uint32_t>(strikes.size()));
  data.u16(color ? 3 : 2).u16(0);
  // The index subtable arrays follow the BitmapSize records.
  std::size_t array_at = 8 + 48 * strikes.size();
  std::vector<Bytes> arrays;
  for (const BitmapStrike& s : strikes) {
    // An empty image list makes last equal first_glyph - 1.
    const auto last = static_cast<std::uint16_t>(s.first_glyph + s.images.size() - 1);
    ByteWriter array;
    array.u16(s.first_glyph).u16(last).u32(8);  // the subtable right after its one record
    // The index subtable header gives format 1, the image format, and the current size of data as
    // the base that the image offsets are relative to.
    array.u16(1).u16(s.image_format).u32(static_cast<std::uint32_t>(data.size()));
    std::uint32_t offset = 0;
    for (const Bytes& image : s.images) {
      array.u32(offset);
      data.raw(image);
      offset += static_cast<std::uint32_t>(image.size());
    }
    // One closing offset follows the per-image offsets, so each image's length is the next offset
    // minus its own.
    array.u32(offset);
    // The fields after the 24 zero bytes are the glyph range, ppemX and ppemY (both s.ppem), bit
    // depth, and flags 1.
    location.u32(static_cast<std::uint32_t>(array_at))
        .u32(static_cast<std::uint32_t>(array.size()))
        .u32(1)
        .u32(0)
        .zeros(24)  // line metrics
        .u16(s.first_glyph)
        .u16(last)
        .u8(s.ppem)
        .u8(s.ppem)
        .u8(s.bit_depth)
        .u8(1);
    array_at += array.size();
    arrays.push_back(array.take());
  }
  // The arrays are written only after all records, which is where array_at assumed they begin.
  for (const Bytes& a : arrays) location.raw(a);
  return {location.take(), data.take()};
}

Bytes sbix_table(const std::vector<SbixStrike>& strikes) {
  ByteWriter w;
  w.u16(1).u16(1).u32(static_cast<std::uint32_t>(strikes.size()));
  std::vector<Bytes> bodies;
  // The strike offsets are measured from the table start; the first strike follows the 8-byte
  // header and one 4-byte offset per strike.
  std::size_t at = 8 + 4 * strikes.size();
  for (const SbixStrike& s : strikes) {
    ByteWriter strike;
    strike.u16(s.ppem).u16(72);
    // Glyph offsets are relative to the strike: 4 bytes of ppem and ppi, then glyphs + 1 offsets.
    // With 2 glyphs, the first record is at 16.
    std::uint32_t offset = static_cast<std::uint32_t>(4 + 4 * (s.glyphs.size() + 1));
    ByteWriter records;
    for (const SbixGlyph& g : s.glyphs) {
      strike.u32(offset);
      // An empty glyph gets the same offset as the next one, so its length works out to zero.
      if (g.data.empty()) continue;
      records.i16(0).i16(0).tag(g.graphic_type).raw(g.data);
      // The offset is recomputed from the records written so far, so the next glyph points past
      // this record.
      offset = static_cast<std::uint32_t>(4 + 4 * (s.glyphs.size() + 1) + records.size());
    }
    // The closing offset marks the end of the last record.
    strike.u32(offset).raw(records.bytes());
    w.u32(static_cast<std::uint32_t>(at));
    at += strike.size();
    bodies.push_back(strike.take());
  }
  for (const Bytes& b : bodies) w.raw(b);
  return w.take();
}

}  // namespace tolvane::testing
