/*
 * Reads the preferences file from the data directory, with defaults when it is absent, and writes
 * it atomically after making sure the directory exists.
 */
#include "worker/preferences.h"

#include "worker/data_files.h"

namespace tolvane {

std::string preferences_json(const Preferences& preferences) {
  std::string out;
  json::Writer writer(out);
  json::write(writer, preferences);  // a lone boolean cannot fail to encode
  return out;
}

Result<Preferences, std::string> load_preferences(const std::filesystem::path& data_dir) {
  auto text = read_limited_text(data_dir / kPreferencesFileName, kPreferencesReadLimit);
  if (!text) {
    // Only a missing file gives the defaults; any other read failure returns the I/O error's text.
    if (is_not_found(text.error())) return Preferences{};
    return fail(std::move(text.error().text));
  }
  return preferences_from_json(std::move(*text));
}

Result<Preferences, std::string> preferences_from_json(std::string text) {
  return json::read_text<Preferences>(std::move(text), {.strict = true});
}

Result<void, std::string> save_preferences(const std::filesystem::path& data_dir,
                                           const Preferences& preferences) {
  // The directory is created first, so that the atomic write has somewhere to land. The first
  // failing step's text is the result.
  if (auto made = create_data_directory(data_dir); !made) return fail(std::move(made.error().text));
  if (auto written =
          write_atomically(data_dir / kPreferencesFileName, preferences_json(preferences));
      !written)
    return fail(std::move(written.error().text));
  return {};
}

}  // namespace tolvane
