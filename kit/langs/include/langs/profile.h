#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "langs/detection.h"

namespace tolvane {

// Where a profile entry came from: detected (with the detection's source) or added by the
// user. One byte.
class LanguageSource {
 public:
  static constexpr LanguageSource detected(DetectionSource source) {
    return LanguageSource(static_cast<std::uint8_t>(source));
  }
  static constexpr LanguageSource added() { return LanguageSource(kAdded); }

  constexpr bool is_added() const { return value_ == kAdded; }
  // The detection's source; nothing for an added language.
  constexpr std::optional<DetectionSource> detection() const {
    if (is_added()) return std::nullopt;
    return static_cast<DetectionSource>(value_);
  }

  constexpr bool operator==(const LanguageSource&) const = default;

 private:
  static constexpr std::uint8_t kAdded = 3;
  constexpr explicit LanguageSource(std::uint8_t value) : value_(value) {}

  std::uint8_t value_;
};

struct ProfileEntry {
  std::string code;  // a catalogue code
  LanguageSource source = LanguageSource::added();

  bool operator==(const ProfileEntry&) const = default;
};

inline constexpr std::uint8_t kDefaultMaxSampleLines = 4;

// The user's languages in order of preference. Codes are catalogue codes and unique.
struct Profile {
  std::vector<ProfileEntry> entries;
  std::uint8_t max_sample_lines = kDefaultMaxSampleLines;

  bool operator==(const Profile&) const = default;
};

struct ProfileError {
  enum class Kind : std::uint8_t { UnknownLanguage, NotInProfile, Json, Io };

  Kind kind;
  std::string text;  // the offending text or the underlying message

  bool operator==(const ProfileError&) const = default;
};

// "unknown catalogue language: {}", "language not in profile: {}", "profile JSON error: {}"
// or "profile I/O error: {}".
std::string profile_error_text(const ProfileError& error);

// The detected languages in order, each once, all with their detection's source.
Profile profile_from_detected(DetectedLanguages detected);

// As profile_from_detected, but never empty: with no usable detection, the fallback (when it
// names a language) and then "en" are added as detected from the environment.
Profile profile_from_detected_or_default(DetectedLanguages detected,
                                         std::optional<std::string_view> fallback);

// Takes in a new detection: known codes take the new source unless the user added them,
// new codes are appended; nothing is removed or moved.
void merge_detected_languages(Profile& profile, const DetectedLanguages& detected);

// The index of the entry a text names: its code in any spelling that canonicalises to it, or
// a language name.
std::optional<std::size_t> find_profile_entry(std::span<const ProfileEntry> entries,
                                              std::string_view text);

// Adds a language, or marks a present one as added; UnknownLanguage when the text names no
// catalogue language.
Result<void, ProfileError> add_profile_language(Profile& profile, std::string_view text);

// These fail with NotInProfile when the text names no entry. Moving the first entry up or
// the last one down succeeds and changes nothing.
Result<void, ProfileError> remove_profile_language(Profile& profile, std::string_view text);
Result<void, ProfileError> move_profile_language_up(Profile& profile, std::string_view text);
Result<void, ProfileError> move_profile_language_down(Profile& profile, std::string_view text);

// The profile's JSON text, indented by two spaces, with no line break at the end.
Result<std::string, ProfileError> profile_to_json(const Profile& profile);

// Reads a profile text strictly (a repeated key is an error); codes are canonicalised and
// duplicates merged.
Result<Profile, ProfileError> profile_from_json(std::string_view text);

}  // namespace tolvane
