#pragma once

#include <filesystem>
#include <string>

#include "base/result.h"
#include "json/json.h"

namespace tolvane {

// The one saved preference.
struct Preferences {
  bool show_system_private_fonts = false;

  bool operator==(const Preferences&) const = default;
};

template <>
struct json::Record<Preferences> {
  static constexpr std::string_view name = "Preferences";
  static constexpr auto fields =
      std::tuple{json::field("show_system_private_fonts", &Preferences::show_system_private_fonts)
                     .defaulted_always()};
};

// "preferences.json" in the data directory; absent gives the defaults. Errors are the bare I/O
// or JSON texts.
Result<Preferences, std::string> load_preferences(const std::filesystem::path& data_dir);
Result<void, std::string> save_preferences(const std::filesystem::path& data_dir,
                                           const Preferences& preferences);

// Reads the file's text (strictly: the key given twice is an error).
Result<Preferences, std::string> preferences_from_json(std::string text);

// The compact text written to the file (34 bytes for true, 35 for false).
std::string preferences_json(const Preferences& preferences);

}  // namespace tolvane
