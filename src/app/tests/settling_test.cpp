// A window that nobody touches draws nothing: after the wheel the grid comes to rest whatever
// heights its loaded previews give the cards, and a button held still asks for no frame.

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "fontindex/font_file.h"
#include "library_test_support.h"
#include "test_support/glyph_tables.h"
#include "test_support/temp_dir.h"

namespace tolvane {
namespace {

using library_test::LibraryWindow;
using library_test::numbered_families;

// A Latin font of its own file whose capitals and ascenders are `tall` units high over a
// 500-unit x-height, so that its English sample, sized by the x-height, is taller or lower
// than the line that waits for it.
std::vector<FaceRecord> latin_font(const testing::TempDir& dir, const std::string& family,
                                   std::int16_t tall) {
  using namespace testing;
  std::vector<Bytes> glyphs = {Bytes{}, outline_glyph({rectangle(50, 0, 450, 500)}),
                               outline_glyph({rectangle(50, 0, 450, tall)}),
                               outline_glyph({rectangle(50, -250, 450, 500)})};
  std::map<std::uint32_t, std::uint16_t> map;
  for (char32_t c = 'a'; c <= 'z'; ++c) map[c] = 1;
  for (const char32_t c : std::u32string(U"bdfhklt")) map[c] = 2;
  for (const char32_t c : std::u32string(U"gjpqy")) map[c] = 3;
  for (char32_t c = 'A'; c <= 'Z'; ++c) map[c] = 2;
  const Bytes font = build_sfnt(outline_font_tables(glyphs, {{3, 1, cmap_format4(map)}}, family));
  const std::filesystem::path path = dir / (family + ".ttf");
  write_file(path, std::string(font.begin(), font.end()));
  auto faces = parse_font_file(path, Limits{});
  EXPECT_TRUE(faces.has_value()) << family;
  return faces ? std::move(*faces) : std::vector<FaceRecord>{};
}

TEST(Settling, TheGridRestsAfterEveryTurnOfTheWheelWhateverHeightsThePreviewsGive) {
  // Cards whose samples, once loaded, are lower or taller than the line that waited for them:
  // a preview that arrived moved other cards out of view, which dropped their previews and
  // gave their lines back their waiting height, and so on without end.
  testing::TempDir dir;
  std::vector<FaceRecord> faces;
  for (int i = 0; i < 48; ++i) {
    const std::int16_t tall = static_cast<std::int16_t>(520 + (i * 7 % 11) * 90);
    for (FaceRecord& f : latin_font(dir, fmt::format("Family {}", 100 + i), tall))
      faces.push_back(std::move(f));
  }
  ASSERT_EQ(faces.size(), 48u);
  for (const bool english : {true, false}) {
    LibraryWindow w({1920.0f, 1200.0f}, /*real_previews=*/true);
    w.state.english = english;
    w.load({"en"}, faces);
    library_test::wheel_through_the_grid(w, 50.0f, english ? "English" : "Arabic");
  }
}

TEST(Settling, AButtonHeldStillOnAScrollBarAsksForNoFrame) {
  // Held on the grid's bar or on the navigation panel's, the button drew frame after frame.
  for (const bool english : {true, false}) {
    const std::string what = english ? "English" : "Arabic";
    LibraryWindow w({760.0f, 520.0f});
    w.state.english = english;
    w.load({"en"}, numbered_families(30));
    w.settle();
    // The grid's bar at the reading end of the central panel; the navigation panel's, once its
    // style list runs past it, in its margin at the window's edge.
    const float grid_bar = english ? 760.0f - 18.0f - 6.0f : 18.0f + 6.0f;
    const float navigation_bar = english ? 4.0f : 756.0f;
    for (const auto& [x, area] :
         {std::pair{grid_bar, "family-grid"}, std::pair{navigation_bar, "navigation"}}) {
      const std::string where = fmt::format("{}, {}", what, area);
      if (x == navigation_bar)
        w.click(gui::Role::ListItem, localized_text(TextKey::ArabicStyles, english));
      w.runner.move_pointer({x, 400.0f});
      w.runner.press({x, 400.0f});
      w.settle();
      // The press put the thumb under the pointer, low on the bar.
      const gui::AccessNode* scrolled = w.node(gui::Role::ScrollArea, area);
      ASSERT_NE(scrolled, nullptr) << where;
      EXPECT_GT(gui::ScrollState::load(w.ctx(), scrolled->id).offset, 0.0f) << where;
      for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(w.frame().repaint) << where << ", frame " << i;
        EXPECT_FALSE(w.runner.take_repaint_request()) << where << ", frame " << i;
      }
      w.runner.release({x, 400.0f});
      w.settle();
    }
  }
}

}  // namespace
}  // namespace tolvane
