/*
 * Records a glyph outline as PathElements and measures it. Every drawing call goes through push,
 * which flips y and refuses an element that is non-finite, starts a path without a move-to, or
 * would exceed kMaxPathElements. A refused element sets the failed flag instead of being stored,
 * and callers check failed() afterwards.
 */
#include <cmath>

#include "glyphs/glyph_drawing.h"

namespace tolvane {

void GlyphPen::push(PathElement::Kind kind, std::initializer_list<float> coordinates) {
  PathElement element;
  element.kind = kind;
  bool finite = true;
  std::size_t i = 0;
  for (const float c : coordinates) {
    // Font space grows upwards, our paths downwards.
    const double value = (i % 2 == 1) ? -static_cast<double>(c) : static_cast<double>(c);
    finite = finite && std::isfinite(value);
    element.v[i++] = value;
  }
  // Only a move-to may start a path.
  const bool starts = kind == PathElement::Kind::MoveTo || !path_.empty();
  // Once the path holds kMaxPathElements elements, every later push fails as well.
  if (!finite || !starts || path_.size() >= kMaxPathElements) {
    failed_ = true;
    return;
  }
  path_.push_back(element);
}

void GlyphPen::move_to(float x, float y) {
  push(PathElement::Kind::MoveTo, {x, y});
}

void GlyphPen::line_to(float x, float y) {
  push(PathElement::Kind::LineTo, {x, y});
}

void GlyphPen::quad_to(float cx, float cy, float x, float y) {
  push(PathElement::Kind::QuadTo, {cx, cy, x, y});
}

void GlyphPen::curve_to(float cx0, float cy0, float cx1, float cy1, float x, float y) {
  push(PathElement::Kind::CurveTo, {cx0, cy0, cx1, cy1, x, y});
}

void GlyphPen::close() {
  push(PathElement::Kind::Close, {});
}

// Control points are included, so the box can be larger than the curve itself. An empty path, or
// one whose elements carry no points, yields nullopt.
std::optional<PathBounds> path_bounds(const std::vector<PathElement>& path) {
  std::optional<PathBounds> box;
  for (const PathElement& e : path) {
    for (int p = 0; p < e.point_count(); ++p) {
      const double x = e.v[2 * p];
      const double y = e.v[2 * p + 1];
      if (!box) {
        box = PathBounds{x, y, x, y};
        continue;
      }
      box->x0 = std::min(box->x0, x);
      box->y0 = std::min(box->y0, y);
      box->x1 = std::max(box->x1, x);
      box->y1 = std::max(box->y1, y);
    }
  }
  return box;
}

}  // namespace tolvane
