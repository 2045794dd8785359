#pragma once

// The language profile's file, "profile.json" in the data directory. An existing profile that
// cannot be read is never overwritten: the next save moves it to a recovery copy first.

#include <filesystem>
#include <string>

#include "base/result.h"
#include "langs/detection.h"
#include "langs/profile.h"

namespace tolvane {

// The saved profile; without a file, a new one from the detected languages (saved at once).
Result<Profile, std::string> load_profile(const std::filesystem::path& data_dir,
                                          DetectedLanguages detected);

Result<void, std::string> save_profile(const std::filesystem::path& data_dir,
                                       const Profile& profile);

}  // namespace tolvane
