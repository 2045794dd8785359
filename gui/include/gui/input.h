#pragma once

// Our own per-frame input: the events of the frame in arrival order (key presses with repeats
// and modifiers, text as UTF-8 including characters above U+FFFF, pointer, wheel, screenshots),
// taken from SDL by the window runner or injected by the headless runner. ImGui sees only the
// pointer; its keyboard navigation is off.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "gui/color.h"
#include "gui/geometry.h"

namespace tolvane::gui {

struct Modifiers {
  bool alt = false;
  bool ctrl = false;
  bool shift = false;
  bool super = false;
  static constexpr Modifiers none() { return {}; }
  static constexpr Modifiers ctrl_only() { return {false, true, false, false}; }
  static constexpr Modifiers shift_only() { return {false, false, true, false}; }
  bool any() const { return alt || ctrl || shift || super; }
  friend constexpr bool operator==(Modifiers, Modifiers) = default;
};

enum class Key : std::uint16_t {
  Unknown = 0,
  A,
  B,
  C,
  D,
  E,
  F,
  G,
  H,
  I,
  J,
  K,
  L,
  M,
  N,
  O,
  P,
  Q,
  R,
  S,
  T,
  U,
  V,
  W,
  X,
  Y,
  Z,
  Num0,
  Num1,
  Num2,
  Num3,
  Num4,
  Num5,
  Num6,
  Num7,
  Num8,
  Num9,
  Enter,
  Escape,
  Tab,
  Backspace,
  Delete,
  Insert,
  Space,
  Left,
  Right,
  Up,
  Down,
  Home,
  End,
  PageUp,
  PageDown,
  F1,
  F2,
  F3,
  F4,
  F5,
  F6,
  F7,
  F8,
  F9,
  F10,
  F11,
  F12,
  Minus,
  Plus,
};

enum class PointerButton : std::uint8_t { Primary = 0, Secondary = 1, Middle = 2 };

struct Event {
  enum class Kind : std::uint8_t {
    Key,            // key, pressed, repeat, modifiers
    Text,           // text (UTF-8, one or more characters)
    Paste,          // text from the clipboard (the runner turns Ctrl+V into one)
    PointerMoved,   // pos
    PointerButton,  // pos, button, pressed, modifiers
    PointerGone,    // the pointer left the window
    Scroll,         // delta in points (positive y: content moves down, i.e. scroll up)
    Screenshot,     // image: the frame asked for with Context::request_screenshot
    FocusChanged,   // pressed: the window has the keyboard focus
  };
  Kind kind = Kind::Key;
  Key key = Key::Unknown;
  bool pressed = false;
  bool repeat = false;
  Modifiers modifiers;
  std::string text;
  Vec2 pos;
  PointerButton button = PointerButton::Primary;
  Vec2 delta;
  std::shared_ptr<const ColorImage> image;

  static Event key_press(Key k, Modifiers m = {}, bool repeat = false);
  static Event key_release(Key k, Modifiers m = {});
  static Event text_input(std::string t);
  static Event paste(std::string t);
  static Event pointer_moved(Vec2 p);
  static Event pointer_button(Vec2 p, PointerButton b, bool pressed, Modifiers m = {});
  static Event scroll(Vec2 d);
};

// What a runner hands to a frame; the application's raw-input hook may change it.
struct RawInput {
  Vec2 screen_size;
  double time = 0.0;
  std::vector<Event> events;
  Modifiers modifiers;
  // Largest texture side of the renderer; none when unknown.
  std::optional<int> max_texture_side;
  bool focused = true;
};

// The input of the current frame.
class InputState {
 public:
  const std::vector<Event>& events() const { return events_; }
  Modifiers modifiers() const { return modifiers_; }
  double time() const { return time_; }
  float delta_time() const { return dt_; }
  std::optional<Vec2> pointer_pos() const { return pointer_; }
  bool pointer_down(PointerButton b = PointerButton::Primary) const {
    return down_[static_cast<int>(b)];
  }
  // A press (or release) of the button happened in this frame.
  bool pointer_pressed(PointerButton b = PointerButton::Primary) const;
  bool pointer_released(PointerButton b = PointerButton::Primary) const;
  std::optional<int> max_texture_side() const { return max_texture_side_; }

  // True when a press of `key` (repeats included) with exactly `mods` is in this frame; that
  // press is removed from the events.
  bool consume_key(Modifiers mods, Key key);
  bool key_pressed(Key key) const;
  // Any key press (not a release) in this frame, repeats included.
  bool any_key_pressed() const;
  // Removes the event at `i` (used by widgets that take text and key events).
  void remove_event(std::size_t i);

 private:
  friend class ContextImpl;
  std::vector<Event> events_;
  Modifiers modifiers_;
  double time_ = 0.0;
  float dt_ = 1.0f / 60.0f;
  std::optional<Vec2> pointer_;
  bool down_[3] = {false, false, false};
  bool pressed_[3] = {false, false, false};
  bool released_[3] = {false, false, false};
  std::optional<int> max_texture_side_;
};

}  // namespace tolvane::gui
