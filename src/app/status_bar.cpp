/*
 * A status_bar overload that takes the bar's figures as separate values. It casts each one to void
 * and adds nothing to `ui`.
 */
#include "app/panels.h"

namespace tolvane {

void status_bar(gui::Ui& ui, bool english, std::span<const Family> families,
                std::uint64_t preview_failures, bool scanning, std::uint64_t scan_processed,
                std::uint64_t scan_total, std::uint64_t scan_skipped) {
  (void)ui;
  (void)english;
  (void)families;
  (void)preview_failures;
  (void)scanning;
  (void)scan_processed;
  (void)scan_total;
  (void)scan_skipped;
}

}  // namespace tolvane
