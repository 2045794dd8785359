#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <cmath>
#include <limits>
#include <vector>

#include "glyphs/glyph_drawing.h"

namespace tolvane {
namespace {

// One FT_Library per thread: FreeType libraries are not shared between threads, and creating one
// per call would cost more than a page of glyphs.
FT_Library thread_library() {
  struct Holder {
    FT_Library library = nullptr;
    Holder() {
      if (FT_Init_FreeType(&library) != 0) library = nullptr;
    }
    ~Holder() {
      if (library) FT_Done_FreeType(library);
    }
  };
  thread_local Holder holder;
  return holder.library;
}

struct DecomposeState {
  GlyphPen* pen;
  float scale;  // font units to pixels at 64 px per em
};

float px(const DecomposeState& s, FT_Pos v) {
  return static_cast<float>(static_cast<double>(v) * s.scale);
}

// Returning non-zero stops the walk: once the pen has failed the outline is not used anyway.
int stop_when_failed(const DecomposeState& s) {
  return s.pen->failed() ? 1 : 0;
}

int on_move(const FT_Vector* to, void* user) {
  auto& s = *static_cast<DecomposeState*>(user);
  // FreeType starts each contour with a move and never says where one ends.
  if (!s.pen->path().empty()) s.pen->close();
  s.pen->move_to(px(s, to->x), px(s, to->y));
  return stop_when_failed(s);
}

int on_line(const FT_Vector* to, void* user) {
  auto& s = *static_cast<DecomposeState*>(user);
  s.pen->line_to(px(s, to->x), px(s, to->y));
  return stop_when_failed(s);
}

int on_conic(const FT_Vector* control, const FT_Vector* to, void* user) {
  auto& s = *static_cast<DecomposeState*>(user);
  s.pen->quad_to(px(s, control->x), px(s, control->y), px(s, to->x), px(s, to->y));
  return stop_when_failed(s);
}

int on_cubic(const FT_Vector* c0, const FT_Vector* c1, const FT_Vector* to, void* user) {
  auto& s = *static_cast<DecomposeState*>(user);
  s.pen->curve_to(px(s, c0->x), px(s, c0->y), px(s, c1->x), px(s, c1->y), px(s, to->x),
                  px(s, to->y));
  return stop_when_failed(s);
}

}  // namespace

FaceOutlines::FaceOutlines(ByteView font, std::uint32_t face_index) {
  FT_Library library = thread_library();
  if (!library || font.size() > static_cast<std::size_t>(std::numeric_limits<FT_Long>::max()) ||
      face_index > 0xFFFF)
    return;
  FT_Face face = nullptr;
  if (FT_New_Memory_Face(library, font.data(), static_cast<FT_Long>(font.size()),
                         static_cast<FT_Long>(face_index), &face) != 0)
    return;
  face_ = face;
}

FaceOutlines::~FaceOutlines() {
  if (face_) FT_Done_Face(face_);
}

bool FaceOutlines::draw(std::uint32_t glyph, GlyphPen& pen) const {
  if (!face_ || face_->units_per_EM == 0 || glyph >= static_cast<FT_ULong>(face_->num_glyphs))
    return false;
  // Unscaled font units, no hinting, never a bitmap or a colour layer: scaling is ours.
  if (FT_Load_Glyph(face_, glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0)
    return false;
  const FT_GlyphSlot slot = face_->glyph;
  if (slot->format != FT_GLYPH_FORMAT_OUTLINE) return false;

  DecomposeState state{&pen, static_cast<float>(kDrawPixelsPerEm) / face_->units_per_EM};
  const FT_Outline_Funcs funcs{on_move, on_line, on_conic, on_cubic, 0, 0};
  const FT_Error error = FT_Outline_Decompose(&slot->outline, &funcs, &state);
  if (error != 0 && !pen.failed()) return false;
  if (!pen.path().empty()) pen.close();
  return true;
}

bool fill_outline_cell(const OutlineDrawing& outline, std::array<std::uint8_t, 64 * 64>& coverage) {
  coverage.fill(0);
  FT_Library library = thread_library();
  if (!library) return false;
  const PathBounds& b = outline.bounds;
  const double width = b.x1 - b.x0;
  const double height = b.y1 - b.y0;
  if (!(width > 0) || !(height > 0)) return false;
  const double s = std::min(kInkBox / width, kInkBox / height);
  const double cx = (b.x0 + b.x1) / 2;
  const double cy = (b.y0 + b.y1) / 2;
  constexpr double kCell = static_cast<double>(kDrawPixelsPerEm);

  std::vector<FT_Vector> points;
  std::vector<char> tags;
  std::vector<short> contours;
  std::size_t contour_start = 0;
  const auto end_contour = [&] {
    // A lone point encloses nothing; FreeType would only have to skip it.
    if (points.size() - contour_start < 2) {
      points.resize(contour_start);
      tags.resize(contour_start);
    } else {
      contours.push_back(static_cast<short>(points.size() - 1));
    }
    contour_start = points.size();
  };
  const auto add = [&](double x, double y, char tag) {
    // Every point lies in the box, so it lands inside the cell: 26.6 values from 256 to 3840.
    const double tx = s * (x - cx) + kCell / 2;
    const double ty = s * (y - cy) + kCell / 2;
    points.push_back({static_cast<FT_Pos>(std::lround(tx * 64)),
                      static_cast<FT_Pos>(std::lround((kCell - ty) * 64))});
    tags.push_back(tag);
  };
  for (const PathElement& e : outline.path) {
    switch (e.kind) {
      case PathElement::Kind::MoveTo:
        end_contour();
        add(e.v[0], e.v[1], FT_CURVE_TAG_ON);
        break;
      case PathElement::Kind::LineTo: add(e.v[0], e.v[1], FT_CURVE_TAG_ON); break;
      case PathElement::Kind::QuadTo:
        add(e.v[0], e.v[1], FT_CURVE_TAG_CONIC);
        add(e.v[2], e.v[3], FT_CURVE_TAG_ON);
        break;
      case PathElement::Kind::CurveTo:
        add(e.v[0], e.v[1], FT_CURVE_TAG_CUBIC);
        add(e.v[2], e.v[3], FT_CURVE_TAG_CUBIC);
        add(e.v[4], e.v[5], FT_CURVE_TAG_ON);
        break;
      case PathElement::Kind::Close: end_contour(); break;
    }
  }
  end_contour();
  // 8192 elements of at most three points stay below FreeType's 16-bit point count.
  if (contours.empty() || points.size() > 32767) return true;

  FT_Outline ft{};
  ft.n_contours = static_cast<short>(contours.size());
  ft.n_points = static_cast<short>(points.size());
  ft.points = points.data();
  ft.tags = tags.data();
  ft.contours = contours.data();
  ft.flags = FT_OUTLINE_NONE;  // the non-zero winding rule

  FT_Bitmap bitmap{};
  bitmap.rows = 64;
  bitmap.width = 64;
  bitmap.pitch = 64;
  bitmap.buffer = coverage.data();
  bitmap.num_grays = 256;
  bitmap.pixel_mode = FT_PIXEL_MODE_GRAY;
  return FT_Outline_Get_Bitmap(library, &ft, &bitmap) == 0;
}

}  // namespace tolvane
