/*
 * Checks GlyphPen, which records outline elements with y negated and refuses any element that has
 * no current path to extend or carries a non-finite coordinate. A refusal sets failed() and keeps
 * everything recorded before it, and later valid elements are still added. The pen holds at most
 * 8192 elements, and path_bounds gives the box of a recorded path.
 */
#include <gtest/gtest.h>

#include <limits>

#include "glyphs/glyph_drawing.h"

namespace tolvane {
namespace {

using Kind = PathElement::Kind;

TEST(GlyphPen, NegatesYAndKeepsElementsInOrder) {
  GlyphPen pen;
  pen.move_to(1, 2);
  pen.line_to(3, 4);
  pen.quad_to(5, 6, 7, 8);
  pen.curve_to(1, 1, 2, 2, 3, 3);
  pen.close();
  ASSERT_FALSE(pen.failed());
  ASSERT_EQ(pen.path().size(), 5u);
  EXPECT_EQ(pen.path()[0].kind, Kind::MoveTo);
  EXPECT_EQ(pen.path()[0].v[1], -2.0);
  EXPECT_EQ(pen.path()[2].v[3], -8.0);
  EXPECT_EQ(pen.path()[3].v[5], -3.0);
  EXPECT_EQ(pen.path()[4].kind, Kind::Close);
  // The box includes control points: x spans 1 to 7, and the y values 1 to 8 negate to -8 to -1.
  const auto box = path_bounds(pen.path());
  ASSERT_TRUE(box);
  EXPECT_EQ(box->x0, 1);
  EXPECT_EQ(box->x1, 7);
  EXPECT_EQ(box->y0, -8);
  EXPECT_EQ(box->y1, -1);
}

TEST(GlyphPen, RefusesWhatCannotStartOrIsNotFinite) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* what;
    void (*draw)(GlyphPen&, float, float);
    std::size_t kept;
  };
  const Case cases[] = {
      {"line into an empty path", [](GlyphPen& p, float, float) { p.line_to(1, 1); }, 0},
      {"quad into an empty path", [](GlyphPen& p, float, float) { p.quad_to(1, 1, 2, 2); }, 0},
      {"curve into an empty path", [](GlyphPen& p, float, float) { p.curve_to(1, 1, 2, 2, 3, 3); },
       0},
      {"close of an empty path", [](GlyphPen& p, float, float) { p.close(); }, 0},
      {"infinite move", [](GlyphPen& p, float i, float) { p.move_to(i, 0); }, 0},
      {"NaN line after a move",
       [](GlyphPen& p, float, float n) {
         p.move_to(0, 0);
         p.line_to(0, n);
       },
       1},
      {"NaN control point",
       [](GlyphPen& p, float, float n) {
         p.move_to(0, 0);
         p.quad_to(n, 0, 1, 1);
       },
       1},
  };
  for (const Case& c : cases) {
    GlyphPen pen;
    c.draw(pen, inf, nan);
    EXPECT_TRUE(pen.failed()) << c.what;
    EXPECT_EQ(pen.path().size(), c.kept) << c.what;
  }
}

TEST(GlyphPen, JudgesLaterElementsOneByOne) {
  GlyphPen pen;
  // The refusal sticks in failed(), but the move and line after it are both kept.
  pen.line_to(1, 1);  // refused
  pen.move_to(0, 0);
  pen.line_to(1, 1);
  EXPECT_TRUE(pen.failed());
  EXPECT_EQ(pen.path().size(), 2u);
}

TEST(GlyphPen, HoldsAtMost8192Elements) {
  GlyphPen pen;
  pen.move_to(0, 0);
  for (int i = 1; i < 8192; ++i) pen.line_to(static_cast<float>(i), 1);
  EXPECT_FALSE(pen.failed());
  EXPECT_EQ(pen.path().size(), 8192u);
  // One move plus 8191 lines fill all 8192 places, so the close is refused and the size stays at
  // 8192.
  pen.close();
  EXPECT_TRUE(pen.failed());
  EXPECT_EQ(pen.path().size(), 8192u);
}

}  // namespace
}  // namespace tolvane
