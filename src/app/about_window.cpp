/*
 * Defines about_body; its body draws nothing and leaves licences_open unchanged.
 */
#include "app/panels.h"

namespace tolvane {

void about_body(gui::Ui& ui, bool english, bool& licences_open) {
  (void)ui;
  (void)english;
  (void)licences_open;
}

}  // namespace tolvane
