// The selected card over installed Debian fonts, drawn as the window draws: a frame only after
// an event or when a frame or the preview loader asks for the next one. The previews arrive
// and leave after the grid has scrolled to the card, and the cards' heights change with them.

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/tests/library_test_support.h"
#include "test_support/corpus.h"

namespace tolvane {
namespace {

using library_test::LibraryWindow;
using library_test::open_or_close_preview;
using library_test::PreviewWay;
using library_test::selected_card_in_view;
using library_test::shown_middle;

// Arabic and Latin families of unlike heights, as a user's library holds them.
std::vector<FaceRecord> installed_faces() {
  std::vector<std::string> files = {
      "Amiri-Regular.ttf", "AmiriQuran.ttf",     "AmiriQuranColored.ttf",
      "DejaVuSans.ttf",    "DejaVuSansMono.ttf", "DejaVuSerif.ttf",
      "Hack-Regular.ttf",  "mry_KacstQurn.ttf",  "Scheherazade-Regular.ttf"};
  for (const char* kacst : {"Art", "Book", "Decorative", "Digital", "Farsi", "Letter", "Naskh",
                            "Office", "Pen", "Poster", "Qurn", "Screen", "Title"})
    files.push_back(fmt::format("Kacst{}.ttf", kacst));
  for (const char* noto :
       {"KufiArabic", "NaskhArabic", "NastaliqUrdu", "Sans", "SansArabic", "SansMono", "Serif"})
    files.push_back(fmt::format("Noto{}-Regular.ttf", noto));
  std::vector<FaceRecord> faces;
  for (const std::string& file : files) {
    if (auto read = testing::corpus_faces(file))
      faces.insert(faces.end(), read->begin(), read->end());
  }
  return faces;
}

// The card drawn lowest in the grid's view, with some of it in view.
std::optional<gui::Rect> lowest_card_in_view(LibraryWindow& w) {
  const gui::AccessNode* grid = w.node(gui::Role::ScrollArea, "family-grid");
  if (grid == nullptr) return std::nullopt;
  std::set<std::string> names;
  for (const Family& f : w.state.library.families) names.insert(f.name);
  std::optional<gui::Rect> lowest;
  for (const gui::AccessNode& n : w.log()) {
    const bool card = n.role == gui::Role::Button && names.contains(n.label) &&
                      n.rect.max.y > grid->rect.min.y && n.rect.min.y < grid->rect.max.y - 24.0f;
    if (card && (!lowest || n.rect.min.y > lowest->min.y)) lowest = n.rect;
  }
  return lowest;
}

TEST(SelectedCard, StaysWhollyInViewAsItsPreviewOpensAndClosesWhilePreviewsArrive) {
  const std::vector<FaceRecord> faces = installed_faces();
  if (faces.size() < 20) GTEST_SKIP() << "the Arabic and Latin font packages are not installed";
  const struct {
    PreviewWay open;
    PreviewWay close;
  } ways[] = {{PreviewWay::Space, PreviewWay::Escape},
              {PreviewWay::Enter, PreviewWay::Close},
              {PreviewWay::DoubleClick, PreviewWay::Escape}};
  for (const gui::Vec2 screen : {gui::Vec2{1280.0f, 840.0f}, gui::Vec2{760.0f, 520.0f}}) {
    for (const bool az : {false, true}) {
      for (const bool english : {true, false}) {
        const std::string where =
            fmt::format("{}x{} {} {}", screen.x, screen.y, az ? "A-Z" : "by language",
                        english ? "English" : "Arabic");
        LibraryWindow w(screen, /*real_previews=*/true);
        w.state.english = english;
        w.state.library.sort_az = az;
        w.load({"ar", "en", "fr"}, faces);
        w.settle(true);
        // A click on a card, then three rows down with the arrows.
        const auto first = lowest_card_in_view(w);
        ASSERT_TRUE(first.has_value()) << where;
        w.runner.click(shown_middle(w, *first));
        w.settle(true);
        for (int i = 0; i < 3; ++i) w.tap(gui::Key::Down, true);
        for (const auto& way : ways) {
          const std::string name =
              fmt::format("{} open {} close {}", where, static_cast<int>(way.open),
                          static_cast<int>(way.close));
          if (way.open == PreviewWay::DoubleClick) {
            // A card of the lowest row in view.
            const auto lowest = lowest_card_in_view(w);
            ASSERT_TRUE(lowest.has_value()) << name;
            w.runner.click(shown_middle(w, *lowest));
            w.settle(true);
          }
          open_or_close_preview(w, way.open, true);
          ASSERT_TRUE(w.state.preview.preview.has_value()) << name;
          EXPECT_TRUE(selected_card_in_view(w)) << name << ", opened";
          open_or_close_preview(w, way.close, true);
          ASSERT_FALSE(w.state.preview.preview.has_value()) << name;
          EXPECT_TRUE(selected_card_in_view(w)) << name << ", closed";
          w.tap(gui::Key::Down, true);
        }
      }
    }
  }
}

}  // namespace
}  // namespace tolvane
