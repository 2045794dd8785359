/*
 * Draws a badge label laid out bidirectionally, and a vertical scroll area whose built-in bar is
 * hidden and replaced by one painted here at the reading-end side. mirrored_scroll_area runs the
 * area first, then mirrored_scroll_bar picks the track's x and hands over to scroll_bar_at. That
 * function sizes the thumb with thumb_geometry and turns a click or drag into an offset written to
 * the area's stored scroll state. Because the area has already been drawn, the content moves in
 * the next frame.
 */
#include "app/shared/controls.h"

#include <algorithm>
#include <cmath>

#include "dialogs/text_direction.h"
#include "gui/painter.h"
#include "ui_text/bidi_layout.h"

namespace tolvane {
namespace {

constexpr float kMinThumb = 18.0f;

}  // namespace

gui::Response badge_label(gui::Ui& ui, std::string_view text, gui::Color colour) {
  // The label of bidi_label in the badge's own colour: the colour stays with this label and
  // is not left in the style for the widgets after it.
  gui::TextFormat format;
  format.font = gui::FontId{10.0f};
  // A wrap of at least 10 px still gives a layout when almost no width is left.
  const float wrap = std::max(ui.available_width(), 10.0f);
  const BidiLayout laid = layout_bidi_text(ui.ctx(), text, reads_right_to_left(text), format, wrap);
  gui::Response r =
      ui.allocate_exact_size({std::min(laid.width, wrap), laid.height}, gui::Sense::hover());
  if (ui.is_rect_visible(r.rect)) paint_bidi_layout(laid, ui.painter(), r.rect, 0, colour);
  ui.report(gui::Role::Label, std::string(text), r);
  return r;
}

ThumbGeometry thumb_geometry(float content_height, float viewport_height) {
  const float v = viewport_height;
  ThumbGeometry g;
  // The thumb is proportional to the visible share and kept between kMinThumb and the viewport.
  // With viewport 200 and content 800 it is 50; with content 100000 it is 0.4, raised to 18.
  g.height = std::min(std::max(v * v / content_height, kMinThumb), std::max(v, kMinThumb));
  // At least 1, so scroll_bar_at never divides by zero; with viewport 200 and thumb 50 the travel
  // is 150.
  g.travel = std::max(v - g.height, 1.0f);
  return g;
}

void mirrored_scroll_bar(gui::Ui& ui, bool english, const gui::ScrollAreaOutput& area) {
  const gui::Rect inner = area.inner_rect;
  // In English the 8 px track starts 10 px inside the right edge, leaving 2 px to spare; in Arabic
  // it starts 2 px inside the left edge.
  scroll_bar_at(ui, english ? inner.max.x - 10.0f : inner.min.x + 2.0f, area);
}

void scroll_bar_at(gui::Ui& ui, float left, const gui::ScrollAreaOutput& area) {
  const float content = area.content_height;
  const gui::Rect inner = area.inner_rect;
  const float viewport = inner.height();
  const float range = content - viewport;
  // Written as a negation so that a NaN range also draws nothing.
  if (!(range > 0.0f)) return;
  const gui::Rect track{{left, inner.min.y}, {left + kScrollTrackWidth, inner.max.y}};
  const ThumbGeometry thumb = thumb_geometry(content, viewport);
  // The bar may lie outside the area (the navigation panel's, in its margin): the wheel over it
  // scrolls the area all the same.
  gui::scroll_with_wheel_over(ui, track, area.id);
  gui::Response r = ui.interact(track, area.id.with("mirrored-bar"), gui::Sense::click_and_drag());
  float offset = area.offset;
  if ((r.clicked || r.dragged || r.pointer_down_on) && r.interact_pointer_pos) {
    // Subtracting half the thumb centres it on the pointer. With track top 0, thumb 50, travel 150
    // and range 600, a pointer at y 100 gives (100 − 25) / 150 = 0.5, so an offset of 300.
    offset =
        std::clamp((r.interact_pointer_pos->y - track.min.y - thumb.height / 2.0f) / thumb.travel,
                   0.0f, 1.0f) *
        range;
    // The area reads this stored state when it is drawn next, so the new offset takes effect then.
    gui::ScrollState stored = gui::ScrollState::load(ui.ctx(), area.id);
    // The content follows in the next frame; a button held still moves nothing.
    if (stored.offset != offset) ui.ctx().request_repaint();
    stored.offset = offset;
    gui::ScrollState::store(ui.ctx(), area.id, stored);
  }
  // Uses the new offset when the pointer set one, else the area's own, so the thumb follows the
  // pointer in this frame.
  const float thumb_top = track.min.y + std::clamp(offset / range, 0.0f, 1.0f) * thumb.travel;
  const gui::Painter painter = ui.painter();
  painter.rect_filled(track, 4.0f, gui::palette::kRaised);
  painter.rect_filled(gui::Rect{{track.min.x, thumb_top}, {track.max.x, thumb_top + thumb.height}},
                      4.0f,
                      r.hovered || r.dragged ? gui::palette::kAccent : gui::palette::kOutline);
}

gui::ScrollAreaOutput mirrored_scroll_area(gui::Ui& ui, bool english, std::string_view id_text,
                                           float max_height,
                                           const std::function<void(gui::Ui&)>& content,
                                           float least_height) {
  gui::ScrollAreaOptions options;
  options.id_salt = id_text;
  options.max_height = max_height;
  // An infinite max_height does not shrink the area, so it takes the room left.
  options.shrink_to_content = std::isfinite(max_height);
  options.min_scrolled_size.y = least_height;
  // Hidden because the bar is painted by mirrored_scroll_bar after the area.
  options.bar = gui::ScrollBar::Hidden;
  const gui::ScrollAreaOutput area =
      gui::scroll_area(ui, options, [&](gui::Ui& inner, gui::ScrollFrame&) { content(inner); });
  mirrored_scroll_bar(ui, english, area);
  return area;
}

}  // namespace tolvane
