/*
 * Places widgets along a layout cursor. A Ui holds a maximum rectangle, a cursor that starts at
 * the edge its main direction reads from, and a growing min_rect_ of the space actually used. A
 * widget asks next_rect for a rectangle of its size, advance moves the cursor past it plus item
 * spacing and folds it into min_rect_, and interact hands the rectangle to the context for input.
 * Nested layouts build a child Ui that shares the window, clip, enabled and interactive flags and
 * scroll target, run the body on it, then advance the parent by what the child used.
 */
#include "gui/ui.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>

#include "context_impl.h"
#include "gui/containers.h"

namespace tolvane::gui {

Ui::Ui(Context& ctx, ImGuiWindow* window, Id id, Rect max_rect, Rect clip, Layout layout)
    : ctx_(&ctx), window_(window), id_(id), max_rect_(max_rect), clip_(clip), layout_(layout) {
  // The cursor starts at the corner the main direction reads from: BottomUp starts at the
  // bottom-left, so items stack upward from max_rect_.max.y.
  switch (layout_.main) {
    case Direction::TopDown: cursor_ = max_rect_.min; break;
    case Direction::BottomUp: cursor_ = {max_rect_.min.x, max_rect_.max.y}; break;
    case Direction::LeftToRight: cursor_ = max_rect_.min; break;
    case Direction::RightToLeft: cursor_ = {max_rect_.max.x, max_rect_.min.y}; break;
  }
}

const Style& Ui::style() const {
  return ctx_->style();
}

Painter Ui::painter() const {
  // Without an ImGui window the painter gets no draw list.
  return Painter(*ctx_, window_ != nullptr ? window_->DrawList : nullptr, clip_);
}

Rect Ui::available_rect() const {
  Rect r = max_rect_;
  switch (layout_.main) {
    case Direction::TopDown: r.min.y = cursor_.y; break;
    case Direction::BottomUp: r.max.y = cursor_.y; break;
    case Direction::LeftToRight: r.min.x = cursor_.x; break;
    case Direction::RightToLeft: r.max.x = cursor_.x; break;
  }
  // A cursor that has run past the far edge gives an empty rectangle, not an inverted one: TopDown
  // over y 0..100 with the cursor at 120 yields min.y 120 and max.y raised to 120.
  r.max.x = std::max(r.max.x, r.min.x);
  r.max.y = std::max(r.max.y, r.min.y);
  return r;
}

Rect Ui::next_rect(Vec2 size) const {
  size.x = std::max(size.x, 0.0f);
  size.y = std::max(size.y, 0.0f);
  auto cross = [this](float lo, float hi, float extent) {
    // An unbounded cross span cannot be centred or end-aligned, so the item sits at its start.
    if (!std::isfinite(hi - lo)) return lo;
    switch (layout_.cross) {
      case Align::Min: return lo;
      case Align::Center: return (lo + hi) / 2.0f - extent / 2.0f;
      case Align::Max: return hi - extent;
    }
    return lo;
  };
  Rect r;
  if (layout_.horizontal()) {
    // Widening the span to at least the item's height keeps Max and Center alignment from pushing
    // a tall item above the row's top.
    const float hi = std::max(max_rect_.max.y, max_rect_.min.y + size.y);
    const float y = layout_.cross_justify ? max_rect_.min.y : cross(max_rect_.min.y, hi, size.y);
    // Justified items take the full cross extent only when it is finite; otherwise they keep their
    // own size.
    const float h =
        layout_.cross_justify && std::isfinite(max_rect_.height()) ? max_rect_.height() : size.y;
    // Right-to-left items end at the cursor, so they start one width before it.
    const float x = layout_.main == Direction::LeftToRight ? cursor_.x : cursor_.x - size.x;
    r = Rect{{x, y}, {x + size.x, y + h}};
  } else {
    const float x =
        layout_.cross_justify ? max_rect_.min.x : cross(max_rect_.min.x, max_rect_.max.x, size.x);
    const float w =
        layout_.cross_justify && std::isfinite(max_rect_.width()) ? max_rect_.width() : size.x;
    const float y = layout_.main == Direction::TopDown ? cursor_.y : cursor_.y - size.y;
    r = Rect{{x, y}, {x + w, y + size.y}};
  }
  return r;
}

// Spacing moves the cursor but is not added to min_rect_: TopDown with r.max.y 40 and spacing 4
// leaves the cursor at 44.
void Ui::advance(const Rect& r) {
  const Vec2 sp = ctx_->style().item_spacing;
  switch (layout_.main) {
    case Direction::TopDown: cursor_.y = r.max.y + sp.y; break;
    case Direction::BottomUp: cursor_.y = r.min.y - sp.y; break;
    case Direction::LeftToRight: cursor_.x = r.max.x + sp.x; break;
    case Direction::RightToLeft: cursor_.x = r.min.x - sp.x; break;
  }
  if (layout_.horizontal()) {
    row_height_ = std::max(row_height_, r.height());
    // In a row, a taller item grows max_rect_ downward, so the row's height follows its tallest
    // item.
    if (r.max.y > max_rect_.max.y) max_rect_.max.y = r.max.y;
  }
  min_rect_ = min_rect_.union_with(r);
}

Id Ui::next_auto_id() {
  // Automatic ids count calls within this Ui, so they depend on call order: an item inserted
  // earlier shifts the ids of every later one.
  return id_.with("auto", auto_id_++);
}

Response Ui::allocate_exact_size(Vec2 size, Sense sense) {
  return allocate_exact_size(size, next_auto_id(), sense);
}

Response Ui::allocate_exact_size(Vec2 size, Id id, Sense sense) {
  const Rect r = next_rect(size);
  advance(r);
  return interact(r, id, sense);
}

Rect Ui::allocate_space(Vec2 size) {
  const Rect r = next_rect(size);
  advance(r);
  return r;
}

Response Ui::allocate_rect(const Rect& rect, Sense sense) {
  // The caller's rectangle is used as given; the cursor still moves past it.
  advance(rect);
  return interact(rect, next_auto_id(), sense);
}

void Ui::add_space(float amount) {
  // The negated test turns away zero, negative and NaN amounts.
  if (!(amount > 0.0f)) return;
  switch (layout_.main) {
    case Direction::TopDown: cursor_.y += amount; break;
    case Direction::BottomUp: cursor_.y -= amount; break;
    case Direction::LeftToRight: cursor_.x += amount; break;
    case Direction::RightToLeft: cursor_.x -= amount; break;
  }
  // Folding the cursor in makes trailing space count as used.
  min_rect_ = min_rect_.union_with(cursor_);
}

void Ui::set_width(float width) {
  width = std::max(width, 0.0f);
  max_rect_.max.x = max_rect_.min.x + width;
  // A right-to-left cursor starts at the old right edge, so it is pulled back inside the new one.
  if (layout_.main == Direction::RightToLeft) cursor_.x = std::min(cursor_.x, max_rect_.max.x);
  set_min_width(width);
}

void Ui::set_min_width(float width) {
  // A zero-height rectangle from the top-left corner widens min_rect_ without adding height;
  // set_min_height does the same with height.
  min_rect_ = min_rect_.union_with(
      Rect{max_rect_.min, {max_rect_.min.x + std::max(width, 0.0f), max_rect_.min.y}});
}

void Ui::set_min_height(float height) {
  min_rect_ = min_rect_.union_with(
      Rect{max_rect_.min, {max_rect_.min.x, max_rect_.min.y + std::max(height, 0.0f)}});
}

void Ui::expand_to_include(const Rect& r) {
  min_rect_ = min_rect_.union_with(r);
}

Response Ui::interact(const Rect& rect, Id id, Sense sense) {
  return ctx_->impl().interact(*this, rect, id, sense);
}

void Ui::scroll_to_rect(const Rect& rect, std::optional<Align> align) {
  // Outside a scroll area scroll_ is null and the request has no effect.
  if (scroll_ != nullptr) {
    scroll_->target = rect;
    scroll_->align = align;
  }
}

Ui Ui::child(const Rect& max_rect, Layout layout) const {
  // The id comes from the child's corner, so two children starting at the same point share an id;
  // the parent's cursor does not move.
  Ui c(*ctx_, window_, id_.with("child", max_rect.min.x, max_rect.min.y), max_rect, clip_, layout);
  c.enabled_ = enabled_;
  c.interactive_ = interactive_;
  c.scroll_ = scroll_;
  return c;
}

Response Ui::child_scope(Layout layout, Rect max_rect, const std::function<void(Ui&)>& body) {
  // The scope id uses the parent's counter, so it too depends on call order.
  Ui c(*ctx_, window_, id_.with("scope", auto_id_++), max_rect, clip_, layout);
  c.enabled_ = enabled_;
  c.interactive_ = interactive_;
  c.scroll_ = scroll_;
  body(c);
  Rect used = c.min_rect_;
  // When the body allocated nothing, min_rect_ is not finite and the scope takes a zero-size
  // rectangle at the child's top-left corner.
  if (!used.is_finite()) used = Rect{c.max_rect_.min, c.max_rect_.min};
  // A horizontal scope claims its whole row height, including any growth from its tallest item.
  if (layout.horizontal() && std::isfinite(c.max_rect_.max.y)) {
    used.min.y = std::min(used.min.y, c.max_rect_.min.y);
    used.max.y = std::max(used.max.y, c.max_rect_.max.y);
  }
  advance(used);
  Response r;
  r.ctx_ = ctx_;
  r.id = c.id_;
  r.rect = used;
  r.enabled = enabled_;
  const auto p = ctx_->input().pointer_pos();
  // Hover is worked out here from the pointer, inside both the used rectangle and the clip,
  // without calling interact; the other flags stay unset.
  r.hovered = p && used.contains(*p) && clip_.contains(*p);
  return r;
}

Response Ui::scope(const std::function<void(Ui&)>& body) {
  return child_scope(layout_, available_rect(), body);
}

Response Ui::push_id(Id salt, const std::function<void(Ui&)>& body) {
  Ui c(*ctx_, window_, id_.with(salt), available_rect(), clip_, layout_);
  c.enabled_ = enabled_;
  c.interactive_ = interactive_;
  c.scroll_ = scroll_;
  body(c);
  Rect used = c.min_rect_;
  // Unlike child_scope, an empty body leaves a zero-size rectangle at the parent's cursor, and no
  // hover is computed.
  if (!used.is_finite()) used = Rect{cursor_, cursor_};
  advance(used);
  Response r;
  r.ctx_ = ctx_;
  r.id = c.id_;
  r.rect = used;
  r.enabled = enabled_;
  return r;
}

Response Ui::horizontal(const std::function<void(Ui&)>& body) {
  return horizontal_dir(false, body);
}

Response Ui::horizontal_dir(bool rtl, const std::function<void(Ui&)>& body) {
  Rect avail = available_rect();
  // The row starts one interact height tall and grows with taller items through advance.
  avail.max.y = avail.min.y + ctx_->style().interact_size.y;
  return child_scope(
      rtl ? Layout::right_to_left(Align::Center) : Layout::left_to_right(Align::Center), avail,
      body);
}

Response Ui::vertical(const std::function<void(Ui&)>& body) {
  // Inside a right-to-left parent the column aligns to the right edge.
  return child_scope(
      Layout::top_down(layout_.main == Direction::RightToLeft ? Align::Max : Align::Min),
      available_rect(), body);
}

Response Ui::with_layout(Layout layout, const std::function<void(Ui&)>& body) {
  return child_scope(layout, available_rect(), body);
}

void Ui::report(Role role, std::string label, const Response& r, bool selected,
                std::string value) const {
  AccessNode n;
  n.role = role;
  n.label = std::move(label);
  n.selected = selected;
  n.enabled = r.enabled;
  n.rect = r.rect;
  n.id = r.id;
  n.value = std::move(value);
  ctx_->report_access(std::move(n));
}

Response& Response::operator|=(const Response& o) {
  hovered |= o.hovered;
  clicked |= o.clicked;
  double_clicked |= o.double_clicked;
  secondary_clicked |= o.secondary_clicked;
  pointer_down_on |= o.pointer_down_on;
  drag_started |= o.drag_started;
  dragged |= o.dragged;
  drag_stopped |= o.drag_stopped;
  changed |= o.changed;
  has_focus |= o.has_focus;
  lost_focus |= o.lost_focus;
  // The first response that has a pointer position keeps it; all flags are ORed and the rectangles
  // joined.
  if (!interact_pointer_pos) interact_pointer_pos = o.interact_pointer_pos;
  rect = rect.union_with(o.rect);
  return *this;
}

}  // namespace tolvane::gui
