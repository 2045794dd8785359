/*
 * Three inline drawing helpers. The first is a scroll area that shrinks to its content up to a
 * height. The second is a small weak label whose direction follows the text's dominant script. The
 * third is a square product mark with a centred two-script text.
 */
#pragma once

// Stand-ins for the library view's shared drawing helpers until that view lands; removed then.

#include <functional>
#include <string_view>

#include "fonts/scripts.h"
#include "gui/containers.h"
#include "ui_text/bidi_widgets.h"

namespace tolvane::interim {

inline void mirrored_scroll_area(gui::Ui& ui, bool english, std::string_view id, float max_height,
                                 const std::function<void(gui::Ui&)>& content) {
  (void)english;
  gui::ScrollAreaOptions o;
  // id_salt keeps the scroll state of areas on the same Ui apart.
  o.id_salt = id;
  o.max_height = max_height;
  o.shrink_to_content = true;
  gui::scroll_area(ui, o, [&](gui::Ui& inner, gui::ScrollFrame&) { content(inner); });
}

inline void badge_label(gui::Ui& ui, std::string_view text, gui::Color color) {
  (void)color;
  const Script script = dominant_script(text);
  // When Arabic or Hebrew is the dominant script, the label is laid out right to left.
  bidi_label(ui, text, script == Script::Arab || script == Script::Hebr,
             {gui::FontId{10.0f, gui::FontFamily::proportional()}, TextRole::Weak});
}

inline void product_mark(gui::Ui& ui, float size) {
  const gui::Response r = ui.allocate_exact_size({size, size}, gui::Sense::hover());
  // The text's size is 0.43 of the square's side, so the text and the square scale together.
  ui.painter().rect_filled(r.rect, 6.0f, gui::Color::rgb(162, 28, 175));
  paint_bidi_text_centered(ui.painter(), "A \u0646", false,
                           gui::FontId{size * 0.43f, gui::FontFamily::proportional()},
                           gui::Color::rgb(239, 234, 244), r.rect.center());
}

}  // namespace tolvane::interim
