#include "dialogs/dialog_icons.h"

#include <gtest/gtest.h>
#include <imgui.h>

#include <cmath>
#include <vector>

#include "gui/containers.h"
#include "gui/headless.h"
#include "test_support/glyph_tables.h"
#include "test_support/sfnt_builder.h"

namespace tolvane {
namespace {

using gui::Rect;
using gui::Vec2;

// What one paint call added to the draw list.
struct Drawn {
  std::vector<ImDrawVert> vertices;
  Rect bounds = Rect::nothing();
};

// Paints each icon into its rectangle in one headless frame.
std::vector<Drawn> paint_all(const std::vector<std::pair<Rect, DialogIcon>>& icons) {
  gui::HeadlessRunner h;
  std::vector<Drawn> out;
  h.run_frame([&](gui::Context& ctx) {
    gui::central_panel(ctx, [&](gui::Ui& ui) {
      const gui::Painter p = ui.painter();
      ImDrawList* list = p.draw_list();
      for (const auto& [rect, icon] : icons) {
        Drawn d;
        const int before = list->VtxBuffer.Size;
        paint_dialog_icon(p, rect, icon);
        for (int i = before; i < list->VtxBuffer.Size; ++i) {
          d.vertices.push_back(list->VtxBuffer[i]);
          d.bounds = d.bounds.union_with(Vec2(list->VtxBuffer[i].pos));
        }
        out.push_back(std::move(d));
      }
    });
  });
  return out;
}

Drawn paint_and_collect(const Rect& rect, DialogIcon icon) {
  return paint_all({{rect, icon}}).front();
}

TEST(DialogIcons, LabelsOfEveryKind) {
  EXPECT_EQ(dialog_icon_label(DialogIcon::Information), "Information");
  EXPECT_EQ(dialog_icon_label(DialogIcon::Warning), "Warning");
  EXPECT_EQ(dialog_icon_label(DialogIcon::Error), "Error");
  EXPECT_EQ(dialog_icon_label(DialogIcon::Question), "Question");
  EXPECT_EQ(dialog_icon_label(DialogIcon::Success), "Success");
  EXPECT_EQ(dialog_icon_label(DialogIcon::AppBadge), "App badge");
  EXPECT_EQ(dialog_icon_label(static_cast<DialogIcon>(9)), "Information");
}

TEST(DialogIcons, IconIsASquareOfTheShorterSideCentredInTheRectangle) {
  // The information disc has radius 0.46 of the side; anti-aliasing adds under a pixel.
  const Drawn d = paint_and_collect(Rect{{100, 100}, {164, 132}}, DialogIcon::Information);
  ASSERT_FALSE(d.vertices.empty());
  const float r = 0.46f * 32.0f;
  EXPECT_NEAR(d.bounds.min.x, 132.0f - r, 1.0f);
  EXPECT_NEAR(d.bounds.max.x, 132.0f + r, 1.0f);
  EXPECT_NEAR(d.bounds.min.y, 116.0f - r, 1.0f);
  EXPECT_NEAR(d.bounds.max.y, 116.0f + r, 1.0f);
  // The app badge fills the whole 32 x 32 square.
  const Drawn badge = paint_and_collect(Rect{{100, 100}, {164, 132}}, DialogIcon::AppBadge);
  EXPECT_NEAR(badge.bounds.min.x, 116.0f, 1.0f);
  EXPECT_NEAR(badge.bounds.max.x, 148.0f, 1.0f);
}

TEST(DialogIcons, EmptyOrUnusableRectanglesPaintNothing) {
  const Rect cases[] = {
      Rect{{10, 10}, {10, 40}},
      Rect{{10, 10}, {5, 5}},
      Rect{{10, 10}, {NAN, NAN}},
      Rect{{0, 0}, {INFINITY, INFINITY}},
  };
  std::vector<std::pair<Rect, DialogIcon>> icons;
  for (const Rect& r : cases) {
    for (int k = 0; k <= 5; ++k) icons.emplace_back(r, static_cast<DialogIcon>(k));
  }
  for (const Drawn& d : paint_all(icons)) EXPECT_TRUE(d.vertices.empty());
  // A height that is not a number leaves the width as the side.
  EXPECT_FALSE(paint_and_collect(Rect{{0, 0}, {20, NAN}}, DialogIcon::Success).vertices.empty());
}

TEST(DialogIcons, UnknownKindPaintsTheInformationIcon) {
  const Rect r{{20, 20}, {84, 84}};
  std::vector<std::pair<Rect, DialogIcon>> icons;
  for (int k = 0; k <= 5; ++k) icons.emplace_back(r, static_cast<DialogIcon>(k));
  icons.emplace_back(r, static_cast<DialogIcon>(9));
  const std::vector<Drawn> drawn = paint_all(icons);
  const Drawn& info = drawn[0];
  const Drawn& other = drawn[6];
  ASSERT_EQ(info.vertices.size(), other.vertices.size());
  for (std::size_t i = 0; i < info.vertices.size(); ++i) {
    EXPECT_EQ(info.vertices[i].pos.x, other.vertices[i].pos.x);
    EXPECT_EQ(info.vertices[i].pos.y, other.vertices[i].pos.y);
    EXPECT_EQ(info.vertices[i].col, other.vertices[i].col);
  }
  // Each kind draws something of its own.
  for (int k = 1; k <= 5; ++k) {
    const Drawn& d = drawn[static_cast<std::size_t>(k)];
    EXPECT_FALSE(d.vertices.empty()) << k;
    EXPECT_FALSE(d.vertices.size() == info.vertices.size() &&
                 d.vertices.front().col == info.vertices.front().col)
        << k;
  }
}

float distance(Vec2 a, Vec2 b) {
  return (a - b).length();
}

// The distance of `p` from the line through a and b.
float off_line(Vec2 p, Vec2 a, Vec2 b) {
  const Vec2 ab = b - a;
  return std::fabs(ab.x * (p.y - a.y) - ab.y * (p.x - a.x)) / ab.length();
}

TEST(DialogIcons, WarningTriangleCornersAreArcsOfTheGivenRadius) {
  const float s = 100.0f;
  const Vec2 tri[] = {{50, 5}, {97, 90}, {3, 90}};
  const std::vector<Vec2> pts = rounded_polygon(tri, 0.1f * s, 8);
  ASSERT_EQ(pts.size(), 27u);
  for (int k = 0; k < 3; ++k) {
    const Vec2 v = tri[k];
    const Vec2 p = tri[(k + 2) % 3];
    const Vec2 q = tri[(k + 1) % 3];
    const Vec2 first = pts[k * 9];
    const Vec2 last = pts[k * 9 + 8];
    // The tangent points lie on the two edges, within half of each.
    EXPECT_LT(off_line(first, v, p), 1e-3f) << k;
    EXPECT_LT(off_line(last, v, q), 1e-3f) << k;
    EXPECT_LE(distance(first, v), distance(v, p) / 2.0f) << k;
    EXPECT_LE(distance(last, v), distance(v, q) / 2.0f) << k;
    EXPECT_NEAR(distance(first, v), distance(last, v), 1e-3f) << k;
    // Every point of the arc is at the radius from one centre: the circle through the first,
    // middle and last points.
    const Vec2 a = first, b = pts[k * 9 + 4], c = last;
    const float dd = 2.0f * (a.x * (b.y - c.y) + b.x * (c.y - a.y) + c.x * (a.y - b.y));
    const float ux =
        ((a.x * a.x + a.y * a.y) * (b.y - c.y) + (b.x * b.x + b.y * b.y) * (c.y - a.y) +
         (c.x * c.x + c.y * c.y) * (a.y - b.y)) /
        dd;
    const float uy =
        ((a.x * a.x + a.y * a.y) * (c.x - b.x) + (b.x * b.x + b.y * b.y) * (a.x - c.x) +
         (c.x * c.x + c.y * c.y) * (b.x - a.x)) /
        dd;
    for (int i = 0; i <= 8; ++i) {
      EXPECT_NEAR(distance(pts[k * 9 + i], {ux, uy}), 0.1f * s, 0.01f) << k << " " << i;
    }
  }
}

TEST(DialogIcons, RoundedPolygonLeavesDegenerateInputAlone) {
  const Vec2 two[] = {{0, 0}, {10, 0}};
  EXPECT_EQ(rounded_polygon(two, 3.0f, 4).size(), 2u);
  const Vec2 square[] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
  EXPECT_EQ(rounded_polygon(square, 0.0f, 4).size(), 4u);
  EXPECT_EQ(rounded_polygon(square, NAN, 4).size(), 4u);
  // A repeated point and a straight corner stay sharp; the square's other corners round.
  const Vec2 odd[] = {{0, 0}, {5, 0}, {10, 0}, {10, 0}, {10, 10}, {0, 10}};
  const auto out = rounded_polygon(odd, 2.0f, 4);
  // (5,0) straight, both (10,0) next to a zero edge: 3 sharp points, 3 arcs of 5 points.
  EXPECT_EQ(out.size(), 3u + 3u * 5u);
  // A radius larger than the edges allow is shortened to half the shorter edge.
  const auto big = rounded_polygon(square, 100.0f, 4);
  ASSERT_EQ(big.size(), 20u);
  EXPECT_NEAR(big[0].y, 5.0f, 1e-4f);  // the corner (0,0) starts at the middle of its edge
}

TEST(DialogIcons, WidgetAllocatesASquareAndReportsItsLabel) {
  gui::HeadlessRunner h;
  Rect shown, empty;
  h.run_frame([&](gui::Context& ctx) {
    gui::central_panel(ctx, [&](gui::Ui& ui) {
      shown = dialog_icon(ui, DialogIcon::AppBadge, 40.0f).rect;
      empty = dialog_icon(ui, DialogIcon::Warning, -3.0f).rect;
    });
  });
  EXPECT_EQ(shown.size(), Vec2(40, 40));
  EXPECT_EQ(empty.size(), Vec2(0, 0));
  const gui::AccessNode* badge = h.ctx().find_access(gui::Role::Image, "App badge");
  ASSERT_NE(badge, nullptr);
  EXPECT_TRUE(badge->enabled);
  EXPECT_FALSE(badge->selected);
  EXPECT_EQ(badge->rect, shown);
  EXPECT_NE(h.ctx().find_access(gui::Role::Image, "Warning"), nullptr);
}

TEST(FallbackFont, TakesOnlyTheCharactersTheOtherFontsLack) {
  using namespace testing;
  // A face with glyphs for "A" and a private-use character that no base font has.
  std::vector<Bytes> glyphs{Bytes{}};
  for (int i = 1; i < 3; ++i) glyphs.push_back(outline_glyph({rectangle(100, 0, 500, 700)}));
  const Bytes font =
      build_sfnt(outline_font_tables(glyphs, {{3, 1, cmap_format4({{'A', 1}, {0xE000, 2}})}}));

  gui::HeadlessRunner h;
  add_fallback_font(h.ctx(), "test-fallback", font);
  // The monospace family (file paths) falls back to it too, after its own fonts.
  for (const auto& [family, first_font] :
       {std::pair{gui::FontFamily::proportional(), gui::kProportionalFontKey},
        std::pair{gui::FontFamily::monospace(), gui::kMonospaceFontKey}}) {
    SCOPED_TRACE(family.identity());
    gui::TextRef laid;
    h.run_frame([&](gui::Context& ctx) {
      laid = ctx.layout("A\uE000", gui::FontId{16.0f, family});
      EXPECT_EQ(ctx.font_definitions()->families.at(family).back(), "test-fallback");
    });
    ASSERT_EQ(laid->glyphs().size(), 2u);
    EXPECT_EQ(laid->fonts()[laid->glyphs()[0].font].key, first_font);
    EXPECT_EQ(laid->fonts()[laid->glyphs()[1].font].key, "test-fallback");
    EXPECT_NE(laid->glyphs()[1].glyph_id, 0u);
  }

  // Adding it again keeps one entry, still the last; two additions in one frame both hold.
  add_fallback_font(h.ctx(), "test-fallback", font);
  add_fallback_font(h.ctx(), "test-fallback-2", font);
  h.run_frame([&](gui::Context& ctx) {
    const auto& family = ctx.font_definitions()->families.at(gui::FontFamily::proportional());
    EXPECT_EQ(std::count(family.begin(), family.end(), "test-fallback"), 1);
    EXPECT_EQ(family.back(), "test-fallback-2");
    EXPECT_EQ(family[family.size() - 2], "test-fallback");
  });
}

}  // namespace
}  // namespace tolvane
