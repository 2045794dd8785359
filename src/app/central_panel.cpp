/*
 * Defines central_panel; its body draws nothing and changes no state.
 */
#include "app/panels.h"

namespace tolvane {

void central_panel(AppState& state, gui::Ui& ui, bool focus_search, gui::Context& ctx) {
  (void)state;
  (void)ui;
  (void)focus_search;
  (void)ctx;
}

}  // namespace tolvane
