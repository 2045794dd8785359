/*
 * Writes a Profile as indented JSON and reads it back under strict options, with its own codec for
 * LanguageSource. A source is written as the string "added" or as {"detected": <source>}, and
 * "added", {"added": null} and {"detected": ...} are read. After parsing, profile_from_json
 * rebuilds the profile rather than returning it as read. A zero max_sample_lines becomes
 * kDefaultMaxSampleLines, each code is canonicalised, and an unknown code fails the whole read.
 * Repeated codes fold into their first entry, and an added source wins.
 */
#include <tuple>
#include <utility>

#include "json/json.h"
#include "langs/catalogue.h"
#include "langs/profile.h"

namespace tolvane {
namespace {

// A source is "added", {"added": null} or {"detected": <detection source>}; a detection source
// is its name or {"<name>": null}. Either object holds exactly one member as written: a key
// given twice is refused like any other second member.
json::JsonResult<void> check_single_member(json::Value value) {
  // Non-objects pass unchecked, so the plain string forms reach read_variant.
  if (!value.is_object()) return {};
  std::size_t count = 0;
  // Members are counted as written, so {"detected": x, "detected": y} counts 2 and is refused even
  // though both members carry the same key.
  value.for_each_member_as_written([&](std::string_view, json::Value) { ++count; });
  if (count != 1) return fail(json::invalid_value("map", "map with a single key"));
  return {};
}

struct LanguageSourceCodec {
  static json::JsonResult<LanguageSource> read(json::Value value,
                                               const json::ReadOptions& options) {
    // The index checks below depend on this order: index 1 is "added" and every other index is
    // "detected".
    static constexpr std::string_view kNames[] = {"detected", "added"};
    TV_TRY(check_single_member(value));
    json::VariantValue variant = TV_TRY(json::read_variant(value, kNames));
    if (variant.index == 1) {
      // {"added": null} is accepted as the unit form, while {"added": 5} is refused.
      if (variant.data && !variant.data->is_null())
        return fail(json::unit_variant_with_data(*variant.data));
      return LanguageSource::added();
    }
    // A bare "detected" string has no payload and is refused.
    if (!variant.data) return fail(json::newtype_variant_without_data());
    // The same single-member rule is applied to the detection source's own object form.
    TV_TRY(check_single_member(*variant.data));
    const DetectionSource source = TV_TRY(json::read<DetectionSource>(*variant.data, options));
    return LanguageSource::detected(source);
  }

  static void write(json::Writer& out, const LanguageSource& source) {
    const std::optional<DetectionSource> detection = source.detection();
    if (!detection) {
      out.string("added");
      return;
    }
    out.begin_object();
    out.key("detected");
    json::write(out, *detection);
    out.end_object();
  }
};

}  // namespace

// The source field goes through LanguageSourceCodec instead of the default variant handling, so
// the forms above are exactly what appears in files.
template <>
struct json::Record<ProfileEntry> {
  static constexpr std::string_view name = "ProfileEntry";
  static constexpr auto fields =
      std::tuple{json::field("code", &ProfileEntry::code),
                 json::field("source", &ProfileEntry::source).with<LanguageSourceCodec>()};
};

template <>
struct json::Record<Profile> {
  static constexpr std::string_view name = "Profile";
  static constexpr auto fields =
      std::tuple{json::field("entries", &Profile::entries).defaulted_always(),
                 json::field("max_sample_lines", &Profile::max_sample_lines).defaulted_always()};
};

Result<std::string, ProfileError> profile_to_json(const Profile& profile) {
  auto text = json::write_text(profile, json::Writer::Layout::Indented);
  if (!text) return fail(ProfileError{ProfileError::Kind::Json, std::move(text).error()});
  return std::move(*text);
}

Result<Profile, ProfileError> profile_from_json(std::string_view text) {
  auto read = json::read_text<Profile>(std::string(text), {.strict = true});
  if (!read) return fail(ProfileError{ProfileError::Kind::Json, std::move(read).error()});

  Profile profile;
  // A written 0 is taken to mean "use the default". Any other value is kept as read.
  profile.max_sample_lines =
      read->max_sample_lines == 0 ? kDefaultMaxSampleLines : read->max_sample_lines;
  for (ProfileEntry& entry : read->entries) {
    std::optional<std::string> code = canonical_language_code(entry.code);
    if (!code)
      return fail(ProfileError{ProfileError::Kind::UnknownLanguage, std::move(entry.code)});
    // Entries in the rebuilt profile are kept unique, so at most one of them matches.
    ProfileEntry* kept = nullptr;
    for (ProfileEntry& have : profile.entries)
      if (have.code == *code) kept = &have;
    if (kept) {
      // Example: entries ["en_US" detected, "en" added] give one "en" entry in the first position,
      // with its source set to added. A detected duplicate never replaces the source that is
      // already kept.
      if (entry.source.is_added()) kept->source = LanguageSource::added();
    } else {
      profile.entries.push_back({std::move(*code), entry.source});
    }
  }
  return profile;
}

}  // namespace tolvane
