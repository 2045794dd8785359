#pragma once

// A region of the interface (`Ui`): a rectangle with a layout that places widgets one after the
// other (top down, or in a row left to right or right to left), a clip rectangle, an id path
// and an enabled flag. Interaction (`Response`) is sensed on any rectangle with an id; where
// rectangles overlap, the one drawn last (the topmost) takes the pointer. Hover is judged
// against the previous frame's rectangles, as the user saw them.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "gui/access.h"
#include "gui/geometry.h"
#include "gui/id.h"
#include "gui/painter.h"
#include "gui/style.h"
#include "gui/text.h"

struct ImGuiWindow;

namespace tolvane::gui {

class Context;
struct ScrollFrame;

struct Sense {
  bool click = false;
  bool drag = false;
  bool focusable = false;
  static constexpr Sense hover() { return {}; }
  static constexpr Sense click_only() { return {true, false, false}; }
  static constexpr Sense drag_only() { return {false, true, false}; }
  static constexpr Sense click_and_drag() { return {true, true, false}; }
  bool interactive() const { return click || drag; }
};

class Response {
 public:
  Id id;
  Rect rect;
  Sense sense;
  bool enabled = true;
  bool hovered = false;
  bool clicked = false;         // pressed and released on it without dragging
  bool double_clicked = false;  // the second of two clicks within 0.3 s
  bool secondary_clicked = false;
  bool pressed = false;          // the primary button went down on it in this frame
  bool pointer_down_on = false;  // the primary button went down on it and is still held
  bool drag_started = false;
  bool dragged = false;
  bool drag_stopped = false;
  bool changed = false;  // the widget changed its value
  bool has_focus = false;
  bool lost_focus = false;
  std::optional<Vec2> interact_pointer_pos;  // where the pointer is while clicking or dragging
  Vec2 drag_delta;                           // pointer movement in this frame while dragged
  Vec2 drag_travel;                          // pointer movement from the press to now while dragged

  // Shows a tooltip with the text (laid out in the given direction) while hovered.
  Response& on_hover_text(std::string_view text, bool rtl = false);
  Response& on_hover_text(const TextRef& text);
  Response& on_hover_ui(const std::function<void(class Ui&)>& body);
  // Merges another response into this one (hover and clicks of either).
  Response& operator|=(const Response& other);

 private:
  friend class Ui;
  friend class ContextImpl;
  Context* ctx_ = nullptr;
};

enum class Direction : std::uint8_t { LeftToRight, RightToLeft, TopDown, BottomUp };
enum class Align : std::uint8_t { Min, Center, Max };

struct Layout {
  Direction main = Direction::TopDown;
  Align cross = Align::Min;
  bool cross_justify = false;  // items take the full cross extent

  static constexpr Layout top_down(Align a = Align::Min) { return {Direction::TopDown, a, false}; }
  static constexpr Layout left_to_right(Align a = Align::Center) {
    return {Direction::LeftToRight, a, false};
  }
  static constexpr Layout right_to_left(Align a = Align::Center) {
    return {Direction::RightToLeft, a, false};
  }
  bool horizontal() const {
    return main == Direction::LeftToRight || main == Direction::RightToLeft;
  }
};

class Ui {
 public:
  Ui(Context& ctx, ImGuiWindow* window, Id id, Rect max_rect, Rect clip, Layout layout);

  Context& ctx() const { return *ctx_; }
  const Style& style() const;
  Painter painter() const;
  Id id() const { return id_; }
  template <class... Salts>
  Id make_id(const Salts&... salts) const {
    return id_.with(salts...);
  }

  Rect max_rect() const { return max_rect_; }
  // The rectangle used so far by what was allocated.
  Rect min_rect() const { return min_rect_; }
  // The space left for the next item (the rest of max_rect in the layout's direction).
  Rect available_rect() const;
  Vec2 available_size() const { return available_rect().size(); }
  float available_width() const { return available_size().x; }
  float available_height() const { return available_size().y; }
  Vec2 cursor() const { return cursor_; }
  Rect clip_rect() const { return clip_; }
  void set_clip_rect(const Rect& r) { clip_ = r; }
  bool is_rect_visible(const Rect& r) const { return clip_.intersects(r); }
  const Layout& layout() const { return layout_; }
  bool enabled() const { return enabled_; }
  void set_enabled(bool enabled) { enabled_ = enabled_ && enabled; }
  bool interactive() const { return interactive_; }
  ImGuiWindow* window() const { return window_; }

  // Takes a rectangle of exactly `size` from the layout and senses it under an automatic id.
  Response allocate_exact_size(Vec2 size, Sense sense);
  // The same under a given id.
  Response allocate_exact_size(Vec2 size, Id id, Sense sense);
  // Takes a rectangle without sensing it.
  Rect allocate_space(Vec2 size);
  // Marks `rect` as used (the cursor moves past it) and senses it.
  Response allocate_rect(const Rect& rect, Sense sense);
  void add_space(float amount);
  // Fixes the region's width (its right edge) and counts it as used.
  void set_width(float width);
  // Makes the used rectangle at least this wide / high.
  void set_min_width(float width);
  void set_min_height(float height);
  // Makes the used rectangle include `r` without moving the cursor along the main axis.
  void expand_to_include(const Rect& r);
  // Senses `rect` under `id` without allocating it.
  Response interact(const Rect& rect, Id id, Sense sense);
  // An id for the next automatically numbered widget.
  Id next_auto_id();

  // Asks the enclosing scroll area to bring `rect` (screen coordinates) into view: with the
  // least movement when `align` is none, else with its top, centre or bottom at that place.
  void scroll_to_rect(const Rect& rect, std::optional<Align> align = std::nullopt);

  // Nested regions. Each takes the space its content used from this region.
  Response scope(const std::function<void(Ui&)>& body);
  Response push_id(Id salt, const std::function<void(Ui&)>& body);
  // A row (left to right, centred vertically) as high as the style's interaction height, or
  // higher when its items are.
  Response horizontal(const std::function<void(Ui&)>& body);
  // A row whose direction follows the reading direction: right to left when `rtl`.
  Response horizontal_dir(bool rtl, const std::function<void(Ui&)>& body);
  Response vertical(const std::function<void(Ui&)>& body);
  Response with_layout(Layout layout, const std::function<void(Ui&)>& body);
  // A child region over `max_rect` (no allocation in this region).
  Ui child(const Rect& max_rect, Layout layout) const;

  // Reports a widget to the accessibility log.
  void report(Role role, std::string label, const Response& r, bool selected = false,
              std::string value = {}) const;

  ScrollFrame* scroll_frame() const { return scroll_; }
  void set_scroll_frame(ScrollFrame* f) { scroll_ = f; }
  void set_interactive(bool on) { interactive_ = on; }

 private:
  Rect next_rect(Vec2 size) const;
  void advance(const Rect& r);
  Response child_scope(Layout layout, Rect max_rect, const std::function<void(Ui&)>& body);

  Context* ctx_;
  ImGuiWindow* window_;
  Id id_;
  Rect max_rect_;
  Rect min_rect_ = Rect::nothing();
  Vec2 cursor_;
  Rect clip_;
  Layout layout_;
  float row_height_ = 0.0f;  // cross extent of a horizontal layout so far
  bool enabled_ = true;
  bool interactive_ = true;
  std::uint32_t auto_id_ = 0;
  ScrollFrame* scroll_ = nullptr;
};

}  // namespace tolvane::gui
