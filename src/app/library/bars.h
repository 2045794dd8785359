#pragma once

// Small strips of the main window: the stage badge's label, and the line of font files that
// cannot be previewed with the list of their reasons.

#include <string>
#include <string_view>

#include "app/shell/app_state.h"
#include "gui/color.h"
#include "gui/ui.h"

namespace tolvane {

// A short label at 10 px in `colour`, right to left when the text reads so.
gui::Response badge_label(gui::Ui& ui, std::string_view text, gui::Color colour);

// The line above the grid that counts the files that cannot be previewed and, unfolded, lists
// them with their reasons. Nothing when there are none.
void skipped_files_line(AppState& state, gui::Ui& ui);

// Why a file was skipped, in the interface language.
std::string skipped_file_reason(const SkippedFile& file, bool english);

// The counts of the status bar: "{families} · {omitted} skipped", and its hover text.
std::string status_counts_text(bool english, std::uint64_t families, std::uint64_t preview_failures,
                               std::uint64_t scan_skipped);
std::string status_counts_hover_text(bool english, std::uint64_t preview_failures,
                                     std::uint64_t scan_skipped);

}  // namespace tolvane
