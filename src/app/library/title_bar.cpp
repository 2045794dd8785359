#include <cmath>

#include "app/library/library_view.h"
#include "app/shared/product.h"
#include "ui_text/bidi_widgets.h"
#include "ui_text/text_table.h"

namespace tolvane {

void title_bar(gui::Ui& ui, AppLibrary& library, AppWindows& windows, bool& english) {
  const bool rtl = !english;
  const TextAlign align = english ? TextAlign::Left : TextAlign::Right;
  product_mark(ui, 25.0f);
  bidi_label(ui, kProductName, false, {gui::FontId{18.0f}, TextRole::Strong, align});
  bidi_label(ui, " / ", false, {gui::FontId{14.0f}, TextRole::Weak, align});
  bidi_label(ui, localized_text(TextKey::FontLibrary, english), rtl,
             {gui::FontId{13.0f}, TextRole::Normal, align});
  const float space = std::max(ui.available_width() - 335.0f, 0.0f);
  ui.add_space(std::round(space * 32.0f) / 32.0f);
  if (bidi_button(ui, localized_text(TextKey::Preferences, english), rtl,
                  BidiButtonKind::Unselected)
          .clicked) {
    windows.preferences_open = true;
  }
  if (bidi_button(ui, localized_text(TextKey::About, english), rtl, BidiButtonKind::Unselected)
          .clicked) {
    windows.about_open = true;
  }
  const bool toggled = english ? bidi_button(ui, "العربية", true, BidiButtonKind::Plain).clicked
                               : bidi_button(ui, "English", false, BidiButtonKind::Plain).clicked;
  if (toggled) {
    english = !english;
    // The card chips are laid out in the interface language and flow from its reading start.
    library.rows_dirty = true;
  }
}

}  // namespace tolvane
