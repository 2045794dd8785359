/*
 * Paints the product mark: a rounded square in a fixed colour with a short two-script sample
 * centred on it, left to right.
 */
#include "app/shared/product.h"

#include "ui_text/bidi_widgets.h"

namespace tolvane {

namespace {

constexpr float kMarkRounding = 6.0f;

}  // namespace

void product_mark(gui::Ui& ui, float size) {
  const gui::Response r = ui.allocate_exact_size({size, size}, gui::Sense::hover());
  const gui::Painter painter = ui.painter();
  painter.rect_filled(r.rect, kMarkRounding, gui::Color::rgb(162, 28, 175));
  // The text is 0.43 of the side, so a 32 px mark gets 13.76 px text.
  paint_bidi_text_centered(painter, "A \u0646", false, gui::FontId{size * 0.43f},
                           gui::palette::kText, r.rect.center());
}

}  // namespace tolvane
