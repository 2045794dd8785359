/*
 * Tests for loading and saving the language profile in a data directory. When no file exists,
 * load_profile builds the profile from the detected languages and writes it. An oversized or
 * unreadable file makes the load fail while the file stays in place. save_profile copies such a
 * file to the first free profile.corrupt-N.json before replacing it. A save with an unknown
 * language code fails and keeps the old file.
 */
#include "worker/profile_store.h"

#include <gtest/gtest.h>

#include "test_support/temp_dir.h"

namespace tolvane {
namespace {

using testing::read_file;
using testing::TempDir;
using testing::write_file;

// Every entry is marked as added, so the profiles built here differ only in their codes and their
// order.
Profile profile_of(std::initializer_list<const char*> codes) {
  Profile p;
  for (const char* c : codes) p.entries.push_back({c, LanguageSource::added()});
  return p;
}

TEST(ProfileStore, FirstLoadCreatesTheProfileFromDetection) {
  TempDir t;
  const auto dir = t / "data";
  // The detection order becomes the profile order; the later load reads the written file back and
  // ignores its empty detection.
  const auto p = load_profile(dir, {{"ar", DetectionSource::Os}, {"fr", DetectionSource::Locale}});
  ASSERT_TRUE(p.has_value()) << p.error();
  ASSERT_EQ(p->entries.size(), 2u);
  EXPECT_EQ(p->entries[0].code, "ar");
  EXPECT_EQ(load_profile(dir, {}).value(), *p);  // read back from the file just written

  // Nothing can be created in /proc: the profile is missing and its directory cannot be made.
  EXPECT_TRUE(load_profile("/proc/tolvane-none/data", {})
                  .error()
                  .starts_with("Cannot create your data directory: "));
}

TEST(ProfileStore, SizeBoundOnLoad) {
  TempDir t;
  std::string text = profile_to_json(profile_of({"en"})).value();
  // Padding with spaces keeps the JSON valid while raising it to exactly 262,144 bytes, which
  // still loads; one byte more is refused.
  text.resize(262'144, ' ');
  write_file(t / "profile.json", text);
  EXPECT_TRUE(load_profile(t.path(), {}).has_value());
  write_file(t / "profile.json", text + " ");
  EXPECT_EQ(load_profile(t.path(), {}).error(),
            "Your saved language profile could not be read and has been preserved: File exceeds "
            "its storage limit");
  EXPECT_EQ(read_file(t / "profile.json").size(), 262'145u);  // left untouched
}

TEST(ProfileStore, UnreadableProfileIsPreservedBeforeSaving) {
  TempDir t;
  write_file(t / "profile.json", "{not json");
  EXPECT_TRUE(load_profile(t.path(), {})
                  .error()
                  .starts_with("Your saved language profile could not be read and has been "
                               "preserved: profile JSON error: "));
  EXPECT_EQ(read_file(t / "profile.json"), "{not json");
  write_file(t / "profile.corrupt-0.json", "0");
  write_file(t / "profile.corrupt-1.json", "1");
  ASSERT_TRUE(save_profile(t.path(), profile_of({"de"})).has_value());
  // corrupt-0 and corrupt-1 are taken, so the unreadable file is kept as corrupt-2 before the new
  // profile is written.
  EXPECT_EQ(read_file(t / "profile.corrupt-2.json"), "{not json");
  EXPECT_EQ(load_profile(t.path(), {}).value(), profile_of({"de"}));
}

TEST(ProfileStore, ValidProfileIsReplacedWithoutACopy) {
  TempDir t;
  ASSERT_TRUE(save_profile(t.path(), profile_of({"en"})).has_value());
  ASSERT_TRUE(save_profile(t.path(), profile_of({"ar", "en"})).has_value());
  EXPECT_FALSE(std::filesystem::exists(t / "profile.corrupt-0.json"));
  EXPECT_EQ(load_profile(t.path(), {}).value(), profile_of({"ar", "en"}));
}

TEST(ProfileStore, UnknownCodeIsNotSavedAndTheOldFileStays) {
  TempDir t;
  ASSERT_TRUE(save_profile(t.path(), profile_of({"en"})).has_value());
  const std::string before = read_file(t / "profile.json");
  const auto r = save_profile(t.path(), profile_of({"xx"}));
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error(), "unknown catalogue language: xx");
  EXPECT_EQ(read_file(t / "profile.json"), before);
}

}  // namespace
}  // namespace tolvane
