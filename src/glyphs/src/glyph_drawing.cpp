/*
 * Turns a glyph into something the page rasterizer can place in one cell: an outline path recorded
 * through GlyphPen from FaceOutlines, or, failing that, an embedded bitmap reduced to 8-bit
 * coverage and scaled to the ink box. prepare_glyph_drawing tries the outline first and the bitmap
 * second. glyph_drawable answers the same question with bitmaps.drawable instead of
 * bitmaps.drawing, and is_glyph_drawable caches that answer per glyph in a memo. open_glyph_face
 * gathers what both need: the table directory, the glyph count from maxp and the cmap subtable
 * picked by choose_glyph_subtable.
 */
#include "glyphs/glyph_drawing.h"

#include <algorithm>
#include <cmath>

#include "fontindex/face_builder.h"
#include "fontindex/font_file.h"

namespace tolvane {
namespace {

// Rounds half away from zero, as the fitting rule asks, and clamps to 1..56.
std::uint32_t fitted_side(double s, std::uint32_t side) {
  // A NaN product fails the test below and also yields 1. Worked case: a 100 by 50 source with s =
  // kInkBox / 100 keeps its width at kInkBox and its height at half of that.
  const double r = std::round(s * side);
  if (!(r >= 1)) return 1;
  return static_cast<std::uint32_t>(std::min<double>(r, kInkBox));
}

std::optional<std::vector<std::uint8_t>> mask_coverage(const EmbeddedBitmap& b) {
  const std::uint64_t bpp = b.bits_per_pixel;
  // Only these depths divide a byte evenly, which the bit arithmetic below relies on.
  if (bpp != 1 && bpp != 2 && bpp != 4 && bpp != 8) return std::nullopt;
  const std::uint64_t w = b.width, h = b.height;
  const std::uint64_t row_bytes = (w * bpp + 7) / 8;
  // Packed rows run on without padding; otherwise each row starts on a fresh byte. For 5 rows of 3
  // pixels at 1 bpp that is 2 bytes packed against 5 padded.
  const std::uint64_t needed = b.packed ? (w * h * bpp + 7) / 8 : row_bytes * h;
  if (b.data.size() < needed) return std::nullopt;
  // Stretches the largest stored value to 255: 1 × 255, 3 × 85, 15 × 17, 255 × 1.
  const std::uint32_t scale = bpp == 1 ? 255 : bpp == 2 ? 85 : bpp == 4 ? 17 : 1;
  const std::uint32_t mask = (1u << bpp) - 1;
  std::vector<std::uint8_t> out(w * h);
  for (std::uint64_t y = 0; y < h; ++y) {
    for (std::uint64_t x = 0; x < w; ++x) {
      // Values are stored most significant bits first.
      const std::uint64_t bit = b.packed ? (y * w + x) * bpp : y * row_bytes * 8 + x * bpp;
      const std::uint32_t byte = b.data[bit / 8];
      // For bpp 2 and bit % 8 == 4 the shift is 8 - 2 - 4 = 2, which selects the third pixel of
      // the byte.
      const std::uint32_t value = (byte >> (8 - bpp - bit % 8)) & mask;
      out[y * w + x] = static_cast<std::uint8_t>(value * scale);
    }
  }
  return out;
}

}  // namespace

std::optional<std::vector<std::uint8_t>> bitmap_coverage(const EmbeddedBitmap& b) {
  const std::uint64_t pixels = std::uint64_t{b.width} * b.height;
  switch (b.kind) {
    case EmbeddedBitmap::Kind::Bgra: {
      // Only the fourth byte of each pixel, its alpha, becomes coverage.
      if (b.data.size() < pixels * 4) return std::nullopt;
      std::vector<std::uint8_t> out(pixels);
      for (std::uint64_t i = 0; i < pixels; ++i) out[i] = b.data[4 * i + 3];
      return out;
    }
    case EmbeddedBitmap::Kind::Png: {
      if (b.data.size() > kMaxPngDataBytes) return std::nullopt;
      const auto image = decode_png_rgba(b.data, kMaxBitmapSide, kMaxPngAllocation);
      // fit_coverage indexes the coverage with the declared width and height, so the decoded image
      // must have exactly those sides.
      if (!image || image->width != b.width || image->height != b.height) return std::nullopt;
      std::vector<std::uint8_t> out(pixels);
      for (std::uint64_t i = 0; i < pixels; ++i) out[i] = image->pixels[4 * i + 3];
      return out;
    }
    case EmbeddedBitmap::Kind::Mask: return mask_coverage(b);
  }
  return std::nullopt;
}

// Each output pixel takes the maximum over every source pixel its rectangle touches, so thin
// strokes survive shrinking. Callers must pass nonzero sides and at least width * height coverage
// values.
BitmapDrawing fit_coverage(const std::vector<std::uint8_t>& coverage, std::uint32_t width,
                           std::uint32_t height) {
  const double s =
      std::min(static_cast<double>(kInkBox) / width, static_cast<double>(kInkBox) / height);
  BitmapDrawing out;
  out.width = fitted_side(s, width);
  out.height = fitted_side(s, height);
  out.coverage.assign(std::size_t{out.width} * out.height, 0);
  const std::uint64_t w = width, h = height, nw = out.width, nh = out.height;
  for (std::uint64_t y = 0; y < nh; ++y) {
    // Source rows from floor(y * h / nh) to ceil((y + 1) * h / nh), within the source.
    const std::uint64_t y0 = std::min(y * h / nh, h);
    // Worked case: w = 3 shrunk to nw = 2 gives columns [0, 2) and [1, 3), overlapping at column
    // 1. Growing w = 2 to nw = 4 gives [0, 1), [0, 1), [1, 2), [1, 2), so every output reads at
    // least one source pixel.
    const std::uint64_t y1 = std::min(((y + 1) * h + nh - 1) / nh, h);
    for (std::uint64_t x = 0; x < nw; ++x) {
      const std::uint64_t x0 = std::min(x * w / nw, w);
      const std::uint64_t x1 = std::min(((x + 1) * w + nw - 1) / nw, w);
      std::uint8_t best = 0;
      for (std::uint64_t sy = y0; sy < y1; ++sy)
        for (std::uint64_t sx = x0; sx < x1; ++sx) best = std::max(best, coverage[sy * w + sx]);
      out.coverage[y * nw + x] = best;
    }
  }
  return out;
}

std::optional<BitmapDrawing> bitmap_drawing(const EmbeddedBitmap& bitmap) {
  if (bitmap.width == 0 || bitmap.height == 0 || bitmap.width > kMaxBitmapSide ||
      bitmap.height > kMaxBitmapSide)
    return std::nullopt;
  const auto coverage = bitmap_coverage(bitmap);
  // All-zero coverage would only ever paint an empty cell, so it counts as not drawable.
  if (!coverage || std::all_of(coverage->begin(), coverage->end(), [](auto a) { return a == 0; }))
    return std::nullopt;
  return fit_coverage(*coverage, bitmap.width, bitmap.height);
}

namespace {

std::optional<OutlineDrawing> outline_drawing(const FaceOutlines& outlines, std::uint32_t glyph) {
  GlyphPen pen;
  if (!outlines.draw(glyph, pen) || pen.failed()) return std::nullopt;
  const auto& path = pen.path();
  const auto box = path_bounds(path);
  const bool drawn = std::any_of(path.begin(), path.end(), [](const PathElement& e) {
    return e.kind != PathElement::Kind::MoveTo && e.kind != PathElement::Kind::Close;
  });
  // A path holding only moves and closes draws nothing even when it has a bounding box.
  if (!box || !drawn) return std::nullopt;
  const double w = box->x1 - box->x0;
  const double h = box->y1 - box->y0;
  // fill_outline_cell divides by these extents, so zero, negative, infinite or NaN sizes are
  // refused here.
  if (!std::isfinite(w) || !std::isfinite(h) || !(w > 0) || !(h > 0)) return std::nullopt;
  return OutlineDrawing{path, *box};
}

// prepare_glyph_drawing(...).has_value(), without drawing a bitmap whose image is known.
bool glyph_drawable(const FaceOutlines& outlines, const FaceBitmaps& bitmaps, std::uint32_t glyph) {
  // Glyph 0 is never drawn, matching prepare_glyph_drawing.
  if (glyph == 0) return false;
  if (outline_drawing(outlines, glyph)) return true;
  const auto bitmap = bitmaps.best_bitmap(glyph, kDrawPixelsPerEm);
  return bitmap && bitmaps.drawable(*bitmap);
}

}  // namespace

std::optional<GlyphDrawing> prepare_glyph_drawing(const FaceOutlines& outlines,
                                                  const FaceBitmaps& bitmaps, std::uint32_t glyph) {
  if (glyph == 0) return std::nullopt;
  if (auto outline = outline_drawing(outlines, glyph)) return std::move(*outline);
  const auto bitmap = bitmaps.best_bitmap(glyph, kDrawPixelsPerEm);
  if (!bitmap) return std::nullopt;
  if (auto drawing = bitmaps.drawing(*bitmap)) return std::move(*drawing);
  return std::nullopt;
}

bool is_glyph_drawable(DrawabilityMemo& memo, const FaceOutlines& outlines,
                       const FaceBitmaps& bitmaps, std::uint32_t glyph) {
  if (glyph >= memo.size()) return false;
  // 2 marks an entry not yet asked; after one check it becomes 1 (drawable) or 0 (not drawable)
  // and is never recomputed.
  if (memo[glyph] == 2) memo[glyph] = glyph_drawable(outlines, bitmaps, glyph) ? 1 : 0;
  return memo[glyph] == 1;
}

std::optional<CharacterMap> choose_glyph_subtable(ByteView cmap) {
  const auto records = read_cmap_encoding_records(cmap);
  if (!records) return std::nullopt;
  // Pairs are tried in this order, and for each pair the records are scanned in file order. A
  // preferred pair listed late in the table therefore beats a less preferred one listed early. A
  // match only counts if its subtable opens and has one of the formats below.
  static constexpr std::pair<std::uint16_t, std::uint16_t> kPreference[] = {
      {3, 0}, {3, 10}, {0, 6}, {0, 4}, {3, 1}, {0, 3}, {0, 2}, {0, 1}, {0, 0}};
  for (const auto& [platform, encoding] : kPreference) {
    for (const CmapEncodingRecord& r : *records) {
      if (r.platform_id != platform || r.encoding_id != encoding) continue;
      const auto map = open_cmap_subtable(cmap, r);
      if (!map) continue;
      switch (map->format) {
        case 0:
        case 4:
        case 6:
        case 10:
        case 12:
        case 13: return map;  // open_cmap_subtable saw the fixed header in the table
        default: break;
      }
    }
  }
  // Any subtable whose format can be read; formats the walk does not know simply yield nothing.
  for (const CmapEncodingRecord& r : *records) {
    // When no preferred subtable fits, the first record with a nonzero offset and at least a
    // two-byte format field is used, whatever its format.
    if (r.offset == 0) continue;
    const auto bytes = slice_from(cmap, r.offset);
    if (!bytes || bytes->size() < 2) continue;
    const std::uint16_t format = read_u16_at(*bytes, 0).value_or(0);
    // The last field is set only for platform 3, encoding 0.
    return CharacterMap{*bytes, format, r.platform_id, r.encoding_id,
                        r.platform_id == 3 && r.encoding_id == 0};
  }
  return std::nullopt;
}

std::optional<GlyphFace> open_glyph_face(ByteView font, std::uint32_t face_index) {
  auto directory = read_face_directory(font, face_index);
  if (!directory) return std::nullopt;
  GlyphFace face;
  face.tables = std::move(directory->tables);
  const auto maxp = face.tables.find("maxp");
  if (!maxp || maxp->size() < 6) return std::nullopt;
  // The glyph count is the 16-bit value at byte 4 of maxp, hence the six-byte minimum above.
  face.num_glyphs = read_u16_at(*maxp, 4).value_or(0);
  const auto cmap = face.tables.find("cmap");
  if (!cmap || cmap->size() < 4) return std::nullopt;
  auto subtable = choose_glyph_subtable(*cmap);
  if (!subtable) return std::nullopt;
  face.subtable = *subtable;
  return face;
}

}  // namespace tolvane
