#pragma once

// Which characters of a face lead to a glyph that can be drawn, and those glyphs drawn as
// small anti-aliased images: every glyph fills its own 64 x 64 cell (its ink scaled to 56 px
// and centred), white on transparent, so the interface can tint a page.
//
// Every function here is pure: it takes the bytes of a font file the font reader accepted and a
// face index, keeps nothing between calls and may run on any thread.

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

#include "fontindex/readers.h"

namespace tolvane {

// One mapped code point whose glyph can be drawn.
struct DrawableGlyph {
  std::uint32_t codepoint = 0;  // a Unicode scalar value
  std::uint32_t glyph_id = 0;   // never 0

  bool operator==(const DrawableGlyph&) const = default;
};

inline constexpr std::uint64_t kGlyphCellSize = 64;
inline constexpr std::uint64_t kMaxPageColumns = 8;
inline constexpr std::uint64_t kMaxPageRows = 8;
inline constexpr std::uint64_t kUnlimitedEntries = std::numeric_limits<std::uint64_t>::max();

// A raster page of columns x rows cells of 64 x 64 pixels. Cell i lies at column i % columns,
// row i / columns. Each pixel holds the bytes R, G, B, A in that order in memory, alpha
// premultiplied; a drawn pixel of coverage a has all four bytes equal to a, a cell without a
// glyph stays 0.
struct GlyphPage {
  std::vector<std::uint32_t> pixels;  // width * height, rows top to bottom
  std::uint64_t width = 0;            // columns * 64
  std::uint64_t height = 0;           // rows * 64
  std::vector<DrawableGlyph> cells;   // the glyphs drawn, in cell order

  std::uint8_t alpha_at(std::uint64_t x, std::uint64_t y) const {
    return static_cast<std::uint8_t>(pixels[y * width + x] >> 24);
  }
};

// The mapped drawable glyphs of a face in the order the chosen character-map subtable is walked
// (ascending code points, each at most once, so at most 0x110000 of them). Only glyph ids below
// min(maxp numGlyphs, glyph_limit) count; the walk stops after `max_entries` kept glyphs. No list
// when the face, its maxp or its cmap cannot be read; an empty one when nothing qualifies.
std::optional<std::vector<DrawableGlyph>> enumerate_drawable_glyphs(
    ByteView font, std::uint32_t face_index, std::uint32_t glyph_limit,
    std::uint64_t max_entries = kUnlimitedEntries);

// Draws every glyph into its cell, or gives no page at all: 1 <= glyphs <= columns * rows,
// columns and rows 1..8, each glyph still mapped from its code point by the chosen subtable and
// drawable, and no outline cell left without ink.
std::optional<GlyphPage> rasterize_glyph_page(ByteView font, std::uint32_t face_index,
                                              const std::vector<DrawableGlyph>& glyphs,
                                              std::uint64_t columns, std::uint64_t rows);

inline constexpr std::size_t kRasterPreviewGlyphs = 16;

// The first 16 drawable glyphs in 8 columns and 2 rows: the preview of a face that cannot set
// text. None when nothing is drawable or the page is refused.
std::optional<GlyphPage> raster_preview_page(ByteView font, std::uint32_t face_index,
                                             std::uint32_t glyph_limit);

// True when the face opens, has a character map (the one the face builder selects) and that map
// gives a glyph other than 0 for `c`.
bool face_maps_char(ByteView font, std::uint32_t face_index, char32_t c);

// Every face of a font file that the reader accepts, enumerated and drawn 64 glyphs to a page,
// at most `max_pages` pages in all: the whole glyph road over one input, for fuzzing. Returns
// the number of pages drawn.
std::size_t draw_glyph_pages_of_file(ByteView font, std::size_t max_pages);

}  // namespace tolvane
