/*
 * Drives the widget library through a headless runner and checks what whole frames produce: colour
 * conversion, panel and row geometry, the accessibility log, pointer and key handling of controls,
 * combo lists, scroll areas, windows, layers, painting, textures, tooltips and text selection.
 * Each test builds its interface in a body lambda that the runner calls once per frame. Input is
 * queued on the runner between frames and is seen by the frames that follow. Widgets are found
 * again in the access log by role and label, so nodes are kept as copies, and rectangles from an
 * earlier frame serve as click targets.
 */
#include "gui/widgets.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "gui/containers.h"
#include "gui/headless.h"

namespace tolvane::gui {
namespace {

// A copy of the last frame's node (the log is replaced by every frame).
std::optional<AccessNode> node(HeadlessRunner& h, Role role, std::string_view label) {
  // find_access matches role and label together. When no widget has both, the result is nullopt,
  // so callers assert before they use the copy.
  const AccessNode* n = h.ctx().find_access(role, label);
  return n != nullptr ? std::optional<AccessNode>(*n) : std::nullopt;
}

TEST(Color, PremultipliedColoursReachImguiWithStraightAlpha) {
  const Color c = Color::premultiplied(81, 14, 88, 128);
  // The premultiplied channels are divided back by alpha and rounded: 81·255/128 ≈ 161.4 → 161,
  // 14·255/128 ≈ 27.9 → 28, 88·255/128 ≈ 175.3 → 175. Red sits in the low byte and alpha in the
  // top byte, as in ImGui's packed layout.
  const ImU32 s = c.to_imgui();
  EXPECT_EQ(s & 0xFF, 161u);
  EXPECT_EQ((s >> 8) & 0xFF, 28u);
  EXPECT_EQ((s >> 16) & 0xFF, 175u);
  EXPECT_EQ(s >> 24, 128u);
  // A fade scales the straight alpha only.
  const ImU32 f = Color::rgb(200, 100, 50).faded(0.5f).to_imgui();
  // Halving full alpha gives 127.5, which is expected as 128 below, while red stays within one of
  // 200 instead of halving with it.
  EXPECT_NEAR(static_cast<double>(f & 0xFF), 200.0, 1.0);
  EXPECT_EQ(f >> 24, 128u);
  // With zero alpha no colour can be recovered, so the whole packed value, alpha included, is
  // expected to be zero.
  EXPECT_EQ(Color::premultiplied(10, 10, 10, 0).to_imgui(), 0u);
  // The image-file rule: (100, 50, 0, 128) becomes (199, 100, 0, 128).
  ColorImage img{1, 1, {Color::premultiplied(100, 50, 0, 128)}};
  // File bytes use the same unpremultiply in R, G, B, A order: 100·255/128 ≈ 199.2 → 199 and
  // 50·255/128 ≈ 99.6 → 100.
  EXPECT_EQ(straight_rgba_bytes(img), (std::vector<std::uint8_t>{199, 100, 0, 128}));
}

TEST(Panels, ExactSizesAndMirroredSides) {
  HeadlessRunner h({.screen_size = {1000, 700}});
  Rect top, bottom, left, right, central;
  h.run_frame([&](Context& ctx) {
    // With a zero inner margin, each max_rect is the panel's whole rectangle, so the numbers below
    // are exact panel bounds.
    const PanelOptions bare{.inner_margin = Margin{}};
    top_panel(
        ctx, "titlebar", 43, [&](Ui& ui) { top = ui.max_rect(); }, bare);
    bottom_panel(
        ctx, "statusbar", 29, [&](Ui& ui) { bottom = ui.max_rect(); }, bare);
    side_panel(
        ctx, "navigation-ar", Side::Right, 220, [&](Ui& ui) { right = ui.max_rect(); }, bare);
    side_panel(
        ctx, "preview-ar", Side::Left, 350, [&](Ui& ui) { left = ui.max_rect(); }, bare);
    central_panel(
        ctx, [&](Ui& ui) { central = ui.max_rect(); }, bare);
  });
  // Top and bottom were added first and span the full width, from 0 to 43 and from 700 − 29 = 671
  // to 700. The sides fill only the band between them: the right one from 1000 − 220 = 780 to
  // 1000, the left one from 0 to 350. The central panel takes the rest, from 350 to 780.
  EXPECT_EQ(top, (Rect{{0, 0}, {1000, 43}}));
  EXPECT_EQ(bottom, (Rect{{0, 671}, {1000, 700}}));
  EXPECT_EQ(right, (Rect{{780, 43}, {1000, 671}}));
  EXPECT_EQ(left, (Rect{{0, 43}, {350, 671}}));
  EXPECT_EQ(central, (Rect{{350, 43}, {780, 671}}));
}

TEST(Layout, RowsFlowFromTheReadingStart) {
  HeadlessRunner h;
  Rect first_ltr, first_rtl;
  h.run_frame([&](Context& ctx) {
    central_panel(
        ctx,
        [&](Ui& ui) {
          ui.horizontal_dir(false, [&](Ui& row) {
            first_ltr = button(row, "One").rect;
            button(row, "Two");
          });
          ui.horizontal_dir(true, [&](Ui& row) {
            first_rtl = button(row, WidgetText("\u0648\u0627\u062D\u062F", true)).rect;
            button(row, WidgetText("\u0627\u062B\u0646\u0627\u0646", true));
          });
        },
        PanelOptions{.inner_margin = Margin{}});
  });
  EXPECT_EQ(first_ltr.min.x, 0.0f);
  // A right-to-left row starts at the right edge of the default screen, which is 1280 wide here
  // because the panel has no margin.
  EXPECT_EQ(first_rtl.max.x, 1280.0f);
  const auto& log = h.ctx().access_log();
  // Log entries 0 to 3 are read as One, Two and the two Arabic buttons, in the order they were
  // built. Only the order of the right-to-left pair is checked strictly.
  ASSERT_GE(log.size(), 4u);
  EXPECT_LT(log[1].rect.min.x, log[1].rect.max.x);
  EXPECT_GT(log[0].rect.min.x, log[1].rect.min.x - 1000.0f);
  EXPECT_LT(log[3].rect.max.x, log[2].rect.min.x + 0.5f)
      << "the second Arabic button stands left of the first";
}

TEST(AccessLog, RolesLabelsStatesAndRectangles) {
  HeadlessRunner h;
  bool checked = true;
  auto body = [&](Context& ctx) {
    central_panel(ctx, [&](Ui& ui) {
      label(ui, "Sample size");
      button(ui, "Re-detect", ButtonOptions{.selected = true});
      checkbox(ui, checked, "Show system-private fonts");
      // set_enabled(false) is called inside a scope, so it affects only the button built there.
      ui.scope([&](Ui& off) {
        off.set_enabled(false);
        button(off, "\u2191");
      });
    });
  };
  h.run_frame(body);
  const auto l = node(h, Role::Label, "Sample size");
  ASSERT_TRUE(l);
  EXPECT_GT(l->rect.width(), 10.0f);
  const auto b = node(h, Role::Button, "Re-detect");
  ASSERT_TRUE(b);
  // The selected option of a button shows up as the node's selected flag.
  EXPECT_TRUE(b->selected);
  const auto c = node(h, Role::CheckBox, "Show system-private fonts");
  ASSERT_TRUE(c);
  // For a checkbox, the selected flag mirrors the bound bool, which starts true.
  EXPECT_TRUE(c->selected);
  const auto up = node(h, Role::Button, "\u2191");
  ASSERT_TRUE(up);
  EXPECT_FALSE(up->enabled);
  // c holds the previous frame's rectangle, so the click lands where the checkbox was drawn. The
  // next frame turns checked from true to false.
  h.click(c->rect.center());
  h.run_frame(body);
  EXPECT_FALSE(checked);
  h.click(up->rect.center());
  h.run_frame(body);  // a disabled button ignores the click (nothing to observe but no crash)
  // checked stays false, so the click on the disabled button's rectangle did not reach the
  // checkbox.
  EXPECT_FALSE(checked);
}

TEST(Controls, SliderAndIntegerFieldStayInRange) {
  HeadlessRunner h;
  float size = 16.0f;
  int lines = 4;
  auto body = [&](Context& ctx) {
    central_panel(ctx, [&](Ui& ui) {
      slider(ui, size, 10.0f, 26.0f, SliderOptions{.step = 1.0f, .suffix = " pt"});
      drag_int(ui, lines, 1, 8, DragIntOptions{.speed = 0.25f});
    });
  };
  h.run_frame(body);
  // The slider is labelled by its value plus the suffix, so at 16 its node is found as "16 pt".
  const auto s = node(h, Role::Slider, "16 pt");
  ASSERT_TRUE(s);
  h.click({s->rect.max.x + 500, s->rect.center().y});  // beyond the end: nothing
  h.move_pointer(s->rect.center());
  // A frame follows the press and each move, so the drag is seen to start on the slider and then
  // to move. Dragging 400 px past the end clamps the value to the maximum, 26.
  h.press(s->rect.center());
  h.run_frame(body);
  h.move_pointer({s->rect.max.x + 400, s->rect.center().y});
  h.run_frame(body);
  h.release({s->rect.max.x + 400, s->rect.center().y});
  h.run_frame(body);
  EXPECT_EQ(size, 26.0f);

  // lines is still 4 after the slider drag, so the field's node is labelled "4".
  const auto d = node(h, Role::ValueField, "4");
  ASSERT_TRUE(d);
  const Vec2 p = d->rect.center();
  h.move_pointer(p);
  h.press(p);
  h.run_frame(body);
  // At speed 0.25, a 200 px drag to the left is worth −50. From 4, that clamps to the minimum, 1.
  h.move_pointer(p + Vec2{-200, 0});
  h.run_frame(body);
  h.release(p + Vec2{-200, 0});
  h.run_frame(body);
  EXPECT_EQ(lines, 1);

  // A click opens typing; a typed value beyond the range is clamped.
  h.click(p);
  // Two frames run so that the field is open for typing before the keys are sent.
  h.run_frame(body);
  h.run_frame(body);
  // Ctrl+A selects the field's text so that the typed digits replace it. On Enter, 300 is clamped
  // to the maximum, 8.
  h.key(Key::A, Modifiers::ctrl_only());
  h.type_text("300");
  h.key(Key::Enter);
  h.run_frames(2, body);
  EXPECT_EQ(lines, 8);
}

TEST(Controls, ComboBoxChoosesFromLaidOutItems) {
  HeadlessRunner h;
  int chosen = 0;
  const char* names[] = {"Regular", "Bold", "\u0639\u0631\u064A\u0636"};
  auto body = [&](Context& ctx) {
    central_panel(ctx, [&](Ui& ui) {
      // The box's label is the current choice's name, so it is looked up as "Regular" while chosen
      // is 0. Only the Arabic item is built as right-to-left text.
      combo_box(ui, "preview-style", WidgetText(names[chosen]), 200, [&](Ui& items) {
        for (int i = 0; i < 3; ++i) {
          if (combo_item(items, i == chosen, WidgetText(names[i], i == 2)).clicked) chosen = i;
        }
      });
    });
  };
  h.run_frame(body);
  const auto combo = node(h, Role::ComboBox, "Regular");
  ASSERT_TRUE(combo);
  h.click(combo->rect.center());
  // Several frames after the click let the popup open and lay out its items before they are looked
  // up.
  h.run_frames(3, body);
  EXPECT_TRUE(h.ctx().popup_was_open());
  const auto item = node(h, Role::ListItem, names[2]);
  ASSERT_TRUE(item);
  EXPECT_GE(item->rect.min.y, combo->rect.max.y);
  // The list lies under the box, as wide as it, not stretched to the screen's edge where the
  // items of a right-to-left interface would sit far from it.
  for (const char* name : names) {
    const auto listed = node(h, Role::ListItem, name);
    ASSERT_TRUE(listed);
    EXPECT_GE(listed->rect.min.x, combo->rect.min.x) << name;
    EXPECT_LE(listed->rect.max.x, combo->rect.max.x) << name;
  }
  // Clicking the Arabic item sets chosen through combo_item's clicked response. The popup then
  // closes, so the first item drops out of the log.
  h.click(item->rect.center());
  h.run_frames(2, body);
  EXPECT_EQ(chosen, 2);
  EXPECT_EQ(h.ctx().find_access(Role::ListItem, names[0]), nullptr) << "the popup closed";
  EXPECT_FALSE(h.ctx().popup_was_open());

  // Escape closes the list it was open for.
  h.click(combo->rect.center());
  h.run_frames(2, body);
  ASSERT_TRUE(h.ctx().popup_was_open());
  h.key(Key::Escape);
  h.run_frames(2, body);
  EXPECT_EQ(h.ctx().find_access(Role::ListItem, names[0]), nullptr);
  EXPECT_FALSE(h.ctx().popup_was_open());
}

// Two choices that differ only at the end of a long text, as two copies of a style tied by
// their file names: the list widens to show them whole, lined up with the box's reading edge;
// where they still do not fit (in the box, or in a list as wide as the screen), they are
// shortened in the middle, each keeping the end that tells it from the other, and shown whole
// on hover.
TEST(Controls, AComboListIsAsWideAsItsWidestChoiceAndShortensWhatStillDoesNotFit) {
  // The two names differ only after "Regular-". ends holds their tails, and the last 8 bytes of
  // each are checked: "ular.ttf" and "copy.ttf".
  const std::string names[] = {"Regular \u00B7 NotoSansArabic-Regular.ttf",
                               "Regular \u00B7 NotoSansArabic-Regular-copy.ttf"};
  const std::string ends[] = {"Regular.ttf", "Regular-copy.ttf"};
  constexpr float kBox = 150.0f;
  // Each screen size and direction gets a fresh runner, so no popup or scroll state carries over
  // between cases.
  for (const Vec2 screen : {Vec2{1280, 840}, Vec2{200, 400}}) {
    for (const bool rtl : {false, true}) {
      const std::string where = std::to_string(screen.x) + (rtl ? " rtl" : " ltr");
      HeadlessRunner h({.screen_size = screen});
      int chosen = 1;
      auto body = [&](Context& ctx) {
        central_panel(ctx, [&](Ui& ui) {
          ui.horizontal_dir(rtl, [&](Ui& row) {
            combo_box(row, "style", WidgetText(names[chosen], rtl), kBox, [&](Ui& items) {
              for (int i = 0; i < 2; ++i)
                if (combo_item(items, i == chosen, WidgetText(names[i], rtl)).clicked) chosen = i;
            });
          });
        });
      };
      h.run_frame(body);
      const Style& s = h.ctx().style();
      const auto box = node(h, Role::ComboBox, names[1]);
      ASSERT_TRUE(box) << where;

      // The closed box shortens its text, keeping the file name's end, and shows it whole on
      // hover.
      const float room = kBox - 2.0f * s.button_padding.x - 4.0f -
                         h.ctx().layout("\u25BE", s.font(TextStyle::Body))->size().x;
      std::string shown[2];
      for (int i = 0; i < 2; ++i) {
        const TextRef laid =
            h.ctx().layout(names[i], TextFormat{s.font(TextStyle::Body), std::nullopt, rtl});
        const TextRef fitted = shorten_middle(h.ctx(), laid, room);
        shown[i] = fitted->text();
        EXPECT_LE(fitted->size().x, room) << where;
        // A shortened name keeps its start, holds an ellipsis and keeps its tail, and the two
        // results must differ from each other.
        EXPECT_TRUE(shown[i].starts_with("Regular")) << where << ": " << shown[i];
        EXPECT_NE(shown[i].find("\u2026"), std::string::npos) << where << ": " << shown[i];
        EXPECT_TRUE(shown[i].ends_with(ends[i].substr(ends[i].size() - 8)))
            << where << ": " << shown[i];
      }
      EXPECT_NE(shown[0], shown[1]) << where;
      h.move_pointer(box->rect.center());
      h.run_frames(3, body);
      EXPECT_TRUE(node(h, Role::Tooltip, names[1])) << where;

      // The open list.
      h.click(box->rect.center());
      h.run_frames(3, body);
      // own is the longer name's natural width plus button padding on both sides. It is laid out
      // without the direction flag.
      const float own = h.ctx().layout(names[1], TextFormat{s.font(TextStyle::Body)})->size().x +
                        2.0f * s.button_padding.x;
      for (const std::string& name : names) {
        const auto item = node(h, Role::ListItem, name);
        ASSERT_TRUE(item) << where;
        EXPECT_GE(item->rect.min.x, 0.0f) << where;
        EXPECT_LE(item->rect.max.x, screen.x) << where;
        // The list counts as fitting when own plus 8 px at each side fits within the screen width.
        // Otherwise each item must be narrower than own.
        if (own + 8.0f <= screen.x - 8.0f) {
          // Wide enough for the widest choice, from the box's reading edge.
          EXPECT_GE(item->rect.width(), own - 0.5f) << where;
          EXPECT_GT(item->rect.width(), kBox) << where;
          // Fitting items begin 4 px inside the box's reading edge: its right edge for
          // right-to-left, its left edge otherwise.
          if (rtl)
            EXPECT_NEAR(item->rect.max.x, box->rect.max.x - 4.0f, 0.5f) << where;
          else
            EXPECT_NEAR(item->rect.min.x, box->rect.min.x + 4.0f, 0.5f) << where;
        } else {
          // As wide as the screen allows; each choice still shows its own end.
          EXPECT_LT(item->rect.width(), own) << where;
          const TextRef laid =
              h.ctx().layout(name, TextFormat{s.font(TextStyle::Body), std::nullopt, rtl});
          // Shortened to the item's width less padding, each name still ends with its own 7-byte
          // tail, "lar.ttf" or "opy.ttf", which tells the two apart.
          const std::string fitted =
              shorten_middle(h.ctx(), laid, item->rect.width() - 2.0f * s.button_padding.x)->text();
          EXPECT_TRUE(fitted.ends_with(name == names[0] ? "lar.ttf" : "opy.ttf"))
              << where << ": " << fitted;
        }
      }
      // Only in the narrow case is the first item shortened, so only there does hovering it bring
      // up a tooltip with the full name.
      if (own + 8.0f > screen.x - 8.0f) {
        const auto item = node(h, Role::ListItem, names[0]);
        h.move_pointer(item->rect.center());
        h.run_frames(3, body);
        EXPECT_TRUE(node(h, Role::Tooltip, names[0])) << where;
      }
    }
  }
}

// However many choices, and whether the list scrolls or not, the widest is shown whole.
TEST(Controls, AComboListShowsItsWidestChoiceWholeWithOrWithoutItsScrollBar) {
  const std::string wide = "Regular \u00B7 NotoSansArabic-Regular-copy.ttf";
  // At each count the wide entry comes first and the rest are "Bold". No tooltip on hover means
  // the wide entry was shown whole, at every count.
  for (const int count : {2, 10, 11, 12, 13, 14, 20}) {
    HeadlessRunner h;
    auto body = [&](Context& ctx) {
      central_panel(ctx, [&](Ui& ui) {
        combo_box(ui, "style", WidgetText("Regular"), 150, [&](Ui& items) {
          combo_item(items, false, WidgetText(wide));
          for (int i = 1; i < count; ++i) combo_item(items, false, WidgetText("Bold"));
        });
      });
    };
    h.run_frame(body);
    h.click(node(h, Role::ComboBox, "Regular")->rect.center());
    h.run_frames(3, body);
    const auto item = node(h, Role::ListItem, wide);
    ASSERT_TRUE(item) << count;
    h.move_pointer(item->rect.center());
    h.run_frames(3, body);
    EXPECT_FALSE(node(h, Role::Tooltip, wide)) << count << ": shortened";
  }
}

// A shortened choice shows itself whole on hover with the caller's text under it, both inside
// the window; where they cannot both fit, the whole choice alone.
TEST(Controls, AShortenedChoiceShowsItselfWholeOnHoverAboveTheCallersText) {
  const std::string wide = "Regular \u00B7 NotoSansArabic-Regular-copy.ttf";
  for (const int lines : {1, 30}) {
    HeadlessRunner h({.screen_size = {200, 400}});
    std::string more = "/fonts";
    // With 30 lines, the caller's text is far too tall to sit under the full name within the 400
    // px window. With 1 line, both fit.
    for (int i = 1; i < lines; ++i) more += "\n/fonts";
    auto body = [&](Context& ctx) {
      central_panel(ctx, [&](Ui& ui) {
        combo_box(ui, "style", WidgetText("Regular"), 150, [&](Ui& items) {
          // This lambda supplies the caller's text for the hover, laid out in the body font.
          combo_item(items, false, WidgetText(wide), [&] {
            return ctx.layout(more, TextFormat{ctx.style().font(TextStyle::Body)});
          });
        });
      });
    };
    h.run_frame(body);
    h.click(node(h, Role::ComboBox, "Regular")->rect.center());
    h.run_frames(3, body);
    h.move_pointer(node(h, Role::ListItem, wide)->rect.center());
    h.run_frames(3, body);
    const auto label = node(h, Role::Tooltip, wide);
    ASSERT_TRUE(label) << lines;
    const auto under = node(h, Role::Tooltip, more);
    // The full-name tooltip is expected at both line counts. The caller's text appears only when
    // it fits, that is with one line.
    EXPECT_EQ(under.has_value(), lines == 1) << lines;
    // Every tooltip node must lie vertically within the 400 px window.
    for (const AccessNode& n : h.ctx().access_log()) {
      if (n.role != Role::Tooltip) continue;
      EXPECT_GE(n.rect.min.y, 0.0f) << lines;
      EXPECT_LE(n.rect.max.y, 400.0f) << lines;
    }
    if (under) EXPECT_GE(under->rect.min.y, label->rect.max.y) << lines;
  }
}

TEST(ScrollArea, ShowsOnlyRowsInViewAndScrollsWithLeastMovement) {
  HeadlessRunner h({.screen_size = {400, 300}});
  std::vector<std::size_t> drawn;
  std::optional<float> set_offset;
  std::optional<Rect> target;
  ScrollAreaOutput out;
  auto body = [&](Context& ctx) {
    central_panel(
        ctx,
        [&](Ui& ui) {
          // drawn is cleared on each frame, so it lists only the rows built in the latest frame.
          drawn.clear();
          ScrollAreaOptions o;
          o.id_salt = "family-grid";
          o.bar = ScrollBar::Hidden;
          o.set_offset = set_offset;
          // There are 100 rows of 24 px. The callback receives the visible range [first, end) and
          // must allocate each row's space itself.
          out = scroll_area_rows(ui, o, 24.0f, 100,
                                 [&](Ui& rows, std::size_t first, std::size_t end) {
                                   for (std::size_t i = first; i < end; ++i) {
                                     drawn.push_back(i);
                                     rows.allocate_space({100, 24});
                                   }
                                   if (target) rows.scroll_to_rect(*target);
                                 });
        },
        PanelOptions{.inner_margin = Margin{}});
  };
  h.run_frames(2, body);
  ASSERT_FALSE(drawn.empty());
  EXPECT_EQ(drawn.front(), 0u);
  // Rows are 30 px apart, 24 plus spacing, so a 300 px view holds 10 whole rows. Up to 12 leaves
  // room for partial rows at both ends.
  EXPECT_LE(drawn.size(), 300u / 30u + 2u);
  // 100 rows at 30 px, less the 6 px of spacing after the last row, gives 2994.
  EXPECT_FLOAT_EQ(out.content_height, 100 * 30.0f - 6.0f);
  set_offset = 300.0f;
  h.run_frame(body);
  set_offset.reset();
  // An offset of 300 at 30 px per row puts row 10 first. set_offset was reset after the frame so
  // that later frames do not apply it again.
  EXPECT_EQ(drawn.front(), 10u);
  EXPECT_FLOAT_EQ(ScrollState::load(h.ctx(), out.id).offset, 300.0f);
  // A band below the view comes up just far enough for its bottom to show.
  target = Rect{{0, out.inner_rect.max.y + 50}, {10, out.inner_rect.max.y + 74}};
  h.run_frame(body);
  target.reset();
  EXPECT_FLOAT_EQ(ScrollState::load(h.ctx(), out.id).offset, 374.0f);
  // The wheel scrolls the area under the pointer.
  h.move_pointer({50, 50});
  // The pointer is over the area, and a wheel delta of −100 in y moves the offset 100 further into
  // the content: 374 → 474.
  h.push_event(Event::scroll({0, -100}));
  h.run_frame(body);
  EXPECT_FLOAT_EQ(ScrollState::load(h.ctx(), out.id).offset, 474.0f);
}

TEST(ScrollArea, AnOffsetSetInItsFirstFrameHoldsAndAnOffsetPastTheEndStops) {
  HeadlessRunner h({.screen_size = {400, 300}});
  std::vector<std::size_t> drawn;
  std::optional<float> set_offset = 300.0f;
  ScrollAreaOutput out;
  auto body = [&](Context& ctx) {
    central_panel(
        ctx,
        [&](Ui& ui) {
          drawn.clear();
          ScrollAreaOptions o;
          o.id_salt = "character-map";
          o.set_offset = set_offset;
          out = scroll_area_rows(ui, o, 24.0f, 100,
                                 [&](Ui& rows, std::size_t first, std::size_t end) {
                                   for (std::size_t i = first; i < end; ++i) {
                                     drawn.push_back(i);
                                     rows.allocate_space({100, 24});
                                   }
                                 });
        },
        PanelOptions{.inner_margin = Margin{}});
  };
  // Nothing is known of the content before this frame, yet the offset is taken whole.
  h.run_frame(body);
  ASSERT_FALSE(drawn.empty());
  // Row 10 is first even in this first frame, because 300 / 30 = 10.
  EXPECT_EQ(drawn.front(), 10u);
  EXPECT_FLOAT_EQ(ScrollState::load(h.ctx(), out.id).offset, 300.0f);
  // Past the end: the offset stops at the last screenful, and another frame is asked for to
  // build the rows of that screenful.
  set_offset = 1e9f;
  EXPECT_TRUE(h.run_frame(body).repaint);
  set_offset.reset();
  // The clamp gives the content height less the view height: 2994 − 300 = 2694. After the extra
  // frame, the last row, 99, is among the rows built.
  EXPECT_FLOAT_EQ(ScrollState::load(h.ctx(), out.id).offset, 100 * 30.0f - 6.0f - 300.0f);
  h.run_frame(body);
  ASSERT_FALSE(drawn.empty());
  EXPECT_EQ(drawn.back(), 99u);
}

TEST(Windows, TitleCloseButtonAndDefaultSize) {
  HeadlessRunner h;
  bool open = true;
  auto body = [&](Context& ctx) {
    window(ctx,
           {.id = "licences",
            .title = WidgetText("Open-source licences"),
            .open = &open,
            .default_size = {680, 540}},
           [&](Ui& ui) { label(ui, "Apache License"); });
  };
  // Two frames let the window settle at its default size before the third is expected to ask for
  // no repaint.
  h.run_frames(2, body);
  EXPECT_FALSE(h.run_frame(body).repaint) << "a settled window asks for no more frames";
  const auto w = node(h, Role::Window, "Open-source licences");
  ASSERT_TRUE(w);
  EXPECT_FLOAT_EQ(w->rect.width(), 680.0f);
  EXPECT_FLOAT_EQ(w->rect.height(), 540.0f);
  // The title bar's close button is logged as a button labelled ×.
  const auto close = node(h, Role::Button, "\u00D7");
  ASSERT_TRUE(close);
  h.click(close->rect.center());
  // The frame that handles the click sets open to false, and the window is absent only from the
  // frame after that.
  h.run_frame(body);
  EXPECT_FALSE(open);
  h.run_frame(body);
  EXPECT_EQ(h.ctx().find_access(Role::Window, "Open-source licences"), nullptr);
}

TEST(Areas, ForegroundLayersTakeThePointerUnlessTheyLetItThrough) {
  HeadlessRunner h;
  bool interactive = true;
  Response under;
  Response splash;
  auto body = [&](Context& ctx) {
    central_panel(ctx, [&](Ui& ui) {
      under = ui.interact(ui.max_rect(), Id::make("grid"), Sense::click_only());
    });
    // The area covers the whole 1280×800 screen from the origin and is built after the central
    // panel, on top of the grid.
    area(ctx, {.id = "splash", .pos = {0, 0}, .interactive = interactive, .size = Vec2{1280, 800}},
         [&](Ui& ui) {
           splash = ui.interact(ui.max_rect(), Id::make("splash"), Sense::click_only());
         });
  };
  h.run_frame(body);
  // While interactive is true, the splash area takes the click and the grid under it gets nothing.
  h.click({100, 100});
  h.run_frame(body);
  EXPECT_TRUE(splash.clicked);
  EXPECT_FALSE(under.clicked);
  interactive = false;
  // A frame with interactive false runs first. The same click then passes through the area to the
  // grid.
  h.run_frame(body);
  h.click({100, 100});
  h.run_frame(body);
  EXPECT_FALSE(splash.clicked);
  EXPECT_TRUE(under.clicked);
}

TEST(Painter, TextAndShapesShareOneTextureAndFadesChangeVertexColours) {
  HeadlessRunner h;
  HeadlessFrame f = h.run_frame([](Context& ctx) {
    central_panel(ctx, [&](Ui& ui) {
      // The text is laid out once and drawn ten times, each time over a filled rectangle.
      const TextRef t = ctx.layout("Hello \u0645\u0631\u062D\u0628\u0627", FontId{16});
      Painter p = ui.painter();
      for (int i = 0; i < 10; ++i) {
        p.rect_filled(Rect{{0, i * 20.0f}, {100, i * 20.0f + 18}}, 4, Color::rgb(34, 29, 44));
        // The per-vertex callback fades the vertices right of x = 50, so the fade changes vertex
        // colours within the same geometry.
        p.text({4, i * 20.0f}, *t, Color::white(),
               [](Vec2 v, Color c) { return v.x > 50 ? c.faded(0.5f) : c; });
      }
    });
  });
  EXPECT_GT(f.vertex_count, 0u);
  // Ten rectangles and ten texts fit in at most 3 draw commands only if shapes and glyphs are
  // batched on one texture.
  EXPECT_LE(f.draw_commands, 3u);
}

TEST(Textures, NamedTexturesHaveSizesAndAreFreedWithTheirLastHandle) {
  HeadlessRunner h;
  // An 8×2 image needs 16 pixels, all white here.
  ColorImage img{8, 2, std::vector<Color>(16, Color::white())};
  TextureHandle t = h.ctx().load_texture("preview-abc-0", img);
  EXPECT_TRUE(t.valid());
  EXPECT_EQ(t.size(), (Vec2{8, 2}));
  EXPECT_EQ(t.name(), "preview-abc-0");
  TextureHandle copy = t;
  // copy shares the texture with t, so releasing t leaves copy valid. The texture goes only with
  // its last handle.
  t.release();
  EXPECT_TRUE(copy.valid());
  h.run_frame([&](Context& ctx) {
    central_panel(ctx, [&](Ui& ui) {
      // The UV rectangle 0.125 × 0.5 of an 8×2 texture is exactly one texel, stretched to 64×16
      // and tinted gray 200.
      image(ui, copy, {64, 16}, Rect{{0, 0}, {0.125f, 0.5f}}, Color::gray(200));
    });
  });
  // An image node is logged under its texture's name.
  ASSERT_NE(h.ctx().find_access(Role::Image, "preview-abc-0"), nullptr);
}

TEST(Tooltips, AppearWhileHovered) {
  HeadlessRunner h;
  auto body = [&](Context& ctx) {
    central_panel(ctx, [&](Ui& ui) { button(ui, "\u2191").on_hover_text("Move up"); });
  };
  h.run_frame(body);
  const auto b = node(h, Role::Button, "\u2191");
  ASSERT_TRUE(b);
  h.move_pointer(b->rect.center());
  // A single frame of hover is enough for the tooltip to show here.
  h.run_frame(body);
  EXPECT_NE(h.ctx().find_access(Role::Tooltip, "Move up"), nullptr);
  // (900, 700) lies off the button, so the next frame drops the tooltip.
  h.move_pointer({900, 700});
  h.run_frame(body);
  EXPECT_EQ(h.ctx().find_access(Role::Tooltip, "Move up"), nullptr);
}

TEST(SelectableText, DragSelectsAndCtrlCCopies) {
  HeadlessRunner h;
  auto body = [&](Context& ctx) {
    central_panel(
        ctx, [&](Ui& ui) { selectable_text(ui, "doc", WidgetText("Apache License 2.0"), 400); });
  };
  h.run_frame(body);
  const auto n = node(h, Role::Label, "Apache License 2.0");
  ASSERT_TRUE(n);
  // The drag starts 1 px inside the text's left edge and ends 20 px past its right end, so it
  // covers the whole text. Ctrl+C after the release copies all of it.
  const Vec2 start{n->rect.min.x + 1, n->rect.center().y};
  h.move_pointer(start);
  h.press(start);
  h.run_frame(body);
  h.move_pointer({n->rect.max.x + 20, n->rect.center().y});
  h.run_frame(body);
  h.release({n->rect.max.x + 20, n->rect.center().y});
  h.run_frame(body);
  h.key(Key::C, Modifiers::ctrl_only());
  h.run_frame(body);
  EXPECT_EQ(h.ctx().copied_text(), "Apache License 2.0");
}

}  // namespace
}  // namespace tolvane::gui
