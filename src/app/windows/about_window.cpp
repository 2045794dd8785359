/*
 * Draws the About window's centred column (the product mark, name, version line and description)
 * and a button that opens the Licences window. The version line puts the version and the localized
 * alpha word on one line with a middle dot between them. For Arabic it wraps the version in a
 * left-to-right isolate.
 */
#include <fmt/format.h>

#include "app/shared/product.h"
#include "app/windows/windows.h"
#include "ui_text/bidi_widgets.h"
#include "ui_text/text_table.h"

namespace tolvane {

std::string about_version_line(bool english) {
  // In a right-to-left line the version's number and its "r4" would be ordered as two runs
  // ("r4 0.1.0"); isolated, the version reads as one left-to-right unit.
  if (english)
    return fmt::format("{} \u00B7 {}", kProductVersion, localized_text(TextKey::Alpha, true));
  // U+2066 opens a left-to-right isolate and U+2069 closes it; only the version sits inside, and
  // the alpha word keeps the line's own direction.
  return fmt::format("\u2066{}\u2069 \u00B7 {}", kProductVersion,
                     localized_text(TextKey::Alpha, false));
}

void about_body(gui::Ui& ui, AppWindows& windows, bool english) {
  const bool rtl = !english;
  ui.with_layout(gui::Layout::top_down(gui::Align::Center), [&](gui::Ui& body) {
    product_mark(body, 64.0f);
    body.add_space(6.0f);
    // The product name is always laid out left to right, whatever the interface language.
    bidi_label(body, kProductName, false,
               {gui::FontId{24.0f}, TextRole::Strong, TextAlign::Center});
    bidi_label(body, about_version_line(english), rtl,
               {gui::FontId{13.0f}, TextRole::Normal, TextAlign::Center});
    body.add_space(10.0f);
    bidi_label(body, localized_text(TextKey::ProductDescription, english), rtl,
               {gui::FontId{13.0f}, TextRole::Normal, TextAlign::Center});
    body.add_space(18.0f);
    if (bidi_button(body, localized_text(TextKey::Licences, english), rtl, BidiButtonKind::Plain,
                    220.0f, 30.0f)
            .clicked) {
      // The button only opens the Licences window; nothing here closes it or the About window.
      windows.licences_open = true;
    }
  });
}

}  // namespace tolvane
