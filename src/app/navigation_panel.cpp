#include "app/panels.h"

namespace tolvane {

void navigation_panel(AppState& state, gui::Ui& ui) {
  (void)state;
  (void)ui;
}

}  // namespace tolvane
