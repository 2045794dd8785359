/*
 * Checks the JSON form of a language profile in both directions: the exact two-space text
 * profile_to_json writes, its refusal of text that is not UTF-8, round trips, the object and array
 * forms profile_from_json accepts with canonicalised and merged codes, the exact error text of
 * each refused input, and the nesting limit. Each table test loops over named cases and puts the
 * case name into every failure message.
 */
#include <gtest/gtest.h>

#include <string>

#include "langs/profile.h"

namespace tolvane {
namespace {

// The four sources an entry can carry, one added kind and three detected kinds, shared by every
// case below.
const LanguageSource kAdded = LanguageSource::added();
const LanguageSource kOs = LanguageSource::detected(DetectionSource::Os);
const LanguageSource kInput = LanguageSource::detected(DetectionSource::Input);
const LanguageSource kLocale = LanguageSource::detected(DetectionSource::Locale);

TEST(ProfileJson, WritesTheTwoSpaceForm) {
  // A detected source is written as an object keyed by "detected", an added one as the bare
  // string, and the entries keep their order.
  const Profile profile{{{"ar", kLocale}, {"en", kAdded}}, 4};
  EXPECT_EQ(profile_to_json(profile), R"({
  "entries": [
    {
      "code": "ar",
      "source": {
        "detected": "locale"
      }
    },
    {
      "code": "en",
      "source": "added"
    }
  ],
  "max_sample_lines": 4
})");
  // A default Profile has no entries and still writes 4 as max_sample_lines, so four is the
  // default sample count.
  EXPECT_EQ(profile_to_json(Profile{}), "{\n  \"entries\": [],\n  \"max_sample_lines\": 4\n}");
}

TEST(ProfileJson, WriteFailsOnTextThatIsNotUtf8) {
  // The byte 0xFF never occurs in UTF-8, so the code cannot be written and the result is an error
  // of kind Json instead of text.
  const auto text = profile_to_json(Profile{{{"e\xFF", kAdded}}, 4});
  ASSERT_FALSE(text.has_value());
  EXPECT_EQ(text.error().kind, ProfileError::Kind::Json);
}

TEST(ProfileJson, RoundTrips) {
  // The empty profile, every source kind with 255, the largest count a u8 holds, and one entry
  // with the smallest non-zero count.
  const Profile profiles[] = {
      {},
      {{{"zh-Hant", kOs}, {"ar", kInput}, {"fr", kLocale}, {"ja", kAdded}}, 255},
      {{{"en", kAdded}}, 1},
  };
  for (const Profile& profile : profiles) {
    const auto text = profile_to_json(profile);
    ASSERT_TRUE(text.has_value());
    // The written text is streamed on failure so a broken round trip shows what was read back.
    EXPECT_EQ(profile_from_json(*text), profile) << *text;
  }
}

// Unknown keys are ignored at both levels, zero sample lines reads as the default four, spellings
// such as en_US and iw become en and he, and a repeated language merges into its first position:
// the added en replaces the detected one, while the second he keeps the first detected source. The
// array forms are [entries, max_sample_lines] and [code, source], and the count may be left out.
TEST(ProfileJson, Reads) {
  const struct {
    const char* name;
    std::string_view text;
    Profile want;
  } cases[] = {
      {"empty object", "{}", Profile{}},
      {"white space around", " \n\t{ } \r\n", Profile{}},
      {"zero sample lines mean four", R"({"max_sample_lines": 0})", Profile{}},
      {"255 sample lines", R"({"max_sample_lines": 255})", Profile{{}, 255}},
      {"other keys at both levels",
       R"({"version": {"x": [1, 2]}, "entries": [{"code": "ar", "note": null, "source": "added"}]})",
       Profile{{{"ar", kAdded}}, 4}},
      {"locale spellings and merged duplicates",
       R"({"entries": [{"code": "en_US", "source": {"detected": "locale"}},
                       {"code": "en", "source": "added"},
                       {"code": "iw", "source": {"detected": "os"}},
                       {"code": "he", "source": {"detected": "input"}}]})",
       Profile{{{"en", kAdded}, {"he", kOs}}, 4}},
      {"enum object forms",
       R"({"entries": [{"code": "ar", "source": {"added": null}},
                       {"code": "fr", "source": {"detected": {"input": null}}}]})",
       Profile{{{"ar", kAdded}, {"fr", kInput}}, 4}},
      {"array forms", R"([[["de", {"detected": "os"}]], 3])", Profile{{{"de", kOs}}, 3}},
      {"short array form", R"([[["de", "added"]]])", Profile{{{"de", kAdded}}, 4}},
      {"empty array form", "[]", Profile{}},
  };
  for (const auto& c : cases) {
    const auto read = profile_from_json(c.text);
    // ASSERT stops at the first unreadable case, and the error is turned into its display text so
    // the message names the cause.
    ASSERT_TRUE(read.has_value()) << c.name << ": " << profile_error_text(read.error());
    EXPECT_EQ(*read, c.want) << c.name;
  }
}

// Catalogue failures quote the code exactly as given, spaces included, and parse failures carry
// the profile JSON error prefix. Duplicate keys, a source object with other than one member, null
// sources, and counts that are negative, above 255 or fractional are all refused rather than
// ignored.
TEST(ProfileJson, Refuses) {
  const struct {
    const char* name;
    std::string_view text;
    std::string error;  // a whole text, or a prefix ending in "…"
  } cases[] = {
      {"unknown language", R"({"entries": [{"code": "xx", "source": "added"}]})",
       "unknown catalogue language: xx"},
      {"unknown language after a good one",
       R"({"entries": [{"code": "en", "source": "added"}, {"code": " Klingon", "source": "added"}]})",
       "unknown catalogue language:  Klingon"},
      {"entry without source", R"({"entries": [{"code": "en"}]})",
       "profile JSON error: missing field `source`"},
      {"entry without code", R"({"entries": [{"source": "added"}]})",
       "profile JSON error: missing field `code`"},
      {"repeated entries key", R"({"entries": [], "entries": []})",
       "profile JSON error: duplicate field `entries`"},
      {"repeated key in an entry",
       R"({"entries": [{"code": "en", "code": "ar", "source": "added"}]})",
       "profile JSON error: duplicate field `code`"},
      {"bare detected", R"({"entries": [{"code": "en", "source": "detected"}]})",
       "profile JSON error: invalid type: unit variant, expected newtype variant"},
      {"unknown source", R"({"entries": [{"code": "en", "source": "manual"}]})",
       "profile JSON error: unknown variant `manual`, expected `detected` or `added`"},
      {"unknown detection source",
       R"({"entries": [{"code": "en", "source": {"detected": "gps"}}]})",
       "profile JSON error: unknown variant `gps`, expected one of `os`, `input`, `locale`"},
      {"added with data", R"({"entries": [{"code": "en", "source": {"added": 1}}]})",
       "profile JSON error: invalid type: integer `1`, expected unit"},
      {"source object with two members",
       R"({"entries": [{"code": "en", "source": {"added": null, "detected": "os"}}]})",
       "profile JSON error: invalid value: map, expected map with a single key"},
      {"source object with a repeated member",
       R"({"entries": [{"code": "en", "source": {"added": null, "added": null}}]})",
       "profile JSON error: invalid value: map, expected map with a single key"},
      {"source as a number", R"({"entries": [{"code": "en", "source": 3}]})",
       "profile JSON error: invalid type: integer `3`, expected string or map"},
      {"code as a number", R"({"entries": [{"code": 1, "source": "added"}]})",
       "profile JSON error: invalid type: integer `1`, expected a string"},
      {"256 sample lines", R"({"max_sample_lines": 256})",
       "profile JSON error: invalid value: integer `256`, expected u8"},
      {"-1 sample lines", R"({"max_sample_lines": -1})",
       "profile JSON error: invalid value: integer `-1`, expected u8"},
      {"fractional sample lines", R"({"max_sample_lines": 4.0})",
       "profile JSON error: invalid type: floating point `4.0`, expected u8"},
      {"entries not an array", R"({"entries": {}})",
       "profile JSON error: invalid type: map, expected a sequence"},
      {"profile as a string", R"("en")",
       "profile JSON error: invalid type: string \"en\", expected struct Profile"},
      {"entry as a string", R"({"entries": ["en"]})",
       "profile JSON error: invalid type: string \"en\", expected struct ProfileEntry"},
      {"entry array too short", R"({"entries": [["en"]]})",
       "profile JSON error: invalid length 1, expected struct ProfileEntry with 2 elements"},
      {"entry array too long", R"({"entries": [["en", "added", 1]]})",
       "profile JSON error: invalid length 3, expected fewer elements in array"},
      {"profile array too long", R"([[], 4, 1])",
       "profile JSON error: invalid length 3, expected fewer elements in array"},
      {"text after the value", "{} x",
       "profile JSON error: trailing characters at line 1 column 4"},
      {"null source", R"({"entries": [{"code": "en", "source": null}]})",
       "profile JSON error: invalid type: null, expected string or map"},
      {"null detection source", R"({"entries": [{"code": "en", "source": {"detected": null}}]})",
       "profile JSON error: invalid type: null, expected string or map"},
      {"two values", "{}{}", "profile JSON error: …"},
      {"empty text", "", "profile JSON error: …"},
      {"bad JSON inside an ignored key", R"({"other": [1,]})", "profile JSON error: …"},
  };
  for (const auto& c : cases) {
    const auto read = profile_from_json(c.text);
    ASSERT_FALSE(read.has_value()) << c.name;
    const std::string text = profile_error_text(read.error());
    // The ellipsis is three bytes in UTF-8, so size() - 3 strips it; a prefix case only needs some
    // detail after the prefix, which the second check makes sure is there.
    if (c.error.ends_with("…")) {
      EXPECT_TRUE(text.starts_with(c.error.substr(0, c.error.size() - 3)))
          << c.name << ": " << text;
      EXPECT_GT(text.size(), c.error.size() - 3) << c.name;
    } else {
      EXPECT_EQ(text, c.error) << c.name;
    }
  }
}

TEST(ProfileJson, NestingDeeperThan128IsAnErrorNotACrash) {
  // 100000 nested arrays sit inside a key the reader otherwise ignores, so the depth limit holds
  // even for skipped values and reading fails cleanly instead of crashing.
  const std::string deep =
      R"({"other": )" + std::string(100000, '[') + std::string(100000, ']') + "}";
  const auto read = profile_from_json(deep);
  ASSERT_FALSE(read.has_value());
  EXPECT_EQ(read.error().kind, ProfileError::Kind::Json);

  // 128 levels in all are fine.
  const std::string ok = R"({"other": )" + std::string(127, '[') + std::string(127, ']') + "}";
  EXPECT_TRUE(profile_from_json(ok).has_value());
}

}  // namespace
}  // namespace tolvane
