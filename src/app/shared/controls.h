#pragma once

// Small controls that more than one room draws: the badge label (the status bar's stage badge,
// the Preferences window's language-source badges) and the vertical scroll area with the
// program's own scroll bar, on the right in English and on the left in Arabic (the family grid,
// the Preferences window's lists).

#include <functional>
#include <string_view>

#include "gui/color.h"
#include "gui/containers.h"
#include "gui/ui.h"

namespace tolvane {

// A short label at 10 px in `colour`, right to left when the text reads so.
gui::Response badge_label(gui::Ui& ui, std::string_view text, gui::Color colour);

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

// The same bar with its track's left edge at `left`: beside the area, for one whose content
// takes its whole width. Nothing while the content fits.
inline constexpr float kScrollTrackWidth = 8.0f;
void scroll_bar_at(gui::Ui& ui, float left, const gui::ScrollAreaOutput& area);

// The thumb's height T and travel R for content height H and viewport V.
struct ThumbGeometry {
  float height = 0.0f;
  float travel = 1.0f;
};
ThumbGeometry thumb_geometry(float content_height, float viewport_height);

}  // namespace tolvane
