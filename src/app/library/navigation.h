#pragma once

// The navigation panel's drawing helpers: the fixed-size selectable entry of the panel and the
// square product mark (also drawn by the title bar and the About window).

#include <string_view>

#include "app/shell/app_state.h"
#include "gui/ui.h"

namespace tolvane {

// One selectable entry of exactly width × height px; the caller tests the response for a click.
gui::Response nav_button(gui::Ui& ui, std::string_view text, bool english, bool selected,
                         float width, float height);

// The product mark as a size × size px square.
void product_mark(gui::Ui& ui, float size);

// The label of an Arabic style's entry in the interface language.
std::string_view arabic_style_label(ArabicStyle style, bool english);

// Starts a new scan of the font directories; its messages replace those of any earlier scan.
void start_rescan(AppState& state, gui::Context& ctx);

}  // namespace tolvane
