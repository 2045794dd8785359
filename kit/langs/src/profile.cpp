/*
 * Builds and edits a profile: an ordered list of entries, each holding a canonical language code
 * and where it came from. Detected languages are canonicalised and kept only at their first
 * appearance. Merging lets a newer detected source replace an older detected one, but never one
 * the user added. User edits resolve their text first as an exact entry code, then as a
 * locale-like spelling, then as a catalogue name, so "ar_EG" and "Arabic" both reach the entry
 * "ar". Failures come back as ProfileError values, which profile_error_text turns into messages.
 */
#include "langs/profile.h"

#include <fmt/format.h>

#include <utility>

#include "base/unicode_text.h"
#include "langs/catalogue.h"

namespace tolvane {
namespace {

// This is a linear scan that returns a pointer into profile.entries. A later push_back can move
// the entries and invalidate that pointer, so each caller uses it before it appends.
ProfileEntry* entry_with_code(Profile& profile, std::string_view code) {
  for (ProfileEntry& entry : profile.entries)
    if (entry.code == code) return &entry;
  return nullptr;
}

// The code a user's text names: a locale-like spelling first, then a language name.
std::optional<std::string> code_named_by(std::string_view text) {
  // The code spellings are tried first, so a token such as "zh_TW" canonicalises directly, and the
  // catalogue name lookup only sees what is left.
  if (std::optional<std::string> code = canonical_language_code(text)) return code;
  if (const CatalogueLanguage* row = resolve_catalogue_language(text))
    return std::string(row->code);
  return std::nullopt;
}

ProfileError not_in_profile(std::string_view text) {
  return {ProfileError::Kind::NotInProfile, std::string(text)};
}

}  // namespace

std::string profile_error_text(const ProfileError& error) {
  switch (error.kind) {
    case ProfileError::Kind::UnknownLanguage:
      return fmt::format("unknown catalogue language: {}", error.text);
    case ProfileError::Kind::NotInProfile:
      return fmt::format("language not in profile: {}", error.text);
    case ProfileError::Kind::Json: return fmt::format("profile JSON error: {}", error.text);
    case ProfileError::Kind::Io: return fmt::format("profile I/O error: {}", error.text);
  }
  // This is reached only by a kind value outside the four enumerators; it returns the bare text.
  return error.text;
}

// Each code keeps the position and source of its first appearance. Example: detected {en_US from
// Os, en from Locale, fr} gives [en (Os), fr].
Profile profile_from_detected(DetectedLanguages detected) {
  Profile profile;
  for (DetectedLanguage& language : detected) {
    std::optional<std::string> code = canonical_language_code(language.code);
    // Codes that do not canonicalise are dropped, and so are repeats of a code already taken.
    if (!code || entry_with_code(profile, *code)) continue;
    profile.entries.push_back({std::move(*code), LanguageSource::detected(language.source)});
  }
  return profile;
}

// This is used only when detection yields no usable code. The fallback comes first, then "en"
// unless the fallback already canonicalised to it, and both are tagged as OS detection. Examples:
// fallback "de_DE" gives [de, en], "en_GB" gives [en], and no fallback gives [en].
Profile profile_from_detected_or_default(DetectedLanguages detected,
                                         std::optional<std::string_view> fallback) {
  Profile profile = profile_from_detected(std::move(detected));
  if (!profile.entries.empty()) return profile;
  const LanguageSource os = LanguageSource::detected(DetectionSource::Os);
  if (fallback)
    if (std::optional<std::string> code = canonical_language_code(*fallback))
      profile.entries.push_back({std::move(*code), os});
  if (!entry_with_code(profile, "en")) profile.entries.push_back({"en", os});
  return profile;
}

void merge_detected_languages(Profile& profile, const DetectedLanguages& detected) {
  for (const DetectedLanguage& language : detected) {
    std::optional<std::string> code = canonical_language_code(language.code);
    if (!code) continue;
    const LanguageSource source = LanguageSource::detected(language.source);
    if (ProfileEntry* entry = entry_with_code(profile, *code)) {
      // A user-added entry keeps its added source. Any other existing entry takes the newer
      // detected source but stays where it is.
      if (!entry->source.is_added()) entry->source = source;
    } else {
      profile.entries.push_back({std::move(*code), source});
    }
  }
}

// Returns the index of the first matching entry. The text is trimmed before both tries, so "
// zh-Hant " matches exactly, and "Chinese (Traditional)" matches through the catalogue.
std::optional<std::size_t> find_profile_entry(std::span<const ProfileEntry> entries,
                                              std::string_view text) {
  const std::string_view trimmed = trim_white_space(text);
  const auto index_of = [&](std::string_view code) -> std::optional<std::size_t> {
    for (std::size_t i = 0; i < entries.size(); ++i)
      if (entries[i].code == code) return i;
    return std::nullopt;
  };
  // The exact match is tried before any canonicalisation, so an entry whose stored code equals the
  // trimmed text is found even if canonicalising that text would give another code.
  if (const auto exact = index_of(trimmed)) return exact;
  const std::optional<std::string> wanted = code_named_by(trimmed);
  if (!wanted) return std::nullopt;
  return index_of(*wanted);
}

// Adding a code that is already present does not move it or duplicate it; it only marks the entry
// as added.
Result<void, ProfileError> add_profile_language(Profile& profile, std::string_view text) {
  std::optional<std::string> code = code_named_by(text);
  if (!code) return fail(ProfileError{ProfileError::Kind::UnknownLanguage, std::string(text)});
  if (ProfileEntry* entry = entry_with_code(profile, *code)) {
    entry->source = LanguageSource::added();
  } else {
    profile.entries.push_back({std::move(*code), LanguageSource::added()});
  }
  return {};
}

Result<void, ProfileError> remove_profile_language(Profile& profile, std::string_view text) {
  const std::optional<std::size_t> index = find_profile_entry(profile.entries, text);
  if (!index) return fail(not_in_profile(text));
  // The index is converted to the iterator's signed difference type for the offset.
  profile.entries.erase(profile.entries.begin() + static_cast<std::ptrdiff_t>(*index));
  return {};
}

Result<void, ProfileError> move_profile_language_up(Profile& profile, std::string_view text) {
  const std::optional<std::size_t> index = find_profile_entry(profile.entries, text);
  if (!index) return fail(not_in_profile(text));
  // Moving the top entry up succeeds and changes nothing.
  if (*index > 0) std::swap(profile.entries[*index], profile.entries[*index - 1]);
  return {};
}

Result<void, ProfileError> move_profile_language_down(Profile& profile, std::string_view text) {
  const std::optional<std::size_t> index = find_profile_entry(profile.entries, text);
  if (!index) return fail(not_in_profile(text));
  // The bound check makes moving the last entry down a successful no-op.
  if (*index + 1 < profile.entries.size())
    std::swap(profile.entries[*index], profile.entries[*index + 1]);
  return {};
}

}  // namespace tolvane
