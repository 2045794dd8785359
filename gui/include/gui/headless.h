#pragma once

// A UI context with no window and no OpenGL: frames with injected input and clock, for tests
// and for the font audit. Fonts given before the first frame are in effect in that frame.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "gui/context.h"
#include "gui/input.h"

namespace tolvane::gui {

struct HeadlessOptions {
  Vec2 screen_size{1280.0f, 800.0f};
  double start_time = 0.0;
  double frame_interval = 1.0 / 60.0;  // the clock advances this much per frame
};

struct HeadlessFrame {
  bool repaint = false;        // the frame asked for another one now
  double repaint_after = 0.0;  // or after this many seconds (infinity: none)
  bool close = false;
  std::optional<std::string> copied_text;
  std::size_t vertex_count = 0;  // of everything drawn
  std::size_t draw_commands = 0;
};

class HeadlessRunner {
 public:
  explicit HeadlessRunner(HeadlessOptions options = {});
  Context& ctx() { return ctx_; }

  // Input of the next frame.
  void push_event(Event e) { events_.push_back(std::move(e)); }
  void move_pointer(Vec2 p) { push_event(Event::pointer_moved(p)); }
  void press(Vec2 p, PointerButton b = PointerButton::Primary) {
    push_event(Event::pointer_button(p, b, true));
  }
  void release(Vec2 p, PointerButton b = PointerButton::Primary) {
    push_event(Event::pointer_button(p, b, false));
  }
  // A press and a release at `p` in the same frame.
  void click(Vec2 p) {
    move_pointer(p);
    press(p);
    release(p);
  }
  void type_text(std::string text) { push_event(Event::text_input(std::move(text))); }
  void key(Key k, Modifiers m = {}) { push_event(Event::key_press(k, m)); }
  void set_modifiers(Modifiers m) { modifiers_ = m; }
  void set_screen_size(Vec2 size) { options_.screen_size = size; }
  // The clock of the next frame (otherwise it advances by the frame interval).
  void set_time(double t) { next_time_ = t; }
  void advance_time(double seconds) { next_time_ = time_ + seconds; }
  double time() const { return time_; }

  // True once after a repaint handle was used (from any thread).
  bool take_repaint_request();

  HeadlessFrame run_frame(const std::function<void(Context&)>& body);
  HeadlessFrame run_frames(int n, const std::function<void(Context&)>& body);

 private:
  HeadlessOptions options_;
  Context ctx_;
  std::vector<Event> events_;
  Modifiers modifiers_;
  double time_;
  std::optional<double> next_time_;
  bool first_ = true;
};

}  // namespace tolvane::gui
