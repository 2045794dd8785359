/*
 * Tests for the preferences file: the exact JSON that is written, defaults when no file exists,
 * and which inputs load, fall back to defaults or fail with a given error text.
 */
#include "worker/preferences.h"

#include <gtest/gtest.h>

#include "test_support/temp_dir.h"
#include "worker/data_files.h"

namespace tolvane {
namespace {

using testing::read_file;
using testing::TempDir;
using testing::write_file;

TEST(Preferences, ExactTextsAndRoundTrip) {
  EXPECT_EQ(preferences_json({true}), R"({"show_system_private_fonts":true})");
  EXPECT_EQ(preferences_json({true}).size(), 34u);
  // false is one character longer than true, hence 35 bytes against 34.
  EXPECT_EQ(preferences_json({false}).size(), 35u);

  TempDir t;
  const auto dir = t / "new/data";
  EXPECT_EQ(load_preferences(dir).value(), Preferences{});  // no file: defaults
  ASSERT_TRUE(save_preferences(dir, {true}).has_value());   // creates the directory
  EXPECT_EQ(read_file(dir / "preferences.json"), R"({"show_system_private_fonts":true})");
  EXPECT_EQ(load_preferences(dir).value(), Preferences{true});
}

TEST(Preferences, ReadingForms) {
  struct Case {
    std::string text;
    std::string expected;  // "true", "false" or the error text
  };
  // Unknown fields are ignored, and an array is read by position with missing fields defaulted. A
  // bare boolean or a repeated field is an error, and 5000 bytes of spaces are over the file's
  // size bound.
  const std::vector<Case> cases = {
      {"{}", "false"},
      {R"({"other":1})", "false"},
      {"[]", "false"},
      {"[true]", "true"},
      {R"({"show_system_private_fonts":true,"x":[1]})", "true"},
      {"true", "invalid type: boolean `true`, expected struct Preferences"},
      {R"({"show_system_private_fonts":true,"show_system_private_fonts":false})",
       "duplicate field `show_system_private_fonts`"},
      {std::string(5000, ' '), "File exceeds its storage limit"},
  };
  TempDir t;
  for (const auto& c : cases) {
    write_file(t / "preferences.json", c.text);
    const auto p = load_preferences(t.path());
    const std::string got = p ? (p->show_system_private_fonts ? "true" : "false") : p.error();
    EXPECT_EQ(got, c.expected) << c.text;
  }
}

}  // namespace
}  // namespace tolvane
