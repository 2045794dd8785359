// The entry point's decisions without running anything: the argument scan, the window options,
// the texture cap, the runner's error text and the tour's settings.

#include "app/shell/entry.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "app/shell/line_sink.h"

namespace tolvane {
namespace {

using Args = std::vector<std::string>;

// Flattens a parsed Command into one comparable string: an audit gives "audit " plus its
// directory, any other command gives "version" or "window", so each case below is checked with a
// single equality.
std::string described(const Command& c) {
  if (const auto* audit = std::get_if<AuditCommand>(&c)) return "audit " + audit->dir;
  return std::holds_alternative<VersionCommand>(c) ? "version" : "window";
}

// The cases pin the rules: the word after --audit-fonts is always taken as the directory, even
// "--version"; a bare flag falls back to C:/Windows/Fonts; --version must match exactly, in any
// position and in lower case; the first audit beats a later audit and an earlier --version;
// element 0 is scanned like the rest; empty input opens the window.
TEST(CommandLine, FirstAuditWinsThenVersion) {
  const std::vector<std::pair<Args, std::string>> cases = {
      {{"tolvane-font"}, "window"},
      {{"tolvane-font", "--version"}, "version"},
      {{"tolvane-font", "x", "--version", "y"}, "version"},
      {{"tolvane-font", "--versionx"}, "window"},
      {{"tolvane-font", "-version"}, "window"},
      {{"tolvane-font", "--VERSION"}, "window"},
      {{"tolvane-font", "--audit-fonts"}, "audit C:/Windows/Fonts"},
      {{"tolvane-font", "--audit-fonts", "--version"}, "audit --version"},
      {{"tolvane-font", "--version", "--audit-fonts", "/fonts"}, "audit /fonts"},
      {{"tolvane-font", "--audit-fonts", "/a", "--audit-fonts", "/b"}, "audit /a"},
      {{"--audit-fonts", "/own/path"}, "audit /own/path"},  // the program's path counts too
      {{"tolvane-font", "--audit-fonts", "\xff\xfe"}, "audit \xff\xfe"},
      {{}, "window"},
  };
  for (const auto& [args, expected] : cases) {
    EXPECT_EQ(described(parse_command_line(args)), expected) << ::testing::PrintToString(args);
  }
}

TEST(CommandLine, VersionLine) {
  EXPECT_EQ(version_line(), "Tolvane Font 0.1.0 r4 Alpha");
}

// Rewinds first because the writes left the position at the end, then reads the whole file in
// 256-byte chunks until fread returns 0.
std::string read_back(std::FILE* file) {
  std::rewind(file);
  std::string text;
  char buf[256];
  for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, file)) > 0;) text.append(buf, n);
  return text;
}

// A successful write goes only to out and returns 0; the second half makes the write fail and
// expects exit code 1 with the OS error text on err.
TEST(CommandLine, VersionLineWrittenOrExitOne) {
  std::FILE* out = std::tmpfile();
  std::FILE* err = std::tmpfile();
  ASSERT_TRUE(out != nullptr && err != nullptr);
  EXPECT_EQ(write_version_line(out, err), 0);
  EXPECT_EQ(read_back(out), "Tolvane Font 0.1.0 r4 Alpha\n");
  EXPECT_EQ(read_back(err), "");
  std::fclose(out);

  // On Linux, writes to /dev/full fail with "No space left on device", which is the text expected
  // on err below.
  std::FILE* full = std::fopen("/dev/full", "w");
  if (full == nullptr) GTEST_SKIP() << "no /dev/full";
  EXPECT_EQ(write_version_line(full, err), 1);
  std::fclose(full);
  EXPECT_EQ(read_back(err), "Cannot write the version line: No space left on device\n");
  std::fclose(err);
}

// Any value of AMBREL_SCREENSHOT_DIR, including an empty one, switches to the larger tour size,
// while the minimum size stays 760 x 520.
TEST(WindowOptions, SizesAndTitle) {
  const gui::NativeOptions plain = window_options(Environment::with({}));
  EXPECT_EQ(plain.title, "Tolvane Font");
  EXPECT_FALSE(plain.app_id.empty());
  EXPECT_EQ(plain.inner_size, gui::Vec2(1280.0f, 840.0f));
  EXPECT_EQ(plain.min_inner_size, gui::Vec2(760.0f, 520.0f));
  for (const char* value : {"", "/tmp/shots"}) {
    const gui::NativeOptions tour =
        window_options(Environment::with({{"AMBREL_SCREENSHOT_DIR", value}}));
    EXPECT_EQ(tour.inner_size, gui::Vec2(1646.0f, 1067.0f)) << value;
    EXPECT_EQ(tour.min_inner_size, gui::Vec2(760.0f, 520.0f));
  }
}

// An unset side or one above 2048 becomes 2048; a side already at or below the cap is kept as it
// is.
TEST(WindowOptions, TextureSideCappedAt2048) {
  const std::vector<std::pair<std::optional<int>, int>> cases = {
      {std::nullopt, 2048}, {16384, 2048}, {2048, 2048}, {1024, 1024}};
  for (const auto& [given, expected] : cases) {
    gui::RawInput input;
    input.max_texture_side = given;
    cap_max_texture_side(input);
    EXPECT_EQ(input.max_texture_side, expected);
  }
}

// The message sits inside a quoted field, so each of its own quotes is escaped with a backslash.
TEST(RunError, DebugTextQuotesTheMessage) {
  EXPECT_EQ(run_error_debug_text({"No \"x11\" here"}),
            "RunError { message: \"No \\\"x11\\\" here\" }");
}

}  // namespace
}  // namespace tolvane
