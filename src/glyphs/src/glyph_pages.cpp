/*
 * Builds pages of glyph pictures for one font face. enumerate_drawable_glyphs walks the face's
 * chosen cmap subtable and keeps the code point and glyph pairs whose glyph can be drawn, in the
 * order the walk yields them. rasterize_glyph_page checks each pair against the same subtable
 * again, prepares its drawing and paints it into a grid of cells filled row by row.
 * raster_preview_page and draw_glyph_pages_of_file chain the two; the latter keeps no pages and
 * only counts those that succeed.
 */
#include "glyphs/glyph_pages.h"

#include <algorithm>

#include "base/utf8.h"
#include "fontindex/font_file.h"
#include "glyphs/glyph_drawing.h"

namespace tolvane {

std::optional<std::vector<DrawableGlyph>> enumerate_drawable_glyphs(ByteView font,
                                                                    std::uint32_t face_index,
                                                                    std::uint32_t glyph_limit,
                                                                    std::uint64_t max_entries) {
  const auto face = open_glyph_face(font, face_index);
  if (!face) return std::nullopt;
  // Glyph ids at or beyond cap are skipped even when the cmap names them, so the memo below needs
  // only cap entries.
  const std::uint32_t cap = std::min(face->num_glyphs, glyph_limit);

  std::vector<DrawableGlyph> out;
  // A zero limit yields an empty list, not a failure.
  if (max_entries == 0) return out;
  DrawabilityMemo memo(cap, 2);
  const FaceOutlines outlines(font, face_index);
  const FaceBitmaps bitmaps(face->tables, face->num_glyphs);
  // The reader's walk visits each code point at most once, in ascending order, whatever the
  // subtable's groups claim: at most 0x110000 pairs, and each glyph is prepared at most once.
  CmapWalk walk(face->subtable);
  while (const auto pair = walk.next()) {
    const char32_t c = pair->code_point;
    const std::uint32_t g = pair->glyph_id;
    // Glyph 0 and code points that are not Unicode scalar values are never listed.
    if (g == 0 || g >= cap || !is_scalar_value(c)) continue;
    if (!is_glyph_drawable(memo, outlines, bitmaps, g)) continue;
    out.push_back({static_cast<std::uint32_t>(c), g});
    if (out.size() >= max_entries) break;
  }
  return out;
}

std::optional<GlyphPage> rasterize_glyph_page(ByteView font, std::uint32_t face_index,
                                              const std::vector<DrawableGlyph>& glyphs,
                                              std::uint64_t columns, std::uint64_t rows) {
  // Both sides are bounded before they are multiplied, and a list longer than the grid is refused
  // rather than cut.
  if (columns < 1 || columns > kMaxPageColumns || rows < 1 || rows > kMaxPageRows ||
      glyphs.empty() || glyphs.size() > columns * rows)
    return std::nullopt;
  const auto face = open_glyph_face(font, face_index);
  if (!face) return std::nullopt;

  GlyphPage page;
  page.width = columns * kGlyphCellSize;
  page.height = rows * kGlyphCellSize;
  page.pixels.assign(page.width * page.height, 0);
  const FaceOutlines outlines(font, face_index);
  const FaceBitmaps bitmaps(face->tables, face->num_glyphs);
  std::array<std::uint8_t, 64 * 64> cell{};

  for (std::size_t i = 0; i < glyphs.size(); ++i) {
    const DrawableGlyph& glyph = glyphs[i];
    // One bad entry fails the whole page. Because each pair is looked up again in this face's
    // subtable, a list made from another face or subtable is refused.
    if (glyph.glyph_id == 0 || glyph.glyph_id >= face->num_glyphs ||
        !is_scalar_value(glyph.codepoint) ||
        cmap_subtable_glyph(face->subtable, glyph.codepoint) != glyph.glyph_id)
      return std::nullopt;
    const auto drawing = prepare_glyph_drawing(outlines, bitmaps, glyph.glyph_id);
    if (!drawing) return std::nullopt;
    const std::uint64_t left = (i % columns) * kGlyphCellSize;
    const std::uint64_t top = (i / columns) * kGlyphCellSize;
    const auto put = [&](std::uint64_t x, std::uint64_t y, std::uint8_t a) {
      // Multiplying by 0x01010101 copies the coverage byte into all four bytes of the pixel, so
      // 0x80 becomes 0x80808080.
      page.pixels[(top + y) * page.width + left + x] = std::uint32_t{a} * 0x01010101u;
    };

    if (const auto* outline = std::get_if<OutlineDrawing>(&*drawing)) {
      if (!fill_outline_cell(*outline, cell)) return std::nullopt;
      // An outline that covers no pixel at all (a closed line, say) would leave a blank cell.
      if (std::all_of(cell.begin(), cell.end(), [](std::uint8_t a) { return a == 0; }))
        return std::nullopt;
      for (std::uint64_t y = 0; y < 64; ++y)
        for (std::uint64_t x = 0; x < 64; ++x) put(x, y, cell[y * 64 + x]);
    } else {
      const auto& bitmap = std::get<BitmapDrawing>(*drawing);
      // Centres the bitmap in its cell; a width of 40 gives a left margin of 12, and an odd
      // difference rounds the margin down.
      const std::uint64_t x0 = (64 - bitmap.width) / 2;
      const std::uint64_t y0 = (64 - bitmap.height) / 2;
      for (std::uint64_t y = 0; y < bitmap.height; ++y)
        for (std::uint64_t x = 0; x < bitmap.width; ++x)
          put(x0 + x, y0 + y, bitmap.coverage[y * bitmap.width + x]);
    }
  }
  // Cells past the last glyph stay all zero.
  page.cells = glyphs;
  return page;
}

std::optional<GlyphPage> raster_preview_page(ByteView font, std::uint32_t face_index,
                                             std::uint32_t glyph_limit) {
  const auto glyphs =
      enumerate_drawable_glyphs(font, face_index, glyph_limit, kRasterPreviewGlyphs);
  if (!glyphs || glyphs->empty()) return std::nullopt;
  // An 8 by 2 grid holds at most 16 cells; a longer list would make rasterize_glyph_page fail.
  return rasterize_glyph_page(font, face_index, *glyphs, 8, 2);
}

bool face_maps_char(ByteView font, std::uint32_t face_index, char32_t c) {
  const auto face = open_glyph_face(font, face_index);
  if (!face) return false;
  const auto cmap = face->tables.find("cmap");
  // This looks up the character with the subtable chosen by select_face_cmap, not the one
  // open_glyph_face picked, yet the face must still open. A missing entry or glyph 0 both mean
  // false.
  const auto map = cmap ? select_face_cmap(*cmap) : std::nullopt;
  return map && cmap_lookup(*map, c).value_or(0) != 0;
}

std::size_t draw_glyph_pages_of_file(ByteView font, std::size_t max_pages) {
  const auto records = parse_faces(font, {}, default_limits());
  if (!records) return 0;
  std::size_t pages = 0;
  for (const FaceRecord& record : *records) {
    const auto glyphs = enumerate_drawable_glyphs(font, record.id.index, record.glyph_count);
    if (!glyphs) continue;
    constexpr std::size_t kPage = kMaxPageColumns * kMaxPageRows;
    // Each face is cut into chunks of one full page, the last possibly shorter. A failed page is
    // not counted and the next chunk is still tried; the loop stops once max_pages pages have
    // succeeded.
    for (std::size_t at = 0; at < glyphs->size() && pages < max_pages; at += kPage) {
      const std::vector<DrawableGlyph> cells(
          glyphs->begin() + at, glyphs->begin() + std::min(glyphs->size(), at + kPage));
      if (rasterize_glyph_page(font, record.id.index, cells, kMaxPageColumns, kMaxPageRows))
        ++pages;
    }
  }
  return pages;
}

}  // namespace tolvane
