// Floating windows and tooltips stay where the user can reach them: a title-bar drag moves a
// window by exactly the pointer's travel after the press, and a drag or a grip taken out past an
// edge and back ends where it was pressed, also when the last move and the release come in one
// frame; every window lies on the screen whatever moved it, a window that fits its content is
// centred by its real size, the resize grip resizes, a body taller than its window scrolls, a
// list never shrinks to a sliver, a tooltip near an edge lies wholly inside the screen, and a
// button held still on a bar, the grip or the title asks for no frame.

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <optional>
#include <string>

#include "gui/containers.h"
#include "gui/headless.h"
#include "gui/ui.h"
#include "gui/widgets.h"

namespace tolvane::gui {
namespace {

constexpr float kEps = 0.01f;

std::optional<AccessNode> node(HeadlessRunner& h, Role role, std::string_view label) {
  const AccessNode* n = h.ctx().find_access(role, label);
  return n != nullptr ? std::optional<AccessNode>(*n) : std::nullopt;
}

bool inside(const Rect& r, const Rect& screen) {
  return r.min.x >= screen.min.x - kEps && r.min.y >= screen.min.y - kEps &&
         r.max.x <= screen.max.x + kEps && r.max.y <= screen.max.y + kEps;
}

// A window "Tools" with a body of `body_height` px; a fixed size unless `fit`.
struct ToolWindow {
  bool open = true;
  bool fit = false;
  bool resizable = true;
  bool rtl = false;
  float body_height = 200.0f;
  std::optional<Vec2> pos = Vec2{300.0f, 200.0f};
  std::function<void(Ui&)> content;
  void operator()(Context& ctx) {
    central_panel(ctx, [](Ui&) {});
    window(ctx,
           WindowOptions{.id = "tools",
                         .title = WidgetText("Tools", rtl),
                         .open = &open,
                         .default_size = {400.0f, fit ? 0.0f : 300.0f},
                         .resizable = resizable,
                         .default_pos = pos},
           [&](Ui& ui) {
             ui.allocate_space({300.0f, body_height});
             if (content) content(ui);
           });
  }
  static Rect rect(HeadlessRunner& h) { return node(h, Role::Window, "Tools")->rect; }
};

// A point on the title bar, clear of the close button.
Vec2 on_title(const Rect& window) {
  return window.min + Vec2{40.0f, 10.0f};
}

// Presses at `from` in one frame, moves to `to` in the next and releases there, then lets the
// window settle.
void drag(HeadlessRunner& h, ToolWindow& w, Vec2 from, Vec2 to) {
  h.move_pointer(from);
  h.press(from);
  h.run_frame(std::ref(w));
  h.move_pointer(to);
  h.run_frame(std::ref(w));
  h.release(to);
  h.run_frames(2, std::ref(w));
}

TEST(WindowDrag, MovesByThePointersTravelAfterThePressOnly) {
  struct Case {
    const char* what;
    Vec2 pointer_before;  // where the pointer was before the frame of the press
    Vec2 same_frame;      // travel after the press within the frame of the press
    Vec2 next_frame;      // travel in the frame after
  };
  const Case cases[] = {
      {"pressed as the pointer arrives, then dragged", {1000, 700}, {0, 0}, {50, 30}},
      {"pressed and dragged in the frame it arrives", {1000, 700}, {50, 30}, {0, 0}},
      {"pressed and dragged in two frames", {20, 20}, {-25, 40}, {-25, 10}},
  };
  for (const Case& c : cases) {
    HeadlessRunner h;
    ToolWindow w;
    h.move_pointer(c.pointer_before);
    h.run_frames(2, std::ref(w));
    const Rect start = ToolWindow::rect(h);
    const Vec2 grab = on_title(start);
    h.move_pointer(grab);
    h.press(grab);
    h.move_pointer(grab + c.same_frame);
    h.run_frame(std::ref(w));
    h.move_pointer(grab + c.same_frame + c.next_frame);
    h.run_frame(std::ref(w));
    h.release(grab + c.same_frame + c.next_frame);
    h.run_frames(2, std::ref(w));
    const Rect end = ToolWindow::rect(h);
    const Vec2 moved = end.min - start.min;
    EXPECT_NEAR(moved.x, c.same_frame.x + c.next_frame.x, kEps) << c.what;
    EXPECT_NEAR(moved.y, c.same_frame.y + c.next_frame.y, kEps) << c.what;
    EXPECT_NEAR(end.width(), start.width(), kEps) << c.what;
  }
}

TEST(WindowPlacement, ADragPastAnyEdgeLeavesTheWholeWindowOnTheScreen) {
  const Vec2 moves[] = {{-2000, 0}, {2000, 0}, {0, -2000}, {0, 2000}, {-900, -900}, {900, 900}};
  for (const Vec2 moved : moves) {
    HeadlessRunner h;
    ToolWindow w;
    h.run_frames(2, std::ref(w));
    const Vec2 grab = on_title(ToolWindow::rect(h));
    drag(h, w, grab, grab + moved);
    const Rect screen = h.ctx().screen_rect();
    const Rect r = ToolWindow::rect(h);
    EXPECT_TRUE(inside(r, screen)) << moved.x << "," << moved.y;
    const auto close = node(h, Role::Button, "\u00D7");
    ASSERT_TRUE(close.has_value());
    EXPECT_TRUE(inside(close->rect, screen)) << moved.x << "," << moved.y;
    // The title bar still answers: a drag back moves the window again.
    const Vec2 again = on_title(r);
    drag(h, w, again, again + Vec2{moved.x > 0 ? -30.0f : 30.0f, moved.y > 0 ? -30.0f : 30.0f});
    EXPECT_NE(ToolWindow::rect(h).min, r.min) << moved.x << "," << moved.y;
  }
}

// Presses at `from`, goes out to `to` and back to `from` in `steps` frames each way (one frame
// each way for a jump), then releases. Returns the window's place while it was out.
// With `release_in_last_move`, the last move back and the release come in one frame, as a busy
// window takes them.
Rect drag_out_and_back(HeadlessRunner& h, ToolWindow& w, Vec2 from, Vec2 to, int steps,
                       bool release_in_last_move) {
  h.move_pointer(from);
  h.press(from);
  h.run_frame(std::ref(w));
  for (int i = 1; i <= steps; ++i) {
    h.move_pointer(from + (to - from) * (static_cast<float>(i) / static_cast<float>(steps)));
    h.run_frame(std::ref(w));
  }
  h.run_frame(std::ref(w));
  const Rect out = ToolWindow::rect(h);
  for (int i = 1; i <= steps; ++i) {
    h.move_pointer(to + (from - to) * (static_cast<float>(i) / static_cast<float>(steps)));
    if (i < steps || !release_in_last_move) h.run_frame(std::ref(w));
  }
  h.release(from);
  h.run_frames(2, std::ref(w));
  return out;
}

// The window follows the pointer's whole travel since the press, held on the screen at each
// frame: whatever was held back at an edge is given back on the way in.
TEST(WindowDrag, OutPastAnEdgeAndBackEndsUnderThePointerAtThePressedPoint) {
  const Vec2 far[] = {{1700, 0}, {-1700, 0}, {0, -900}, {0, 900}, {1500, 900}, {-1500, -900}};
  for (const Vec2 travel : far) {
    for (const int steps : {1, 12}) {
      for (const bool together : {false, true}) {
        const std::string what = std::to_string(static_cast<int>(travel.x)) + "," +
                                 std::to_string(static_cast<int>(travel.y)) + " in " +
                                 std::to_string(steps) + (together ? ", released in the last" : "");
        HeadlessRunner h;
        ToolWindow w;
        h.run_frames(2, std::ref(w));
        const Rect start = ToolWindow::rect(h);
        const Vec2 grab = on_title(start);
        const Rect out = drag_out_and_back(h, w, grab, grab + travel, steps, together);
        EXPECT_TRUE(inside(out, h.ctx().screen_rect())) << what;
        const Rect end = ToolWindow::rect(h);
        EXPECT_NEAR(end.min.x, start.min.x, kEps) << what;
        EXPECT_NEAR(end.min.y, start.min.y, kEps) << what;
        EXPECT_EQ(end.size(), start.size()) << what;
      }
    }
  }
}

// The grip holds the window's other corner where it was and follows the pointer the same way.
TEST(WindowResize, TheGripOutPastAnEdgeAndBackEndsUnderThePointerAtThePressedPoint) {
  struct Case {
    bool rtl;
    Vec2 travel;
  };
  const Case cases[] = {{false, {1500, 0}},  {false, {0, 900}},    {false, {1500, 900}},
                        {true, {-1500, 0}},  {true, {-1500, 900}}, {false, {-1500, -900}},
                        {true, {1500, -900}}};
  for (const Case& c : cases) {
    for (const int steps : {1, 12}) {
      for (const bool together : {false, true}) {
        const std::string what = std::string(c.rtl ? "rtl " : "ltr ") +
                                 std::to_string(static_cast<int>(c.travel.x)) + "," +
                                 std::to_string(static_cast<int>(c.travel.y)) + " in " +
                                 std::to_string(steps) + (together ? ", released in the last" : "");
        HeadlessRunner h;
        ToolWindow w;
        w.rtl = c.rtl;
        h.run_frames(2, std::ref(w));
        const Rect start = ToolWindow::rect(h);
        const Vec2 grip =
            c.rtl ? Vec2{start.min.x + 5.0f, start.max.y - 5.0f} : start.max - Vec2{5, 5};
        const Rect out = drag_out_and_back(h, w, grip, grip + c.travel, steps, together);
        EXPECT_TRUE(inside(out, h.ctx().screen_rect())) << what;
        // The corner across from the grip stays where it was, however far the grip went.
        EXPECT_NEAR(c.rtl ? out.max.x : out.min.x, c.rtl ? start.max.x : start.min.x, kEps) << what;
        EXPECT_NEAR(out.min.y, start.min.y, kEps) << what;
        const Rect end = ToolWindow::rect(h);
        EXPECT_NEAR(end.min.x, start.min.x, kEps) << what;
        EXPECT_NEAR(end.min.y, start.min.y, kEps) << what;
        EXPECT_NEAR(end.width(), start.width(), kEps) << what;
        EXPECT_NEAR(end.height(), start.height(), kEps) << what;
      }
    }
  }
}

TEST(WindowPlacement, AShrinkingMainWindowBringsItsWindowsBackOnTheScreen) {
  struct Case {
    Vec2 pos;
    Vec2 screen;
  };
  const Case cases[] = {
      {{860, 480}, {760, 520}},  // right and bottom edges pass over the window
      {{860, 480}, {300, 200}},  // a screen smaller than the window
      {{0, 0}, {760, 520}},
  };
  for (const Case& c : cases) {
    HeadlessRunner h;
    ToolWindow w;
    w.pos = c.pos;
    h.run_frames(2, std::ref(w));
    h.set_screen_size(c.screen);
    h.run_frames(2, std::ref(w));
    const Rect screen = h.ctx().screen_rect();
    EXPECT_TRUE(inside(ToolWindow::rect(h), screen)) << c.screen.x;
    const auto close = node(h, Role::Button, "\u00D7");
    ASSERT_TRUE(close.has_value());
    EXPECT_TRUE(inside(close->rect, screen)) << c.screen.x;
    // Clicking the close button closes it.
    h.click(close->rect.center());
    h.run_frame(std::ref(w));
    EXPECT_FALSE(w.open) << c.screen.x;
  }
}

TEST(WindowPlacement, AWindowThatFitsItsContentIsCentredByItsRealSize) {
  for (const float body : {120.0f, 420.0f, 2000.0f}) {
    HeadlessRunner h;
    ToolWindow w;
    w.fit = true;
    w.resizable = false;
    w.pos.reset();
    w.body_height = body;
    h.run_frames(3, std::ref(w));
    const Rect screen = h.ctx().screen_rect();
    const Rect r = ToolWindow::rect(h);
    EXPECT_TRUE(inside(r, screen)) << body;
    if (body + 120.0f < screen.height()) {
      EXPECT_NEAR(r.center().x, screen.center().x, 0.5f) << body;
      EXPECT_NEAR(r.center().y, screen.center().y, 0.5f) << body;
      EXPECT_GT(r.height(), body) << body;
    } else {
      EXPECT_NEAR(r.height(), screen.height(), 0.5f) << "no taller than the screen";
    }
  }
}

TEST(WindowPlacement, ContentThatGrowsKeepsTheWindowOnTheScreen) {
  HeadlessRunner h;
  ToolWindow w;
  w.fit = true;
  w.pos = Vec2{100.0f, 500.0f};
  w.body_height = 100.0f;
  h.run_frames(3, std::ref(w));
  w.body_height = 500.0f;
  h.run_frames(3, std::ref(w));
  const Rect r = ToolWindow::rect(h);
  EXPECT_TRUE(inside(r, h.ctx().screen_rect()));
  EXPECT_GT(r.height(), 500.0f);
}

TEST(WindowResize, TheGripResizesWithinTheScreenAndAMinimum) {
  struct Case {
    const char* what;
    bool rtl;
    bool fit;
    Vec2 drag;
    Vec2 size_change;  // expected change of the window's size
  };
  const Case cases[] = {
      {"grow", false, false, {100, 80}, {100, 80}},
      {"shrink", false, false, {-60, -40}, {-60, -40}},
      {"a window that fitted its content", false, true, {50, 100}, {50, 100}},
      {"from the left corner in a right-to-left window", true, false, {-100, 50}, {100, 50}},
  };
  for (const Case& c : cases) {
    HeadlessRunner h;
    ToolWindow w;
    w.rtl = c.rtl;
    w.fit = c.fit;
    h.run_frames(3, std::ref(w));
    const Rect start = ToolWindow::rect(h);
    const Vec2 grip = c.rtl ? Vec2{start.min.x + 5.0f, start.max.y - 5.0f} : start.max - Vec2{5, 5};
    drag(h, w, grip, grip + c.drag);
    const Rect end = ToolWindow::rect(h);
    EXPECT_NEAR(end.width() - start.width(), c.size_change.x, kEps) << c.what;
    EXPECT_NEAR(end.height() - start.height(), c.size_change.y, kEps) << c.what;
    // The edge across from the grip stays put.
    if (c.rtl) {
      EXPECT_NEAR(end.max.x, start.max.x, kEps) << c.what;
    } else {
      EXPECT_NEAR(end.min.x, start.min.x, kEps) << c.what;
    }
    EXPECT_NEAR(end.min.y, start.min.y, kEps) << c.what;
  }
  // Dragged far inwards, the window keeps a usable size; far outwards, the screen's.
  HeadlessRunner h;
  ToolWindow w;
  h.run_frames(2, std::ref(w));
  for (const Vec2 moved : {Vec2{-2000, -2000}, Vec2{3000, 3000}}) {
    const Rect start = ToolWindow::rect(h);
    const Vec2 grip = start.max - Vec2{5, 5};
    drag(h, w, grip, grip + moved);
    const Rect end = ToolWindow::rect(h);
    EXPECT_TRUE(inside(end, h.ctx().screen_rect())) << moved.x;
    EXPECT_GE(end.width(), 200.0f) << moved.x;
    EXPECT_GE(end.height(), 60.0f) << moved.x;
  }
}

TEST(WindowResize, AWindowWithoutResizingHasNoGrip) {
  HeadlessRunner h;
  ToolWindow w;
  w.resizable = false;
  h.run_frames(2, std::ref(w));
  const Rect start = ToolWindow::rect(h);
  const Vec2 corner = start.max - Vec2{5, 5};
  drag(h, w, corner, corner + Vec2{100, 100});
  EXPECT_EQ(ToolWindow::rect(h).size(), start.size());
}

TEST(WindowPointer, AButtonHeldStillOnTheBodysBarTheGripOrTheTitleAsksForNoFrame) {
  // Each of them asked for a frame in every frame the button stayed down, pointer still or not.
  struct Case {
    const char* what;
    Vec2 (*press_at)(const Rect& window, float bar_width);
    Vec2 move;
  };
  const Case cases[] = {
      {"the body's scroll bar",
       [](const Rect& r, float bar) {
         return Vec2{r.max.x - 2.0f - bar / 2.0f, r.center().y};
       },
       {0.0f, 40.0f}},
      {"the resize grip",
       [](const Rect& r, float) {
         return r.max - Vec2{5, 5};
       },
       {30.0f, 20.0f}},
      {"the title bar", [](const Rect& r, float) { return on_title(r); }, {30.0f, 20.0f}},
  };
  for (const Case& c : cases) {
    HeadlessRunner h;
    ToolWindow w;
    w.body_height = 700.0f;  // taller than the window: its body has a bar
    h.run_frames(3, std::ref(w));
    const Vec2 at = c.press_at(ToolWindow::rect(h), h.ctx().style().scroll_bar_width);
    h.move_pointer(at);
    h.press(at);
    h.run_frame(std::ref(w));
    h.move_pointer(at + c.move);
    EXPECT_TRUE(h.run_frame(std::ref(w)).repaint) << c.what << ": the pointer moved";
    h.run_frames(2, std::ref(w));
    for (int i = 0; i < 3; ++i)
      EXPECT_FALSE(h.run_frame(std::ref(w)).repaint) << c.what << ": held still " << i;
    h.release(at + c.move);
    h.run_frames(2, std::ref(w));
  }
}

// A body taller than the window scrolls inside it: the wheel over the body brings its last
// button into the window, where a click reaches it.
TEST(WindowBody, ABodyTallerThanTheWindowScrollsToItsEnd) {
  struct Case {
    const char* what;
    bool fit;
    bool rtl;
    float body;
    Vec2 screen;
  };
  const Case cases[] = {
      {"a window that fits a body taller than the screen", true, false, 2000.0f, {760, 520}},
      {"the same, right to left", true, true, 2000.0f, {760, 520}},
      {"a window of a fixed size", false, false, 700.0f, {1280, 800}},
      {"a fixed size taller than the screen", false, true, 700.0f, {760, 260}},
  };
  for (const Case& c : cases) {
    HeadlessRunner h(HeadlessOptions{.screen_size = c.screen});
    ToolWindow w;
    w.fit = c.fit;
    w.rtl = c.rtl;
    w.pos.reset();
    w.body_height = c.body;
    bool reached = false;
    w.content = [&](Ui& ui) {
      if (button(ui, WidgetText("End", false)).clicked) reached = true;
    };
    h.run_frames(3, std::ref(w));
    const Rect r = ToolWindow::rect(h);
    EXPECT_TRUE(inside(r, h.ctx().screen_rect())) << c.what;
    h.move_pointer(r.center());
    h.push_event(Event::scroll({0.0f, -1.0e5f}));
    h.run_frames(3, std::ref(w));
    const auto end = node(h, Role::Button, "End");
    ASSERT_TRUE(end.has_value()) << c.what;
    EXPECT_TRUE(inside(end->rect, ToolWindow::rect(h))) << c.what;
    h.click(end->rect.center());
    h.run_frames(2, std::ref(w));
    EXPECT_TRUE(reached) << c.what;
  }
}

// A label at `where` whose tooltip is `tip`.
struct TipAt {
  Rect where;
  std::string tip;
  bool rtl = false;
  bool custom = false;  // a tooltip of any content, measured before it is shown
  void operator()(Context& ctx) {
    central_panel(ctx, [&](Ui& ui) {
      Response r = ui.interact(where, Id::make("tip-owner"), Sense::hover());
      if (custom) {
        r.on_hover_ui([&](Ui& tip_ui) { label(tip_ui, WidgetText(tip, rtl)); });
      } else {
        r.on_hover_text(tip, rtl);
      }
    });
  }
};

TEST(Tooltip, LiesWhollyInsideTheScreenNearEveryEdge) {
  const std::string name = "LATIN CAPITAL LETTER H WITH CIRCUMFLEX";
  const std::string arabic = "حرف لاتيني كبير H مع علامة الإمالة";
  const Vec2 screen{760, 520};
  struct Case {
    const char* what;
    Vec2 pointer;
    bool rtl;
    bool custom;
  };
  const Case cases[] = {
      {"right edge", {755, 200}, false, false},
      {"bottom right corner", {755, 515}, false, false},
      {"bottom edge", {300, 515}, false, false},
      {"right edge, Arabic", {755, 200}, true, false},
      {"left edge, Arabic", {2, 300}, true, false},
      {"right edge, any content", {755, 300}, false, true},
      {"bottom right corner, any content, Arabic", {755, 515}, true, true},
  };
  for (const Case& c : cases) {
    HeadlessRunner h(HeadlessOptions{.screen_size = screen});
    TipAt tip{Rect{{0, 0}, screen}, c.rtl ? arabic : name, c.rtl, c.custom};
    h.run_frame(std::ref(tip));
    h.move_pointer(c.pointer);
    h.run_frames(3, std::ref(tip));
    const Rect shown{{0, 0}, screen};
    std::optional<Rect> text;
    for (const AccessNode& n : h.ctx().access_log()) {
      if (n.label == tip.tip && (n.role == Role::Tooltip || n.role == Role::Label)) text = n.rect;
    }
    ASSERT_TRUE(text.has_value()) << c.what;
    EXPECT_TRUE(inside(*text, shown)) << c.what;
    EXPECT_FALSE(text->contains(c.pointer)) << c.what << ": the tooltip leaves the pointer free";
  }
}

// A hover text of any length and shape lies inside the window: wrapped, a word wider than the
// window broken, and a text taller than the window cut with "…" after what it shows.
TEST(Tooltip, AHoverTextOfAnyLengthFitsTheWindow) {
  std::string words;
  while (words.size() < 12000) words += "word ";
  const struct {
    const char* what;
    std::string text;
    std::string starts;  // what the shown text begins with
  } cases[] = {
      {"a long word", std::string(12000, 'W'), "WWWW"},
      {"many words", words, "word word"},
      {"punctuation alone", std::string(6000, '.'), "...."},
      {"separators alone",
       [] {
         std::string t;
         while (t.size() < 12000) t += "\u00B7 ";
         return t;
       }(),
       "\u00B7"},
  };
  for (const Vec2 screen : {Vec2{400, 300}, Vec2{1280, 800}}) {
    HeadlessRunner h(HeadlessOptions{.screen_size = screen});
    h.run_frame([](Context&) {});
    const Vec2 room = hover_text_room(h.ctx());
    for (const auto& c : cases) {
      const TextRef t = fit_hover_text(h.ctx(), c.text, [&](std::string_view text, float wrap) {
        return h.ctx().layout(text, TextFormat{h.ctx().style().font(TextStyle::Body), std::nullopt,
                                               false, false, wrap});
      });
      ASSERT_TRUE(t) << c.what;
      EXPECT_LE(t->size().x, room.x) << c.what << " at " << screen.x;
      EXPECT_LE(t->size().y, room.y) << c.what << " at " << screen.x;
      EXPECT_GT(t->rows().size(), 2u) << c.what << " at " << screen.x;
      EXPECT_TRUE(t->text().starts_with(c.starts)) << c.what << " at " << screen.x;
      EXPECT_TRUE(t->text().ends_with("\u2026")) << c.what << " at " << screen.x;
    }
  }
}

// An area as tall as its content settles on it, however little the content changed: else it
// would be left with a sliver to scroll (and its first row cut at the top once scrolled).
TEST(ScrollArea, AsTallAsItsContentFollowsItToTheLastFraction) {
  HeadlessRunner h;
  float content = 100.0f;
  auto body = [&](Context& ctx) {
    central_panel(ctx, [&](Ui& ui) {
      ScrollAreaOptions o;
      o.id_salt = "list";
      o.max_height = 245.0f;
      o.shrink_to_content = true;
      scroll_area(ui, o, [&](Ui& inner, ScrollFrame&) { inner.allocate_space({50.0f, content}); });
    });
  };
  h.run_frames(3, body);
  for (const float grown : {100.2f, 100.25f, 130.0f}) {
    content = grown;
    EXPECT_TRUE(h.run_frame(body).repaint) << grown;
    h.run_frame(body);
    const auto area = node(h, Role::ScrollArea, "list");
    ASSERT_TRUE(area.has_value());
    EXPECT_NEAR(area->rect.height(), grown, 0.001f) << grown;
  }
}

// A list with less room than its smallest scrolled size keeps that size (or its content's,
// when shorter) and runs past its region, which then scrolls; it is never cut to a sliver.
TEST(ScrollArea, InTooLittleRoomKeepsItsSmallestScrolledSize) {
  struct Case {
    float room;     // what its region has left
    bool shrink;    // as tall as its content at most
    float content;  // the list's content height
    float height;   // the list's expected height
  };
  const Case cases[] = {
      {12.0f, false, 400.0f, 100.0f},  {12.0f, true, 400.0f, 100.0f}, {12.0f, false, 40.0f, 40.0f},
      {150.0f, false, 400.0f, 150.0f}, {150.0f, true, 90.0f, 90.0f},
  };
  for (const Case& c : cases) {
    HeadlessRunner h;
    auto body = [&](Context& ctx) {
      central_panel(ctx, [&](Ui& ui) {
        Ui region =
            ui.child(Rect::from_min_size(ui.max_rect().min, {300.0f, c.room}), Layout::top_down());
        ScrollAreaOptions o;
        o.id_salt = "list";
        o.shrink_to_content = c.shrink;
        o.max_height = c.shrink ? 245.0f : std::numeric_limits<float>::infinity();
        o.min_scrolled_size = {64.0f, 100.0f};
        scroll_area(region, o, [&](Ui& inner, ScrollFrame&) {
          inner.allocate_space({50.0f, c.content});
        });
      });
    };
    h.run_frames(3, body);
    const auto area = node(h, Role::ScrollArea, "list");
    ASSERT_TRUE(area.has_value());
    EXPECT_NEAR(area->rect.height(), c.height, 0.01f)
        << c.room << " " << c.shrink << " " << c.content;
  }
}

}  // namespace
}  // namespace tolvane::gui
