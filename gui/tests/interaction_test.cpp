/*
 * Drives the immediate-mode UI through HeadlessRunner to check how pointer, key, wheel and text
 * input reach widgets. Each test builds a frame body, a functor or lambda that lays out widgets
 * and stores their Responses, queues input on the runner, then calls run_frame and inspects what
 * the body saw. Input queued before a run_frame is delivered in that frame, and the stored
 * Responses hold only the latest frame, so every check follows a run. run_frame also returns
 * whether the context wants another frame, read through its repaint field.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <thread>

#include "gui/containers.h"
#include "gui/headless.h"
#include "gui/ui.h"
#include "gui/widgets.h"

namespace tolvane::gui {
namespace {

// A copy of the last frame's node (the log is replaced by every frame).
std::optional<AccessNode> node(HeadlessRunner& h, Role role, std::string_view label) {
  const AccessNode* n = h.ctx().find_access(role, label);
  // The pointer would dangle once the next frame replaces the log, so the node is copied out;
  // nullopt when no node has that role and label.
  return n != nullptr ? std::optional<AccessNode>(*n) : std::nullopt;
}

// Two rectangles that overlap in [60, 100) x [0, 40): `under` is sensed first, `over` second.
struct Overlap {
  Rect under{{0, 0}, {100, 40}};
  Rect over{{60, 0}, {160, 40}};
  Sense over_sense = Sense::click_and_drag();
  Response a;
  Response b;
  // The Responses are kept in the functor so a test can read them after run_frame; it is passed by
  // std::ref so those writes land in the test's own object.
  void operator()(Context& ctx) {
    central_panel(ctx, [&](Ui& ui) {
      a = ui.interact(under, Id::make("under"), Sense::click_and_drag());
      b = ui.interact(over, Id::make("over"), over_sense);
    });
  }
};

TEST(Interaction, TheTopmostRectangleTakesClicksAndHover) {
  HeadlessRunner h;
  Overlap o;
  // One frame with no input first, so both rectangles exist before any pointer event arrives.
  h.run_frame(std::ref(o));
  // (80, 20) lies in the overlap, so only `over` may hover; (20, 20) below lies in `under` alone.
  h.move_pointer({80, 20});
  h.run_frame(std::ref(o));
  EXPECT_TRUE(o.b.hovered);
  EXPECT_FALSE(o.a.hovered);
  h.click({80, 20});
  h.run_frame(std::ref(o));
  EXPECT_TRUE(o.b.clicked);
  EXPECT_FALSE(o.a.clicked);
  h.click({20, 20});
  h.run_frame(std::ref(o));
  EXPECT_TRUE(o.a.clicked);
  EXPECT_FALSE(o.b.clicked);
}

TEST(Interaction, DoubleClickWithinTheTime) {
  HeadlessRunner h;
  Overlap o;
  h.run_frame(std::ref(o));
  // (120, 10) is inside `over` only, so `under` plays no part in the double-click checks.
  h.click({120, 10});
  h.run_frame(std::ref(o));
  EXPECT_TRUE(o.b.clicked);
  EXPECT_FALSE(o.b.double_clicked);
  h.advance_time(0.2);
  // 0.2 s later and one pixel away still counts as a double click.
  h.click({121, 11});
  h.run_frame(std::ref(o));
  EXPECT_TRUE(o.b.double_clicked);
  // Too late for a double click.
  h.advance_time(1.0);
  h.click({121, 11});
  h.run_frame(std::ref(o));
  // After the 1.0 s pause the click is a fresh single one, and 0.5 s is already too long for the
  // next to be a double: the window lies between 0.2 and 0.5 s.
  h.advance_time(0.5);
  h.click({121, 11});
  h.run_frame(std::ref(o));
  EXPECT_TRUE(o.b.clicked);
  EXPECT_FALSE(o.b.double_clicked);
}

TEST(Interaction, DragReportsThePointerAndIsNoClick) {
  HeadlessRunner h;
  Overlap o;
  h.run_frame(std::ref(o));
  h.move_pointer({70, 20});
  // The press in the overlap belongs to `over`; without movement it is not yet a drag.
  h.press({70, 20});
  h.run_frame(std::ref(o));
  EXPECT_TRUE(o.b.pointer_down_on);
  EXPECT_FALSE(o.b.dragged);
  h.move_pointer({90, 25});
  h.run_frame(std::ref(o));
  EXPECT_TRUE(o.b.dragged);
  EXPECT_TRUE(o.b.drag_started);
  ASSERT_TRUE(o.b.interact_pointer_pos.has_value());
  EXPECT_EQ(*o.b.interact_pointer_pos, (Vec2{90, 25}));
  EXPECT_FALSE(o.a.dragged);
  h.move_pointer({300, 300});  // outside both: the drag goes on
  h.run_frame(std::ref(o));
  EXPECT_TRUE(o.b.dragged);
  // drag_delta is the movement since the previous frame, not since the press: (300, 300) - (90,
  // 25) = (210, 275), whereas from the press at (70, 20) it would be (230, 280).
  EXPECT_EQ(o.b.drag_delta, (Vec2{210, 275}));
  h.release({300, 300});
  h.run_frame(std::ref(o));
  EXPECT_TRUE(o.b.drag_stopped);
  // A press and release with movement in between ends a drag and reports no click.
  EXPECT_FALSE(o.b.clicked);
}

TEST(Interaction, HoverOnlyRectanglesAboveStillHoverButLetClicksThrough) {
  HeadlessRunner h;
  Overlap o;
  // With hover-only sensing `over` still hovers but no longer blocks `under`.
  o.over_sense = Sense::hover();
  h.run_frame(std::ref(o));
  h.click({80, 20});
  h.run_frame(std::ref(o));
  EXPECT_TRUE(o.b.hovered);
  EXPECT_TRUE(o.a.hovered);
  EXPECT_TRUE(o.a.clicked);
  EXPECT_FALSE(o.b.clicked);
}

TEST(Interaction, AWindowAndAModalBlockWhatLiesBelow) {
  HeadlessRunner h;
  bool show_modal = false;
  bool backdrop_clicked = false;
  Response panel_button;
  Response modal_button;
  auto body = [&](Context& ctx) {
    central_panel(ctx, [&](Ui& ui) {
      // The button covers the whole 1280 x 800 screen, so any click reaches it unless something
      // above blocks it.
      panel_button =
          ui.interact(Rect{{0, 0}, {1280, 800}}, Id::make("bg-button"), Sense::click_only());
    });
    if (show_modal) {
      backdrop_clicked = modal(ctx, "notice", [&](Ui& ui) {
        ui.set_width(300);
        modal_button = button(ui, "OK");
      });
    }
  };
  h.run_frame(body);
  h.click({10, 10});
  h.run_frame(body);
  EXPECT_TRUE(panel_button.clicked);

  show_modal = true;
  // Several frames pass before the click so the modal is in place when input arrives.
  h.run_frames(3, body);
  h.click({10, 10});
  h.run_frame(body);
  EXPECT_FALSE(panel_button.clicked) << "the backdrop blocks the panel";
  // modal returns true when its backdrop, not its contents, took the click.
  EXPECT_TRUE(backdrop_clicked);

  // Escape is not the modal's business.
  h.key(Key::Escape);
  h.run_frame(body);
  EXPECT_FALSE(backdrop_clicked);
  // The modal neither reports Escape as a backdrop click nor consumes it; the key stays pressed
  // for other code.
  EXPECT_TRUE(h.ctx().input().key_pressed(Key::Escape));

  const auto ok = node(h, Role::Button, "OK");
  ASSERT_TRUE(ok);
  // The OK button's position comes from the accessibility log, not from hard-coded layout numbers.
  h.click(ok->rect.center());
  h.run_frame(body);
  EXPECT_TRUE(modal_button.clicked);
  EXPECT_FALSE(backdrop_clicked);
  EXPECT_FALSE(panel_button.clicked);
}

TEST(Interaction, KeysAreConsumedByKeyAndModifiers) {
  HeadlessRunner h;
  h.key(Key::F, Modifiers::ctrl_only());
  h.key(Key::Escape);
  h.run_frame([](Context& ctx) {
    EXPECT_TRUE(ctx.input().any_key_pressed());
    // consume_key matches modifiers exactly: Ctrl+F is not taken by a request without modifiers,
    // and once taken it cannot be taken again.
    EXPECT_FALSE(ctx.input().consume_key(Modifiers::none(), Key::F));
    EXPECT_TRUE(ctx.input().consume_key(Modifiers::ctrl_only(), Key::F));
    EXPECT_FALSE(ctx.input().consume_key(Modifiers::ctrl_only(), Key::F));
    EXPECT_TRUE(ctx.input().consume_key(Modifiers::none(), Key::Escape));
    // Once both queued keys are consumed nothing counts as pressed.
    EXPECT_FALSE(ctx.input().any_key_pressed());
  });
}

TEST(Interaction, AFrameThatTakesAKeyOrTextIsFollowedByOneMore) {
  // A key pressed and released within one frame leaves no event to draw what it changed in a
  // panel drawn before the widget that took it.
  HeadlessRunner h;
  const auto consume_enter = [](Context& ctx) {
    ctx.input().consume_key(Modifiers::none(), Key::Enter);
  };
  // A first frame with no input, so each case below starts from a settled runner; the cases then
  // run in order on the same runner.
  h.run_frame(consume_enter);
  const struct {
    const char* what;
    std::vector<Event> events;
    bool another;
  } cases[] = {
      {"press and release", {Event::key_press(Key::Enter), Event::key_release(Key::Enter)}, true},
      {"text", {Event::text_input("\u0628")}, true},
      {"release alone", {Event::key_release(Key::Enter)}, false},
      {"nothing", {}, false},
  };
  for (const auto& c : cases) {
    for (const Event& e : c.events) h.push_event(e);
    // Press plus release, and text that nothing consumes, still ask for one more frame; a lone
    // release or no event asks for none.
    EXPECT_EQ(h.run_frame(consume_enter).repaint, c.another) << c.what;
  }
}

TEST(Interaction, ADragAsksForAFrameOnlyWhenThePointerMoved) {
  // A button held still on a drag drew frame after frame, a core's worth of work for nothing.
  HeadlessRunner h;
  const Id id = Id::make("handle");
  const auto handle = [&](Context& ctx) {
    central_panel(ctx, [&](Ui& ui) {
      ui.interact(Rect{{0, 0}, {100, 100}}, id, Sense::click_and_drag());
    });
  };
  h.run_frame(handle);
  h.move_pointer({50, 50});
  h.press({50, 50});
  // Press, drag start and drag move each ask for a frame; three frames held still ask for none;
  // the release asks for one and nothing follows it.
  EXPECT_TRUE(h.run_frame(handle).repaint) << "the press";
  h.move_pointer({50, 70});
  EXPECT_TRUE(h.run_frame(handle).repaint) << "the drag starts";
  h.move_pointer({50, 80});
  EXPECT_TRUE(h.run_frame(handle).repaint) << "the drag moves";
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(h.run_frame(handle).repaint) << "held still " << i;
  h.release({50, 80});
  EXPECT_TRUE(h.run_frame(handle).repaint) << "the release";
  EXPECT_FALSE(h.run_frame(handle).repaint) << "after the release";
}

TEST(Interaction, EachWheelTurnGoesToTheAreaUnderThePointerWhereItTurned) {
  // A busy window takes several events in one frame; a turn over one list followed by a move
  // onto another must still scroll the first, and no turn may be lost or go elsewhere.
  HeadlessRunner h({.screen_size = {400, 400}});
  ScrollAreaOutput upper;
  ScrollAreaOutput lower;
  auto body = [&](Context& ctx) {
    central_panel(
        ctx,
        [&](Ui& ui) {
          auto list = [&](std::string_view id) {
            ScrollAreaOptions o;
            o.id_salt = id;
            o.max_height = 150.0f;
            return scroll_area(ui, o, [](Ui& rows, ScrollFrame&) {
              rows.allocate_space({100, 2000});
            });
          };
          upper = list("upper");
          ui.add_space(20.0f);
          lower = list("lower");
        },
        PanelOptions{.inner_margin = Margin{}});
  };
  h.run_frames(2, body);
  const Vec2 over_upper = upper.inner_rect.center();
  const Vec2 over_lower = lower.inner_rect.center();
  // Ten points below the upper list's inner rectangle, where the test expects neither list to take
  // a turn.
  const Vec2 between{over_upper.x, upper.inner_rect.max.y + 10.0f};
  auto offset = [&](const ScrollAreaOutput& o) { return ScrollState::load(h.ctx(), o.id).offset; };

  h.move_pointer(over_upper);
  // Ten turns of -50 queued over the upper list, then the pointer moves before the frame runs;
  // each turn must still go to the upper list: 10 x 50 = 500, while the lower one stays at 0.
  for (int i = 0; i < 10; ++i) h.push_event(Event::scroll({0, -50}));
  h.move_pointer(over_lower);
  h.run_frame(body);
  EXPECT_FLOAT_EQ(offset(upper), 500.0f);
  EXPECT_FLOAT_EQ(offset(lower), 0.0f);

  // -30 falls on the lower list, where the pointer still is (lower 30); +20 on the upper (500 - 20
  // = 480); -1000 between the lists reaches neither.
  h.push_event(Event::scroll({0, -30}));
  h.move_pointer(over_upper);
  h.push_event(Event::scroll({0, 20}));
  h.move_pointer(between);
  h.push_event(Event::scroll({0, -1000}));
  h.run_frame(body);
  EXPECT_FLOAT_EQ(offset(upper), 480.0f);
  EXPECT_FLOAT_EQ(offset(lower), 30.0f);
  EXPECT_FALSE(h.run_frame(body).repaint) << "the wheel leaves nothing for later frames";
  EXPECT_FLOAT_EQ(offset(upper), 480.0f);
  EXPECT_FLOAT_EQ(offset(lower), 30.0f);
}

TEST(Interaction, FocusMemoryRepaintAndClipboard) {
  HeadlessRunner h;
  const Id id = Id::make("font-search");
  h.run_frame([&](Context& ctx) {
    ctx.request_focus(id);
    // Memory is keyed by id and type: the same id read as float finds nothing.
    ctx.memory().data<int>(Id::make("counter")) = 7;
    ctx.copy_text("\u0628");
    ctx.request_repaint_after(0.5);
    central_panel(ctx, [&](Ui& ui) {
      ui.interact(Rect{{0, 0}, {10, 10}}, id, Sense::click_only());
    });
  });
  EXPECT_TRUE(h.ctx().has_focus(id));
  EXPECT_EQ(*h.ctx().memory().find<int>(Id::make("counter")), 7);
  EXPECT_EQ(h.ctx().memory().find<float>(Id::make("counter")), nullptr);
  EXPECT_EQ(h.ctx().copied_text(), "\u0628");
  // A focused widget that is no longer drawn loses the focus.
  h.run_frame({});
  EXPECT_FALSE(h.ctx().has_focus(id));

  // A repaint asked for from another thread reaches the context.
  RepaintHandle handle = h.ctx().repaint_handle();
  // The handle is copied into the thread; the request is seen after join, and take_repaint_request
  // consumes it, so the second call is false.
  std::thread([handle] { handle.request_repaint(); }).join();
  EXPECT_TRUE(h.take_repaint_request());
  EXPECT_FALSE(h.take_repaint_request());
}

}  // namespace
}  // namespace tolvane::gui
