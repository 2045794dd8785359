#pragma once

// The pieces behind the glyph pages: the pen that receives outlines, the face's outlines
// (FreeType, unhinted, unscaled, at the default variation position) and embedded bitmaps (our
// own reader of sbix, CBLC/CBDT and EBLC/EBDT, PNG through libpng with limits), and what one
// glyph comes to when it is prepared for drawing.

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

#include "fontindex/cmap.h"
#include "fontindex/readers.h"
#include "fontindex/table_map.h"

struct FT_FaceRec_;

namespace tolvane {

// One element of a glyph path; points are (x, y) in pixels with y growing downwards.
struct PathElement {
  enum class Kind : std::uint8_t { MoveTo, LineTo, QuadTo, CurveTo, Close };
  Kind kind = Kind::MoveTo;
  std::array<double, 6> v{};  // the points of the element, x then y, in order

  int point_count() const {
    switch (kind) {
      case Kind::MoveTo:
      case Kind::LineTo: return 1;
      case Kind::QuadTo: return 2;
      case Kind::CurveTo: return 3;
      case Kind::Close: return 0;
    }
    return 0;
  }
  bool operator==(const PathElement&) const = default;
};

inline constexpr std::size_t kMaxPathElements = 8192;

// Receives a glyph outline in y-up pixel space and keeps it y-down. A refused element is not
// kept and marks the pen failed; later elements are still judged one by one.
class GlyphPen {
 public:
  void move_to(float x, float y);
  void line_to(float x, float y);
  void quad_to(float cx, float cy, float x, float y);
  void curve_to(float cx0, float cy0, float cx1, float cy1, float x, float y);
  void close();

  const std::vector<PathElement>& path() const { return path_; }
  bool failed() const { return failed_; }

 private:
  void push(PathElement::Kind kind, std::initializer_list<float> coordinates);

  std::vector<PathElement> path_;
  bool failed_ = false;
};

struct PathBounds {
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

// The bounding box of every point of the path, control points included; none for a path
// without points.
std::optional<PathBounds> path_bounds(const std::vector<PathElement>& path);

// A glyph ready to be drawn: its outline at 64 px per em (y down), or the coverage of its
// embedded bitmap already fitted into 56 x 56.
struct OutlineDrawing {
  std::vector<PathElement> path;
  PathBounds bounds;
};
struct BitmapDrawing {
  std::vector<std::uint8_t> coverage;  // width * height, rows top to bottom
  std::uint32_t width = 0;             // 1..56
  std::uint32_t height = 0;            // 1..56
};
using GlyphDrawing = std::variant<OutlineDrawing, BitmapDrawing>;

inline constexpr std::uint32_t kDrawPixelsPerEm = 64;
inline constexpr std::uint32_t kInkBox = 56;

// The outline glyphs of one face through FreeType, on the calling thread's own FT_Library.
// Borrows the font bytes. A face FreeType refuses simply has no outlines.
class FaceOutlines {
 public:
  FaceOutlines(ByteView font, std::uint32_t face_index);
  ~FaceOutlines();
  FaceOutlines(const FaceOutlines&) = delete;
  FaceOutlines& operator=(const FaceOutlines&) = delete;

  // Whether FreeType opened the face at all.
  bool opened() const { return face_ != nullptr; }

  // Draws glyph `glyph` unhinted at 64 px per em into `pen`; false when the face has no outline
  // for it or FreeType fails.
  bool draw(std::uint32_t glyph, GlyphPen& pen) const;

 private:
  FT_FaceRec_* face_ = nullptr;
};

// One embedded bitmap as the font stores it; `data` borrows the font bytes.
struct EmbeddedBitmap {
  enum class Kind : std::uint8_t { Bgra, Png, Mask };
  Kind kind = Kind::Mask;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint8_t bits_per_pixel = 0;  // Mask
  bool packed = false;              // Mask: rows do not start on a byte
  ByteView data;
};

// The embedded bitmap glyphs of one face: sbix first, then CBLC/CBDT, then EBLC/EBDT. Every read
// stays inside the tables; each strike's glyph index is built once, in time linear in its size.
class FaceBitmaps {
 public:
  FaceBitmaps(const TableMap& tables, std::uint32_t num_glyphs);
  ~FaceBitmaps();
  FaceBitmaps(const FaceBitmaps&) = delete;
  FaceBitmaps& operator=(const FaceBitmaps&) = delete;

  // The bitmap of `glyph` in the strike best suited to `pixels_per_em`: the smallest strike at
  // or above that size, else the largest one.
  std::optional<EmbeddedBitmap> best_bitmap(std::uint32_t glyph, std::uint32_t pixels_per_em) const;

  // bitmap_drawing of a bitmap this face gave, and whether it gives one, remembered by the image
  // (its bytes, kind and size): many glyphs can share one image (sbix 'dupe' records, index
  // records over the same data), and an image is decoded once for all of them, not once per
  // glyph. Whether an image draws is kept for every image; the drawings of the first 64 images
  // (a page) only.
  std::optional<BitmapDrawing> drawing(const EmbeddedBitmap& bitmap) const;
  bool drawable(const EmbeddedBitmap& bitmap) const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

inline constexpr std::uint32_t kMaxBitmapSide = 1024;
inline constexpr std::uint64_t kMaxPngDataBytes = 4'194'304;
inline constexpr std::uint64_t kMaxPngAllocation = 8'388'608;

// PNG data decoded to 8-bit RGBA, within a maximum width and height and a maximum of bytes
// allocated by the decoder and for the result together. Nothing on any failure.
struct RgbaImage {
  std::vector<std::uint8_t> pixels;  // width * height * 4, straight alpha
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};
std::optional<RgbaImage> decode_png_rgba(ByteView png, std::uint32_t max_side,
                                         std::uint64_t max_allocation);

// The coverage of a bitmap (alpha of BGRA and PNG pixels, mask values widened to 8 bits), or
// nothing when its data is short, its PNG does not decode to its size, or its depth is not 1,
// 2, 4 or 8 bits.
std::optional<std::vector<std::uint8_t>> bitmap_coverage(const EmbeddedBitmap& bitmap);

// Scales a coverage so that it fits 56 x 56, keeping its proportions; each new pixel takes the
// largest source value under it.
BitmapDrawing fit_coverage(const std::vector<std::uint8_t>& coverage, std::uint32_t width,
                           std::uint32_t height);

// The coverage of a bitmap fitted into 56 x 56; nothing when a side is 0 or over 1024, the data
// gives no coverage, or the coverage is all 0.
std::optional<BitmapDrawing> bitmap_drawing(const EmbeddedBitmap& bitmap);

// Outline first (drawn without failure, a bounding box of finite positive width and height, and
// at least one line or curve); else the embedded bitmap at 64 px per em, fitted; else nothing.
std::optional<GlyphDrawing> prepare_glyph_drawing(const FaceOutlines& outlines,
                                                  const FaceBitmaps& bitmaps, std::uint32_t glyph);

// Whether prepare_glyph_drawing finds something, remembered per glyph id for one enumeration:
// 2 not yet known, 1 drawable, 0 not drawable. Glyph ids at or past the memo's end are not
// drawable.
using DrawabilityMemo = std::vector<std::uint8_t>;
bool is_glyph_drawable(DrawabilityMemo& memo, const FaceOutlines& outlines,
                       const FaceBitmaps& bitmaps, std::uint32_t glyph);

// The glyph-page view of one face: its tables, maxp numGlyphs and the character-map subtable the
// pages use, by (platform, encoding) preference: (3, 0), (3, 10), (0, 6), (0, 4), (3, 1), (0, 3),
// (0, 2), (0, 1), (0, 0), each with format 0, 4, 6, 10, 12 or 13 and its fixed header in the
// table; failing those, the first record whose subtable can be read at all.
struct GlyphFace {
  TableMap tables;
  std::uint32_t num_glyphs = 0;
  CharacterMap subtable;
};
std::optional<GlyphFace> open_glyph_face(ByteView font, std::uint32_t face_index);

std::optional<CharacterMap> choose_glyph_subtable(ByteView cmap);

// Fills one path, scaled to fit 56 x 56 and centred in a 64 x 64 cell, into `coverage` (64 * 64
// values, rows top to bottom) with the non-zero rule and anti-aliasing. False when the rasteriser
// fails.
bool fill_outline_cell(const OutlineDrawing& outline, std::array<std::uint8_t, 64 * 64>& coverage);

}  // namespace tolvane
