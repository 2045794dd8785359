// The window over every installed font, the big collections of several faces in one file
// among them, drawn as the window draws it: it comes to rest after every turn of the wheel.

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/tests/library_test_support.h"
#include "fontindex/font_file.h"
#include "test_support/corpus.h"

namespace tolvane {
namespace {

using library_test::LibraryWindow;

std::vector<FaceRecord> installed_faces() {
  std::vector<FaceRecord> faces;
  for (const auto& path : testing::corpus_font_files()) {
    if (auto records = parse_font_file(path, Limits{}))
      faces.insert(faces.end(), records->begin(), records->end());
  }
  return faces;
}

TEST(SettledWindow, RestsAfterEveryTurnOfTheWheelAcrossTheInstalledFonts) {
  // At 1920 x 1200 a loaded preview that changed a card's height pushed another card out of
  // view, which dropped its preview and changed its height back: the window drew on without
  // end, reloading the big collections. With Chinese among the user's languages, the Chinese
  // collections drawn together are more than the preview budget holds.
  const std::vector<FaceRecord> faces = installed_faces();
  if (faces.size() < 100) GTEST_SKIP() << "the font packages are not installed";
  for (const bool az : {false, true}) {
    for (const bool english : {true, false}) {
      LibraryWindow w({1920.0f, 1200.0f}, /*real_previews=*/true);
      w.state.english = english;
      w.state.library.sort_az = az;
      w.load({"en", "zh-Hans"}, faces);
      library_test::wheel_through_the_grid(
          w, 150.0f,
          fmt::format("{} {}", az ? "A-Z" : "by language", english ? "English" : "Arabic"));
    }
  }
}

}  // namespace
}  // namespace tolvane
