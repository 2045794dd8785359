#include "app/panels.h"

namespace tolvane {

void licences_window(gui::Ui& ui, bool english) {
  (void)ui;
  (void)english;
}

}  // namespace tolvane
