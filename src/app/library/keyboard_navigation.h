#pragma once

// Keyboard navigation of the family grid: the arrow keys move the selection from card to card
// (mirrored in Arabic, where the grid is), skipping headings and crossing sections; Enter and
// Space open the preview of the selected family.

#include "app/shell/app_state.h"
#include "gui/context.h"
#include "gui/id.h"
#include "gui/input.h"

namespace tolvane {

// The interaction id of the search field of the central panel.
gui::Id font_search_id();

// True when the search field has the keyboard focus.
bool search_has_focus(const gui::Context& ctx);

// Removes from this frame's input every press of `key` made without Ctrl or Command (Shift and
// Alt do not matter); true when at least one was removed.
bool consume_plain_key(gui::Context& ctx, gui::Key key);

// Takes at most one navigation key of this frame and applies it.
void keyboard_navigation(AppState& state, gui::Context& ctx);

}  // namespace tolvane
