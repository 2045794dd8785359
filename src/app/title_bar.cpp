/*
 * Draws nothing: title_bar takes the interface and three flags and leaves all of them unchanged.
 */
#include "app/panels.h"

namespace tolvane {

void title_bar(gui::Ui& ui, bool& english, bool& preferences_open, bool& about_open) {
  (void)ui;
  (void)english;
  (void)preferences_open;
  (void)about_open;
}

}  // namespace tolvane
