#pragma once

// The panel and window bodies the per-frame update draws, each in its own file.

#include <cstdint>
#include <span>
#include <string>

#include "app/shell/app_state.h"
#include "gui/context.h"
#include "gui/ui.h"

namespace tolvane {

// The title bar row "titlebar"; the flags change in place (a language switch marks the library
// rows for a rebuild).
void title_bar(gui::Ui& ui, bool& english, bool& preferences_open, bool& about_open,
               bool& rows_dirty);

// The status bar row "statusbar".
void status_bar(gui::Ui& ui, bool english, std::span<const Family> families,
                std::uint64_t preview_failures, bool scanning, std::uint64_t scan_processed,
                std::uint64_t scan_total, std::uint64_t scan_skipped);

// The navigation side panel ("navigation-en" / "navigation-ar").
void navigation_panel(AppState& state, gui::Ui& ui);

// The preview side panel ("preview-en" / "preview-ar") for the preview taken out of the state;
// `close` set asks the frame to drop the preview.
void preview_panel(gui::Ui& ui, PreviewState& preview, bool english, const Profile& profile,
                   std::span<const FaceRecord> faces, std::span<const Family> families,
                   PreviewFonts& preview_fonts, bool& close);

// The central panel; `focus_search` is this frame's Ctrl+F.
void central_panel(AppState& state, gui::Ui& ui, bool focus_search, gui::Context& ctx);

// The Preferences window's body; sets `profile_changed` when the profile changed this frame.
void preferences_body(gui::Ui& ui, AppState& state, bool& profile_changed, gui::Context& ctx);

// The About window's body; its button opens the licences.
void about_body(gui::Ui& ui, bool english, bool& licences_open);

// "0.1.0 r4 · Alpha" in the interface language.
std::string about_version_line(bool english);

// The Licences window's body.
void licences_window(gui::Ui& ui, bool english);

}  // namespace tolvane
