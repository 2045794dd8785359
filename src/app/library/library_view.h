#pragma once

// The library view: the title bar, the navigation panel, the central panel with its search,
// the line of skipped files and the grid, and the status bar. The grid's rows, cards and keys
// have their own headers beside this one.

#include <cstdint>
#include <string>
#include <string_view>

#include "app/shell/app_state.h"
#include "gui/context.h"
#include "gui/ui.h"

namespace tolvane {

// The title bar row "titlebar": it opens Preferences and About, and switches the interface
// language (which marks the library rows for a rebuild).
void title_bar(gui::Ui& ui, AppLibrary& library, AppWindows& windows, bool& english);

// The status bar row "statusbar".
void status_bar(gui::Ui& ui, const AppLibrary& library, const AppScan& scan,
                const AppPreview& preview, bool english);

// The counts of the status bar: "{families} · {omitted} skipped", and its hover text.
std::string status_counts_text(bool english, std::uint64_t families, std::uint64_t preview_failures,
                               std::uint64_t scan_skipped);
std::string status_counts_hover_text(bool english, std::uint64_t preview_failures,
                                     std::uint64_t scan_skipped);

// The navigation side panel ("navigation-en" / "navigation-ar").
void navigation_panel(gui::Ui& ui, AppState& state);

// One selectable entry of exactly width × height px; the caller tests the response for a click.
gui::Response nav_button(gui::Ui& ui, std::string_view text, bool english, bool selected,
                         float width, float height);

// The label of an Arabic style's entry in the interface language.
std::string_view arabic_style_label(ArabicStyle style, bool english);

// Selects the family's representative face and opens a fresh preview of it, the one operation
// that opens a preview (nothing for an index outside `families`).
void select_family(AppState& state, std::size_t family);

// Starts a new scan of the font directories; its messages replace those of any earlier scan.
void start_rescan(AppState& state, gui::Context& ctx);

// The central panel; `focus_search` is this frame's Ctrl+F.
void central_panel(gui::Ui& ui, AppState& state, bool focus_search, gui::Context& ctx);

// The line above the grid that counts the files that cannot be previewed and, unfolded, lists
// them with their reasons. Nothing when there are none.
void skipped_files_line(gui::Ui& ui, const AppScan& scan, AppWindows& windows, bool english);

// Why a file was skipped, in the interface language.
std::string skipped_file_reason(const SkippedFile& file, bool english);

}  // namespace tolvane
