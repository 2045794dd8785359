#pragma once

// The family grid: the library rows in a vertical scroll area of which only the rows in view
// are drawn, the section heading kept at the top of the view, and the program's own scroll bar,
// on the right in English and on the left in Arabic. The same scroll area with its bar serves
// other lists of the window (mirrored_scroll_area).

#include <functional>
#include <string_view>

#include "app/shell/app_state.h"
#include "gui/containers.h"
#include "gui/ui.h"

namespace tolvane {

// Draws the grid below the other rows of the central panel.
void family_grid(gui::Ui& ui, AppState& state);

// The content in a vertical scroll area "id_text" at most `max_height` high (shrunk to its
// content when that is finite, else as tall as the room left), with the scroll bar of the grid
// on the reading-end side. Content that does not fit keeps at least `least_height`, even where
// less room is left.
gui::ScrollAreaOutput mirrored_scroll_area(gui::Ui& ui, bool english, std::string_view id_text,
                                           float max_height,
                                           const std::function<void(gui::Ui&)>& content,
                                           float least_height = 64.0f);

// The bar of a scroll area drawn by the program: an 8 px track at the right edge of the area in
// English, at the left in Arabic, and a thumb that follows clicks and drags.
void mirrored_scroll_bar(gui::Ui& ui, bool english, const gui::ScrollAreaOutput& area);

// The thumb's height T and travel R for content height H and viewport V.
struct ThumbGeometry {
  float height = 0.0f;
  float travel = 1.0f;
};
ThumbGeometry thumb_geometry(float content_height, float viewport_height);

}  // namespace tolvane
