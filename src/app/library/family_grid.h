#pragma once

// The family grid: the library rows in a vertical scroll area of which only the rows in view
// are drawn, the section heading kept at the top of the view, and the program's own scroll bar
// (mirrored_scroll_bar of app/shared/controls.h), on the right in English and on the left in
// Arabic.

#include "app/shell/app_state.h"
#include "gui/ui.h"

namespace tolvane {

// Draws the grid below the other rows of the central panel.
void family_grid(gui::Ui& ui, AppState& state);

}  // namespace tolvane
