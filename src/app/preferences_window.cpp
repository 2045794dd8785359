#include "app/panels.h"

namespace tolvane {

void preferences_body(gui::Ui& ui, AppState& state, bool& profile_changed, gui::Context& ctx) {
  (void)ui;
  (void)state;
  (void)profile_changed;
  (void)ctx;
}

}  // namespace tolvane
