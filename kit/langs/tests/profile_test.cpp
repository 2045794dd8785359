/*
 * Tests the profile operations outside JSON: the one-byte source type, building a profile from
 * detected languages with a locale fallback, merging a new detection into an existing profile,
 * finding an entry by code, locale spelling or language name, the list edits and the two error
 * prefixes. The edit cases are table driven, and each checks the profile afterwards as well as the
 * result.
 */
#include "langs/profile.h"

#include <gtest/gtest.h>

#include <string>

namespace tolvane {
namespace {

const LanguageSource kAdded = LanguageSource::added();
const LanguageSource kOs = LanguageSource::detected(DetectionSource::Os);
const LanguageSource kInput = LanguageSource::detected(DetectionSource::Input);
const LanguageSource kLocale = LanguageSource::detected(DetectionSource::Locale);

// Four sample lines unless told otherwise, the same count a default Profile carries.
Profile profile_of(std::vector<ProfileEntry> entries, std::uint8_t lines = 4) {
  return Profile{std::move(entries), lines};
}

TEST(LanguageSource, FitsInOneByteAndKnowsItsKind) {
  // The source, added or one of three detections, must pack into a single byte.
  static_assert(sizeof(LanguageSource) == 1);
  EXPECT_TRUE(kAdded.is_added());
  EXPECT_EQ(kAdded.detection(), std::nullopt);
  EXPECT_EQ(kInput.detection(), DetectionSource::Input);
  EXPECT_NE(kOs, kLocale);
}

TEST(Profile, FromDetection) {
  // With nothing detected the locale text supplies the language and English follows it:
  // ar_EG.UTF-8 gives ar then en, both marked Os, while a missing or unknown locale leaves just
  // en.
  EXPECT_EQ(profile_from_detected_or_default({}, "en"), profile_of({{"en", kOs}}));
  EXPECT_EQ(profile_from_detected_or_default({}, std::nullopt), profile_of({{"en", kOs}}));
  EXPECT_EQ(profile_from_detected_or_default({}, "ar_EG.UTF-8"),
            profile_of({{"ar", kOs}, {"en", kOs}}));
  EXPECT_EQ(profile_from_detected_or_default({}, "Klingon"), profile_of({{"en", kOs}}));
  // Once detection found something, the locale "en" adds nothing here, and a repeated ar keeps its
  // first source, Locale.
  EXPECT_EQ(profile_from_detected_or_default(
                {{"ar", DetectionSource::Locale}, {"ar", DetectionSource::Os}}, "en"),
            profile_of({{"ar", kLocale}}));
  // Codes are canonicalised again; ones that name nothing are dropped.
  EXPECT_EQ(profile_from_detected({{"zh_TW", DetectionSource::Input},
                                   {"xx", DetectionSource::Os},
                                   {"zh-Hant", DetectionSource::Locale},
                                   {"iw", DetectionSource::Locale}}),
            profile_of({{"zh-Hant", kInput}, {"he", kLocale}}));
  // Unlike the or_default form, an empty detection gives an empty profile.
  EXPECT_EQ(profile_from_detected({}), profile_of({}));
}

TEST(Profile, MergeDetection) {
  Profile profile = profile_of({{"ar", kAdded}, {"en", kOs}}, 7);
  // A merge keeps an added entry, replaces the source of an already detected one in place, appends
  // new languages and leaves the sample count alone.
  merge_detected_languages(profile,
                           {{"en", DetectionSource::Locale}, {"fr", DetectionSource::Input}});
  EXPECT_EQ(profile, profile_of({{"ar", kAdded}, {"en", kLocale}, {"fr", kInput}}, 7));

  // A detection never downgrades an added entry, en_US updates the existing en, and C, which names
  // no language, is dropped.
  merge_detected_languages(
      profile,
      {{"ar", DetectionSource::Os}, {"en_US", DetectionSource::Os}, {"C", DetectionSource::Os}});
  EXPECT_EQ(profile, profile_of({{"ar", kAdded}, {"en", kOs}, {"fr", kInput}}, 7));

  const Profile before = profile;
  merge_detected_languages(profile, {});
  EXPECT_EQ(profile, before);
}

TEST(Profile, FindEntry) {
  // Lookup accepts codes with padding, locale spellings, and English or native names, and gives
  // the entry's position; zh-Hans does not match zh-Hant, and empty text finds nothing.
  const Profile profile = profile_of({{"ar", kAdded}, {"en", kOs}, {"zh-Hant", kLocale}});
  const struct {
    std::string_view text;
    std::optional<std::size_t> index;
  } cases[] = {
      {"ar", 0},
      {" en ", 1},
      {"en_GB.UTF-8", 1},
      {"English", 1},
      {"العربية", 0},
      {"zh_TW", 2},
      {"繁體中文", 2},
      {"zh-Hans", std::nullopt},
      {"de", std::nullopt},
      {"Klingon", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases)
    EXPECT_EQ(find_profile_entry(profile.entries, c.text), c.index) << c.text;
}

TEST(Profile, Edits) {
  using Edit = Result<void, ProfileError> (*)(Profile&, std::string_view);
  // All four edit functions share one signature, so each case names its function. Adding a
  // detected language turns it into an added one at its old position, and every error quotes the
  // text exactly as given, spaces included.
  const struct {
    const char* name;
    Profile before;
    Edit edit;
    std::string_view text;
    Profile after;
    std::string error;  // empty: success
  } cases[] = {
      {"add a name", profile_of({}), add_profile_language, "Arabic", profile_of({{"ar", kAdded}}),
       ""},
      {"add a padded code", profile_of({}), add_profile_language, " ar ",
       profile_of({{"ar", kAdded}}), ""},
      {"add the Arabic name", profile_of({{"en", kOs}}), add_profile_language, "العربية",
       profile_of({{"en", kOs}, {"ar", kAdded}}), ""},
      {"add a detected language in place", profile_of({{"ar", kLocale}, {"en", kOs}}),
       add_profile_language, "ar", profile_of({{"ar", kAdded}, {"en", kOs}}), ""},
      {"add an unknown language", profile_of({{"en", kOs}}), add_profile_language, " Klingon",
       profile_of({{"en", kOs}}), "unknown catalogue language:  Klingon"},
      {"remove by name", profile_of({{"ar", kAdded}, {"en", kOs}, {"fr", kInput}}),
       remove_profile_language, "English", profile_of({{"ar", kAdded}, {"fr", kInput}}), ""},
      {"remove a missing language", profile_of({{"en", kOs}}), remove_profile_language, "de",
       profile_of({{"en", kOs}}), "language not in profile: de"},
      {"remove an unknown text", profile_of({{"en", kOs}}), remove_profile_language, "Klingon ",
       profile_of({{"en", kOs}}), "language not in profile: Klingon "},
      // The interface keeps the last language itself; here the profile may become empty.
      {"remove the only language", profile_of({{"en", kOs}}), remove_profile_language, "en",
       profile_of({}), ""},
      {"move up", profile_of({{"ar", kAdded}, {"en", kOs}}), move_profile_language_up, "en",
       profile_of({{"en", kOs}, {"ar", kAdded}}), ""},
      {"move the first up", profile_of({{"ar", kAdded}, {"en", kOs}}), move_profile_language_up,
       "ar", profile_of({{"ar", kAdded}, {"en", kOs}}), ""},
      {"move down", profile_of({{"ar", kAdded}, {"en", kOs}, {"fr", kOs}}),
       move_profile_language_down, "ar", profile_of({{"en", kOs}, {"ar", kAdded}, {"fr", kOs}}),
       ""},
      {"move the last down", profile_of({{"ar", kAdded}, {"en", kOs}}), move_profile_language_down,
       "en", profile_of({{"ar", kAdded}, {"en", kOs}}), ""},
      {"move a missing language", profile_of({{"ar", kAdded}}), move_profile_language_down, "fr",
       profile_of({{"ar", kAdded}}), "language not in profile: fr"},
      {"move up in an empty profile", profile_of({}), move_profile_language_up, "fr",
       profile_of({}), "language not in profile: fr"},
  };
  // The profile is compared even when the edit fails, so a failed edit must leave the profile as
  // it was.
  for (const auto& c : cases) {
    Profile profile = c.before;
    const auto result = c.edit(profile, c.text);
    EXPECT_EQ(profile, c.after) << c.name;
    if (c.error.empty()) {
      EXPECT_TRUE(result.has_value()) << c.name;
    } else {
      ASSERT_FALSE(result.has_value()) << c.name;
      EXPECT_EQ(profile_error_text(result.error()), c.error) << c.name;
    }
  }
}

TEST(Profile, ErrorTexts) {
  // Each error kind puts its own prefix before the detail text.
  EXPECT_EQ(profile_error_text({ProfileError::Kind::Json, "trailing characters"}),
            "profile JSON error: trailing characters");
  EXPECT_EQ(profile_error_text({ProfileError::Kind::Io, "Permission denied"}),
            "profile I/O error: Permission denied");
}

}  // namespace
}  // namespace tolvane
