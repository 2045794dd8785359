/*
 * Plain value types for layout in logical pixels: points and sizes (Vec2), axis-aligned rectangles
 * (Rect) and per-side frame margins (Margin). Vec2 converts implicitly to and from ImVec2, so it
 * can be passed to ImGui calls and take their results directly. Rect and Margin are built on Vec2
 * arithmetic, and a Margin shrinks or grows a Rect side by side.
 */
#pragma once

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace tolvane::gui {

// A point or size in logical pixels (x right, y down). Converts to and from ImVec2.
struct Vec2 {
  float x = 0.0f;
  float y = 0.0f;

  constexpr Vec2() = default;
  constexpr Vec2(float x_, float y_) : x(x_), y(y_) {}
  Vec2(const ImVec2& v) : x(v.x), y(v.y) {}  // NOLINT: implicit on purpose
  operator ImVec2() const { return {x, y}; }

  friend constexpr Vec2 operator+(Vec2 a, Vec2 b) { return {a.x + b.x, a.y + b.y}; }
  friend constexpr Vec2 operator-(Vec2 a, Vec2 b) { return {a.x - b.x, a.y - b.y}; }
  friend constexpr Vec2 operator*(Vec2 a, float s) { return {a.x * s, a.y * s}; }
  friend constexpr Vec2 operator/(Vec2 a, float s) { return {a.x / s, a.y / s}; }
  friend constexpr bool operator==(Vec2 a, Vec2 b) = default;
  Vec2& operator+=(Vec2 b) { return *this = *this + b; }
  Vec2& operator-=(Vec2 b) { return *this = *this - b; }
  float length() const { return std::sqrt(x * x + y * y); }
};

// An axis-aligned rectangle; `nothing()` (min +inf, max -inf) is the neutral element of union.
struct Rect {
  Vec2 min;
  Vec2 max;

  static constexpr Rect from_min_max(Vec2 a, Vec2 b) { return {a, b}; }
  static constexpr Rect from_min_size(Vec2 a, Vec2 size) { return {a, a + size}; }
  static Rect from_center_size(Vec2 c, Vec2 size) { return {c - size / 2.0f, c + size / 2.0f}; }
  // A union of nothing() with any rectangle r gives back r, because min against +inf and max
  // against -inf keep r's own values; nothing() itself is not positive.
  static constexpr Rect nothing() {
    constexpr float inf = std::numeric_limits<float>::infinity();
    return {{inf, inf}, {-inf, -inf}};
  }
  static constexpr Rect everything() {
    constexpr float inf = std::numeric_limits<float>::infinity();
    return {{-inf, -inf}, {inf, inf}};
  }

  float width() const { return max.x - min.x; }
  float height() const { return max.y - min.y; }
  Vec2 size() const { return max - min; }
  Vec2 center() const { return (min + max) / 2.0f; }
  // A rectangle with min beyond max, such as the intersection of two disjoint rectangles, reports
  // false here.
  bool is_positive() const { return min.x < max.x && min.y < max.y; }
  bool is_finite() const {
    return std::isfinite(min.x) && std::isfinite(min.y) && std::isfinite(max.x) &&
           std::isfinite(max.y);
  }
  // Half-open test: for {0,0}-{10,10}, the point (0,0) is inside but (10,5) is not, so rectangles
  // laid edge to edge never both contain a point.
  bool contains(Vec2 p) const { return p.x >= min.x && p.x < max.x && p.y >= min.y && p.y < max.y; }
  // Strict comparisons: rectangles that only share an edge do not intersect.
  bool intersects(const Rect& o) const {
    return min.x < o.max.x && o.min.x < max.x && min.y < o.max.y && o.min.y < max.y;
  }
  // Nothing is clamped, so disjoint rectangles give min greater than max; check the result with
  // is_positive.
  Rect intersect(const Rect& o) const {
    return {{std::max(min.x, o.min.x), std::max(min.y, o.min.y)},
            {std::min(max.x, o.max.x), std::min(max.y, o.max.y)}};
  }
  Rect union_with(const Rect& o) const {
    return {{std::min(min.x, o.min.x), std::min(min.y, o.min.y)},
            {std::max(max.x, o.max.x), std::max(max.y, o.max.y)}};
  }
  Rect union_with(Vec2 p) const {
    return {{std::min(min.x, p.x), std::min(min.y, p.y)},
            {std::max(max.x, p.x), std::max(max.y, p.y)}};
  }
  Rect expand(float d) const { return {{min.x - d, min.y - d}, {max.x + d, max.y + d}}; }
  Rect expand(Vec2 d) const { return {min - d, max + d}; }
  // A d larger than half the width or height leaves an inverted rectangle.
  Rect shrink(float d) const { return expand(-d); }
  Rect translate(Vec2 d) const { return {min + d, max + d}; }
  friend constexpr bool operator==(const Rect& a, const Rect& b) = default;
};

// Inner margins of a frame, in logical pixels.
struct Margin {
  float left = 0.0f;
  float right = 0.0f;
  float top = 0.0f;
  float bottom = 0.0f;
  static constexpr Margin same(float m) { return {m, m, m, m}; }
  static constexpr Margin symmetric(float x, float y) { return {x, x, y, y}; }
  // The total size the margins add, e.g. symmetric(8, 4) sums to {16, 8}.
  Vec2 sum() const { return {left + right, top + bottom}; }
  // For example, same(4) shrinks {0,0}-{100,50} to {4,4}-{96,46}.
  Rect shrink(const Rect& r) const {
    return {{r.min.x + left, r.min.y + top}, {r.max.x - right, r.max.y - bottom}};
  }
  Rect expand(const Rect& r) const {
    return {{r.min.x - left, r.min.y - top}, {r.max.x + right, r.max.y + bottom}};
  }
};

}  // namespace tolvane::gui
