/*
 * Loads and saves the language profile file. When the file is missing, loading builds a profile
 * from the detected languages and saves it at once. Saving writes only text that fits the read
 * limit and parses back. Before overwriting an existing file that cannot be read, saving preserves
 * it.
 */
#include "worker/profile_store.h"

#include <fmt/format.h>

#include "worker/data_files.h"

namespace tolvane {
namespace {

std::string unreadable_text(const std::string& why) {
  return fmt::format("Your saved language profile could not be read and has been preserved: {}",
                     why);
}

}  // namespace

Result<Profile, std::string> load_profile(const std::filesystem::path& data_dir,
                                          DetectedLanguages detected) {
  auto text = read_limited_text(data_dir / kProfileFileName, kProfileReadLimit);
  if (!text) {
    // Only a missing file leads to a fresh profile. Any other read or parse failure leaves the
    // file untouched and returns the unreadable message.
    if (!is_not_found(text.error())) return fail(unreadable_text(text.error().text));
    Profile fresh = profile_from_detected_or_default(std::move(detected), "en");
    // Saving the fresh profile is part of loading, so a failed save fails the load.
    TV_TRY(save_profile(data_dir, fresh));
    return fresh;
  }
  auto profile = profile_from_json(*text);
  if (!profile) return fail(unreadable_text(profile_error_text(profile.error())));
  return std::move(*profile);
}

Result<void, std::string> save_profile(const std::filesystem::path& data_dir,
                                       const Profile& profile) {
  auto encoded = profile_to_json(profile);
  if (!encoded) return fail(profile_error_text(encoded.error()));
  // The text is checked against the same limit the loader reads with, and is parsed back, so that
  // nothing is written that load_profile would refuse.
  if (encoded->size() > kProfileReadLimit)
    return fail(std::string("The language profile exceeds its storage limit"));
  if (auto back = profile_from_json(*encoded); !back) return fail(profile_error_text(back.error()));
  if (auto made = create_data_directory(data_dir); !made)
    return fail(fmt::format("Cannot create your data directory: {}", made.error().text));

  const std::filesystem::path path = data_dir / kProfileFileName;
  auto existing = read_limited_text(path, kProfileReadLimit);
  // The existing file counts as unreadable when it is present but does not parse, or when reading
  // it fails for a reason other than its absence. It is preserved first, and a failure to preserve
  // it stops the save before anything is written.
  const bool unreadable =
      existing ? !profile_from_json(*existing).has_value() : !is_not_found(existing.error());
  if (unreadable) TV_TRY(preserve_unreadable_profile(path));
  if (auto written = write_atomically(path, *encoded); !written)
    return fail(profile_save_error_text(written.error()));
  return {};
}

}  // namespace tolvane
