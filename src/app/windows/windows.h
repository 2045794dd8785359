#pragma once

// The bodies of the Preferences, About and Licences windows, and the pieces of the Preferences
// window: the private-font switch, the rows of the two language lists and the row of controls
// below the profile list.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "app/shell/app_state.h"
#include "gui/context.h"
#include "gui/ui.h"
#include "langs/catalogue.h"
#include "langs/profile.h"

namespace tolvane {

// The Preferences window's body; sets `profile_changed` when the profile changed this frame.
void preferences_body(gui::Ui& ui, AppState& state, bool& profile_changed, gui::Context& ctx);

// The About window's body; its button opens the licences.
void about_body(gui::Ui& ui, AppWindows& windows, bool english);

// "0.1.0 r4 · Alpha" in the interface language.
std::string about_version_line(bool english);

// The Licences window's body.
void licences_window(gui::Ui& ui, bool english);

// What a row of the profile list asks for: move up, move down or remove its language.
enum class ProfileActionKind : std::uint32_t { MoveUp = 0, MoveDown = 1, Remove = 2 };

struct ProfileAction {
  std::string code;
  ProfileActionKind kind = ProfileActionKind::MoveUp;

  bool operator==(const ProfileAction&) const = default;
};

// Applies a new value of the private-font preference: the families are grouped again, the
// preview and the selection are dropped, and preferences.json is saved when the data
// directory is known (a failure becomes the notice).
void system_private_toggle(AppState& state, bool value);

// Carries out a row's action on the profile. Returns whether the profile changed; refusals
// and errors become the notice (removing the only language is refused with
// TextKey::KeepOneLanguage).
bool apply_profile_action(AppState& state, const ProfileAction& action);

// Whether the catalogue list shows `language`: it is not in the profile, and the normalised
// filter is empty or found in the normalised code or one of its three names.
bool catalogue_language_listed(const Profile& profile, const CatalogueLanguage& language,
                               std::string_view normalized_filter);

// One profile entry: its name, its source badge, the two arrows and Remove.
std::optional<ProfileAction> profile_row(gui::Ui& ui, const ProfileEntry& entry,
                                         const CatalogueLanguage& language, std::size_t index,
                                         std::size_t count, bool english);

// One catalogue language: its name, its native name and Add. Returns whether Add was clicked.
bool catalogue_row(gui::Ui& ui, const CatalogueLanguage& language, bool english);

// The sample-line count and Re-detect. Sets `profile_changed` when the count changed.
void profile_controls(gui::Ui& ui, AppState& state, bool& profile_changed, gui::Context& ctx);

// Starts the re-detection thread unless one is pending; a failed start becomes the notice.
void start_redetection(AppState& state, gui::Context& ctx);

}  // namespace tolvane
