// The library view driven headless through the accessibility log: the rows of every view and
// sort order, folded sections, the cards' chips and tooltips, the keyboard navigation, the
// mirrored Arabic layout, the navigation panel, the bars and the skipped-files list.

#include "app/library/library_view.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/library/keyboard_navigation.h"
#include "app/library/library_rows.h"
#include "app/shared/controls.h"
#include "app/shared/text_fit.h"
#include "app/shell/frame.h"
#include "base/utf8.h"
#include "library_test_support.h"
#include "ui_text/text_table.h"

namespace tolvane {
namespace {

using library_test::covering;
using library_test::LibraryWindow;
using library_test::numbered_families;
using library_test::open_or_close_preview;
using library_test::PreviewWay;
using library_test::selected_card_in_view;
using library_test::symbol_face;
using Rows = std::vector<std::string>;

// Alpha Sans (en, fr), Beta Naskh (ar, en partial; Naskh style; shaping features missing),
// Copy Serif (en, claimed by two files), Gamma Grotesk (de only), Zed Dingbats (symbols).
std::vector<FaceRecord> library() {
  FaceRecord beta =
      covering(app_test::face("Beta Naskh", "Regular", 2), {{"ar"}, {"en", Grade::Partial, 3}});
  beta.arabic = ArabicReadiness{};
  beta.arabic->verdict = ArabicVerdict::MissingFeatures;
  beta.arabic_style = ArabicStyle::naskh;
  return {covering(app_test::face("Alpha Sans", "Regular", 1), {{"en"}, {"fr"}}),
          std::move(beta),
          covering(app_test::face("Copy Serif", "Regular", 3), {{"en"}}),
          covering(app_test::face("Copy Serif", "Regular", 4), {{"en"}}),
          covering(app_test::face("Gamma Grotesk", "Regular", 5), {{"de"}}),
          symbol_face("Zed Dingbats", 6)};
}

// A window 1280 px wide: three columns of cards.
struct Library : ::testing::Test {
  void SetUp() override {
    w.load({"ar", "en"}, library());
    ASSERT_EQ(w.state.library.grid_columns, 3u);
  }
  void view(NavView v, bool az) {
    w.state.library.nav_view = v;
    w.state.library.sort_az = az;
    w.state.library.rows_dirty = true;
    w.frame();
  }
  std::vector<std::string> chip_labels(std::string_view family) {
    std::vector<std::string> out;
    for (const PlacedChip& c : w.state.library.card_models[w.family(family)].chips)
      out.push_back(c.label);
    return out;
  }
  const PlacedChip* chip(std::string_view family, std::string_view label) {
    for (const PlacedChip& c : w.state.library.card_models[w.family(family)].chips) {
      if (c.label == label) return &c;
    }
    return nullptr;
  }
  LibraryWindow w;
};

TEST_F(Library, RowsOfEveryViewAndSortOrder) {
  struct Case {
    NavView view;
    bool az;
    Rows rows;
  };
  const Rows all_sections = {
      "# ar 1",      "Beta Naskh",    "# en 3", "Alpha Sans, Copy Serif, Beta Naskh",
      "# de 1",      "Gamma Grotesk", "# fr 1", "Alpha Sans",
      "# symbols 1", "Zed Dingbats"};
  const std::vector<Case> cases = {
      {NavView::AllFonts, false, all_sections},
      {NavView::AllFonts,
       true,
       {"Alpha Sans, Beta Naskh, Copy Serif", "Gamma Grotesk, Zed Dingbats"}},
      {NavView::ByLanguage, true, all_sections},
      {NavView::YourLanguages,
       false,
       {"# ar 1", "Beta Naskh", "# en 3", "Alpha Sans, Copy Serif, Beta Naskh", "# fr 1",
        "Alpha Sans"}},
      {NavView::YourLanguages, true, {"Alpha Sans, Beta Naskh, Copy Serif"}},
      {NavView::InternationalOnly, false, {"# ar 1", "Beta Naskh", "# en 1", "Beta Naskh"}},
      {NavView::SymbolsLegacy, false, {"# ar 0", "# en 0", "# symbols 1", "Zed Dingbats"}},
      {NavView::AllArabicStyles, true, {"Beta Naskh"}},
      {nav_view_of_style(ArabicStyle::naskh), true, {"Beta Naskh"}},
      {nav_view_of_style(ArabicStyle::kufi), false, {"# ar 0", "# en 0"}},
  };
  for (const Case& c : cases) {
    view(c.view, c.az);
    EXPECT_EQ(w.rows(), c.rows) << static_cast<int>(c.view) << " az " << c.az;
    EXPECT_EQ(w.state.library.row_offsets.size(), w.state.library.grid_rows.size());
  }
}

TEST_F(Library, SearchInAToZIsInNameOrder) {
  w.state.library.search_query = "a";
  view(NavView::AllFonts, true);
  Rows rows = w.rows();
  ASSERT_FALSE(rows.empty());
  EXPECT_EQ(rows.front().rfind("Alpha Sans", 0), 0u) << rows.front();
}

TEST(Search, ATypedSearchShowsItsResultsFromTheTopAndAViewChangeKeepsTheOffset) {
  // Typed after the grid was scrolled well down, a search kept that depth and showed the end
  // of its results, the best matches out of sight above.
  LibraryWindow w;
  w.load({"en"}, numbered_families(60));
  const auto offset = [&] {
    const gui::AccessNode* grid = w.node(gui::Role::ScrollArea, "family-grid");
    return grid != nullptr ? gui::ScrollState::load(w.ctx(), grid->id).offset : -1.0f;
  };
  const auto scroll_down = [&] {
    w.runner.move_pointer({700.0f, 500.0f});
    w.runner.push_event(gui::Event::scroll({0.0f, -3000.0f}));
    w.settle();
    return offset();
  };
  const float deep = scroll_down();
  ASSERT_GT(deep, 1000.0f);
  w.runner.click(w.node(gui::Role::ListItem, "Your languages")->rect.center());
  w.settle();
  ASSERT_EQ(w.state.library.nav_view, NavView::YourLanguages);
  EXPECT_FLOAT_EQ(offset(), deep);

  // Keys that leave the search as it was keep the offset too.
  w.runner.key(gui::Key::F, gui::Modifiers::ctrl_only());
  w.settle();
  w.tap(gui::Key::Backspace);
  EXPECT_FLOAT_EQ(offset(), deep) << "Backspace in the empty field";

  w.runner.type_text("family 1");
  w.settle();
  ASSERT_EQ(w.state.library.search_query, "family 1");
  EXPECT_EQ(offset(), 0.0f);
  EXPECT_NE(w.node(gui::Role::Button, "Family 100"), nullptr);

  const float again = scroll_down();
  ASSERT_GT(again, 1000.0f);
  w.tap(gui::Key::Delete);
  EXPECT_FLOAT_EQ(offset(), again) << "Delete at the end of the text";
  w.tap(gui::Key::Home);
  w.tap(gui::Key::Backspace);
  EXPECT_FLOAT_EQ(offset(), again) << "Backspace at its start";
  EXPECT_EQ(w.state.library.search_query, "family 1");
}

TEST_F(Library, FoldingKeepsTheHeadingAndItsCount) {
  const std::string unfolded = "\u25BE  Arabic · العربية — 1 family";
  ASSERT_NE(w.node(gui::Role::Button, unfolded), nullptr);
  EXPECT_TRUE(w.node(gui::Role::Button, unfolded)->selected);
  w.click(gui::Role::Button, unfolded);
  w.frame();
  EXPECT_EQ(w.rows()[0], "# ar 1");
  EXPECT_EQ(w.rows()[1], "# en 3");
  const gui::AccessNode* folded = w.node(gui::Role::Button, "\u25B8  Arabic · العربية — 1 family");
  ASSERT_NE(folded, nullptr);
  EXPECT_FALSE(folded->selected);

  // Every section folded: the offsets are those of 44 px headings alone.
  for (const char* key : {"en", "de", "fr", "symbols"})
    w.state.library.collapsed_sections.insert(key);
  w.state.library.rows_dirty = true;
  w.frame();
  ASSERT_EQ(w.state.library.row_offsets.size(), 5u);
  EXPECT_FLOAT_EQ(w.state.library.row_offsets.back(), 5 * 44.0f);
  EXPECT_EQ(w.node(gui::Role::Button, "\u25B8  Symbols & legacy — 1 family")->selected, false);
}

TEST_F(Library, CardChipsAndTooltips) {
  EXPECT_EQ(chip_labels("Copy Serif"), (Rows{"1 style", "2 copies", "EN"}));
  EXPECT_EQ(chip("Copy Serif", "2 copies")->hover_text,
            "Different files claim this family and style. See Details for all paths.");
  EXPECT_EQ(chip("Copy Serif", "1 style")->hover_text, "Regular");

  EXPECT_EQ(chip_labels("Beta Naskh"),
            (Rows{"1 style", "International", "Shaping", "AR", "EN", "Partial"}));
  EXPECT_EQ(chip("Beta Naskh", "Shaping")->hover_text, "Arabic shaping features incomplete");
  EXPECT_EQ(chip("Beta Naskh", "Partial")->hover_text, "Partial · 3 missing letters");
  EXPECT_EQ(chip("Beta Naskh", "AR")->hover_text, "Arabic · العربية");

  // Outside the profile: the face's own language, marked as such.
  EXPECT_EQ(chip_labels("Gamma Grotesk"), (Rows{"1 style", "DE", "not in your languages"}));
  EXPECT_TRUE(w.state.library.card_models[w.family("Gamma Grotesk")].lines.at(0).not_in_profile);

  const CardModel& zed = w.state.library.card_models[w.family("Zed Dingbats")];
  EXPECT_EQ(chip_labels("Zed Dingbats"), (Rows{"1 style", "Symbols"}));
  ASSERT_TRUE(zed.raster_rect.has_value());
  EXPECT_FLOAT_EQ(zed.raster_rect->width(), 4.0f * zed.raster_rect->height());
  EXPECT_TRUE(zed.lines.empty());

  // The loader never answers: every line waits for its font and is tall enough for a sample.
  const CardModel& alpha = w.state.library.card_models[w.family("Alpha Sans")];
  ASSERT_EQ(alpha.lines.size(), 1u);
  EXPECT_TRUE(alpha.lines[0].text.empty());
  EXPECT_GE(alpha.lines[0].rect.height(), 2 * w.state.library.sample_size + 8 + 2);
  EXPECT_NE(w.node(gui::Role::Label, "Loading preview…"), nullptr);
}

TEST_F(Library, ChipTooltipShowsOnHover) {
  const gui::AccessNode* copies = nullptr;
  for (const gui::AccessNode& n : w.log()) {
    if (n.role == gui::Role::Label && n.label == "2 copies") copies = &n;
  }
  ASSERT_NE(copies, nullptr);
  w.runner.move_pointer(copies->rect.center());
  w.frames(3);
  EXPECT_NE(w.ctx().find_access(gui::Role::Tooltip,
                                "Different files claim this family and style. See Details for all "
                                "paths."),
            nullptr);
}

// A hover text far longer than the window (every missing letter of a Japanese row, say) wraps
// between its words inside the window and ends with "…" where it is taller than the window.
TEST(LibraryHover, ALongChipHoverTextStaysInsideTheWindow) {
  std::string list;
  for (char32_t c = 0x4E00; c < 0x4E00 + 900; ++c) {
    if (!list.empty()) list += " \u00B7 ";
    append_utf8(list, c);
    list += fmt::format(" (U+{:04X})", static_cast<std::uint32_t>(c));
  }
  for (const gui::Vec2 screen : {gui::Vec2{760.0f, 520.0f}, gui::Vec2{1920.0f, 1200.0f}}) {
    for (const bool english : {true, false}) {
      const std::string where = fmt::format("{}x{} {}", screen.x, screen.y, english ? "en" : "ar");
      LibraryWindow w(screen);
      w.load({"ar", "en"}, library());
      w.state.english = english;
      w.state.library.rows_dirty = true;
      w.frames(2);
      auto& chips = w.state.library.card_models[w.family("Beta Naskh")].chips;
      ASSERT_GE(chips.size(), 2u) << where;
      const std::string text =
          fmt::format("{}: {}", localized_text(TextKey::MissingInThisFont, english), list);
      chips[1].hover_text = text;
      const gui::AccessNode* label = w.node(gui::Role::Label, chips[1].label);
      ASSERT_NE(label, nullptr) << where;
      w.runner.move_pointer(label->rect.center());
      w.frames(3);
      const std::vector<const gui::AccessNode*> tips = w.nodes(gui::Role::Tooltip);
      ASSERT_EQ(tips.size(), 1u) << where;
      const gui::AccessNode& tip = *tips[0];
      EXPECT_GE(tip.rect.min.x, 0.0f) << where;
      EXPECT_GE(tip.rect.min.y, 0.0f) << where;
      EXPECT_LE(tip.rect.max.x, screen.x) << where;
      EXPECT_LE(tip.rect.max.y, screen.y) << where;
      EXPECT_LE(tip.rect.width(), w.ctx().style().tooltip_width) << where;
      EXPECT_GT(tip.rect.height(), screen.y / 2.0f) << where << ": many rows";
      ASSERT_TRUE(tip.label.ends_with("\u2026")) << where;
      EXPECT_TRUE(text.starts_with(tip.label.substr(0, tip.label.size() - 3))) << where;
    }
  }
}

TEST_F(Library, ClickSelectsDoubleClickOpens) {
  w.click(gui::Role::Button, "Copy Serif");
  EXPECT_EQ(w.state.library.focused_face, w.representative("Copy Serif"));
  ASSERT_TRUE(w.state.library.focused_cell.has_value());
  EXPECT_TRUE(w.node(gui::Role::Button, "Copy Serif")->selected);
  EXPECT_FALSE(w.state.preview.preview.has_value());
  const gui::Vec2 at = w.node(gui::Role::Button, "Copy Serif")->rect.center();
  w.runner.click(at);
  w.runner.click(at);
  w.frame();
  ASSERT_TRUE(w.state.preview.preview.has_value());
  EXPECT_EQ(w.state.preview.preview->family, w.family("Copy Serif"));
}

TEST_F(Library, FocusFollowsTheFaceAndIsDroppedWithIt) {
  // The family in its second section keeps the focus there through a rebuild.
  w.state.library.focused_face = w.representative("Alpha Sans");
  w.state.library.focused_cell =
      std::pair<std::size_t, std::size_t>{7, 0};  // "# fr 1", "Alpha Sans"
  w.state.library.rows_dirty = true;
  w.frame();
  EXPECT_EQ(w.state.library.focused_cell, (std::pair<std::size_t, std::size_t>{7, 0}));

  view(NavView::InternationalOnly, false);
  EXPECT_FALSE(w.state.library.focused_cell.has_value());

  // No selected face: no focused card, whatever the cell said before.
  w.state.library.focused_face.reset();
  w.state.library.focused_cell = std::pair<std::size_t, std::size_t>{1, 0};
  view(NavView::AllFonts, false);
  EXPECT_FALSE(w.state.library.focused_cell.has_value());
}

TEST_F(Library, KeyboardNavigationThroughTheRows) {
  view(NavView::AllFonts, true);  // Alpha, Beta, Copy / Gamma, Zed
  const auto at = [&] { return w.state.library.focused_cell; };
  using Cell = std::optional<std::pair<std::size_t, std::size_t>>;
  struct Step {
    gui::Key key;
    Cell cell;
    const char* family;
  };
  const std::vector<Step> steps = {
      {gui::Key::Right, Cell{{0, 1}}, "Beta Naskh"},  // from the first card when unfocused
      {gui::Key::Right, Cell{{0, 2}}, "Copy Serif"},
      {gui::Key::Right, Cell{{1, 0}}, "Gamma Grotesk"},  // on to the next row
      {gui::Key::Left, Cell{{0, 2}}, "Copy Serif"},      // back to the end of the previous row
      {gui::Key::Down, Cell{{1, 1}}, "Zed Dingbats"},    // column limited to the shorter row
      {gui::Key::Down, Cell{{1, 1}}, "Zed Dingbats"},    // no row below
      {gui::Key::Right, Cell{{1, 1}}, "Zed Dingbats"},   // the last card
      {gui::Key::Up, Cell{{0, 1}}, "Beta Naskh"},
  };
  for (const Step& s : steps) {
    w.press(s.key);
    EXPECT_EQ(at(), s.cell) << s.family;
    EXPECT_EQ(w.state.library.focused_face, w.representative(s.family));
  }
  // With Ctrl held nothing moves; with Shift it counts.
  w.press(gui::Key::Right, gui::Modifiers{.ctrl = true});
  EXPECT_EQ(at(), (Cell{{0, 1}}));
  w.press(gui::Key::Right, gui::Modifiers{.shift = true});
  EXPECT_EQ(at(), (Cell{{0, 2}}));

  // Left and Right in one frame: Left only.
  w.runner.key(gui::Key::Right);
  w.runner.key(gui::Key::Left);
  w.frame();
  EXPECT_EQ(at(), (Cell{{0, 1}}));

  w.press(gui::Key::Enter);
  ASSERT_TRUE(w.state.preview.preview.has_value());
  EXPECT_EQ(w.state.preview.preview->family, w.family("Beta Naskh"));
  w.frame();  // the preview panel narrows the grid: the focus follows Beta Naskh
  const Cell open_at = at();
  w.press(gui::Key::Right);  // the preview is open
  EXPECT_EQ(at(), open_at);
  EXPECT_EQ(w.state.library.focused_face, w.representative("Beta Naskh"));
}

TEST_F(Library, KeysDoNothingWhileANoticeIsShown) {
  view(NavView::AllFonts, true);
  for (const bool limit : {false, true}) {
    if (limit) {
      w.state.limit_notice = ScanLimitReport{{.font_files = true}, 3, 0};
    } else {
      w.state.notice = "Something failed";
    }
    w.press(gui::Key::Right);
    w.press(gui::Key::Enter);
    EXPECT_FALSE(w.state.library.focused_cell.has_value()) << limit;
    EXPECT_FALSE(w.state.preview.preview.has_value()) << limit;
    w.state.notice.reset();
    w.state.limit_notice.reset();
  }
}

TEST_F(Library, ArrowsFollowTheReadingDirectionInArabic) {
  view(NavView::AllFonts, true);
  w.click(gui::Role::Button, "العربية");
  EXPECT_FALSE(w.state.english);
  w.press(gui::Key::Left);
  EXPECT_EQ(w.state.library.focused_face, w.representative("Beta Naskh"));
  w.press(gui::Key::Right);
  EXPECT_EQ(w.state.library.focused_face, w.representative("Alpha Sans"));
}

TEST_F(Library, SearchFieldKeepsTheArrows) {
  w.runner.key(gui::Key::F, gui::Modifiers{.ctrl = true});
  w.frame();
  EXPECT_TRUE(search_has_focus(w.ctx()));
  w.press(gui::Key::Right);
  EXPECT_FALSE(w.state.library.focused_cell.has_value());
}

TEST_F(Library, LanguageSwitchMirrorsPanelsGridAndChips) {
  view(NavView::AllFonts, true);
  const auto x_of = [&](gui::Role role, std::string_view label) {
    const gui::AccessNode* n = w.node(role, label);
    EXPECT_NE(n, nullptr) << label;
    return n != nullptr ? n->rect.center().x : 0.0f;
  };
  EXPECT_LT(x_of(gui::Role::ListItem, "All fonts"), 640.0f);
  EXPECT_LT(x_of(gui::Role::Button, "Alpha Sans"), x_of(gui::Role::Button, "Beta Naskh"));
  const float width = w.state.library.card_width - 26.0f;
  EXPECT_FLOAT_EQ(chip("Alpha Sans", "1 style")->rect.min.x, 13.0f);

  w.click(gui::Role::Button, "العربية");
  EXPECT_FALSE(w.state.english);
  EXPECT_FALSE(w.state.library.rows_dirty);  // rebuilt in the frame of the switch
  EXPECT_GT(x_of(gui::Role::ListItem, localized_text(TextKey::AllFonts, false)), 640.0f);
  EXPECT_GT(x_of(gui::Role::Button, "Alpha Sans"), x_of(gui::Role::Button, "Beta Naskh"));
  const PlacedChip* style = chip("Alpha Sans", "نمط واحد");
  ASSERT_NE(style, nullptr);
  EXPECT_FLOAT_EQ(style->rect.max.x, 13.0f + width);
  EXPECT_NE(w.node(gui::Role::Button, "English"), nullptr);
  EXPECT_NE(w.node(gui::Role::Label, localized_text(TextKey::Ready, false)), nullptr);
}

TEST_F(Library, ScrollBarOnTheReadingEndSide) {
  // A window too low for the grid: dragging on the bar's side scrolls.
  LibraryWindow low({1280.0f, 480.0f});
  low.load({"en"}, numbered_families(30));
  // How far a press and release at (x, near the grid's bottom) scrolls the grid, from the top.
  const auto scrolled = [&](float x) {
    low.state.library.scroll_to_top = true;
    low.frames(2);
    const gui::AccessNode* first = low.node(gui::Role::Button, "Family 100");
    if (first == nullptr) return -1.0e9f;
    const float card_y = first->rect.center().y;
    low.runner.press({x, 420.0f});
    low.frame();
    low.runner.release({x, 420.0f});
    low.frames(2);
    const gui::AccessNode* n = low.node(gui::Role::Button, "Family 100");
    return n == nullptr ? 1.0e9f : card_y - n->rect.center().y;
  };
  // The central panel's content runs from 220 + 18 to 1280 − 18 in English (the navigation
  // panel on the left) and from 18 to 1280 − 220 − 18 in Arabic; the bar's track is 8 px wide,
  // 2 px in from the reading end.
  EXPECT_GT(scrolled(1280.0f - 18.0f - 6.0f), 100.0f);
  EXPECT_EQ(scrolled(220.0f + 18.0f + 6.0f), 0.0f);

  low.click(gui::Role::Button, "العربية");
  EXPECT_GT(scrolled(18.0f + 6.0f), 100.0f);
  EXPECT_EQ(scrolled(1280.0f - 220.0f - 18.0f - 6.0f), 0.0f);
}

TEST(PinnedHeading, TakesThePointerFromWhatLiesUnderIt) {
  LibraryWindow w({1280.0f, 600.0f});
  w.load({"en", "fr"}, numbered_families(24, "en", 12, "fr"));
  const std::string en = "\u25BE  English · الإنجليزية — 12 families";
  ASSERT_NE(w.node(gui::Role::Button, en), nullptr);
  const gui::Rect in_flow = w.node(gui::Role::Button, en)->rect;
  // Scroll into the English section: its heading stays at the top of the view, over cards.
  w.runner.move_pointer({700.0f, 400.0f});
  w.runner.push_event(gui::Event::scroll({0.0f, -150.0f}));
  w.frames(3);
  const gui::AccessNode* pinned = nullptr;
  for (const gui::AccessNode& n : w.log()) {
    if (n.role == gui::Role::Button && n.label == en) pinned = &n;
  }
  ASSERT_NE(pinned, nullptr);
  EXPECT_NEAR(pinned->rect.min.y, in_flow.min.y, 1.0f);
  w.runner.click(pinned->rect.center());
  w.frames(2);
  EXPECT_EQ(w.state.library.collapsed_sections, (std::set<std::string>{"en"}));
  EXPECT_FALSE(w.state.library.focused_face.has_value());  // the card beneath was not clicked
}

TEST(PinnedHeading, ASelectedCardComesIntoViewBelowIt) {
  // The card was brought to the top of the view, where the pinned heading covered its name.
  LibraryWindow w({1280.0f, 600.0f});
  w.load({"en"}, numbered_families(24));
  const std::string en = "\u25BE  English · الإنجليزية — 24 families";
  for (const gui::Key key : {gui::Key::Right, gui::Key::Down, gui::Key::Down}) w.press(key);
  ASSERT_EQ(w.state.library.focused_face, w.representative("Family 107"));  // the third row
  w.runner.move_pointer({700.0f, 400.0f});
  w.runner.push_event(gui::Event::scroll({0.0f, -2000.0f}));
  w.frames(3);
  ASSERT_EQ(w.node(gui::Role::Button, "Family 106"), nullptr);  // scrolled out of view, above
  w.press(gui::Key::Left);
  w.frames(2);
  ASSERT_EQ(w.state.library.focused_face, w.representative("Family 106"));
  const gui::AccessNode* card = w.node(gui::Role::Button, "Family 106");
  const gui::AccessNode* pinned = nullptr;
  for (const gui::AccessNode& n : w.log()) {
    if (n.role == gui::Role::Button && n.label == en) pinned = &n;
  }
  ASSERT_NE(card, nullptr);
  ASSERT_NE(pinned, nullptr);
  EXPECT_GE(card->rect.min.y, pinned->rect.max.y - 0.5f);
}

TEST(PinnedHeading, ASelectedCardStaysInFullViewAsItsPreviewOpensAndCloses) {
  // Drawn as the window draws, a frame only after an event or when the frame before asks for
  // one: Enter or Space, pressed and released within one frame, selected the family and drew no
  // preview until the next event.
  using Way = PreviewWay;
  const struct {
    Way open;
    Way close;
  } ways[] = {{Way::DoubleClick, Way::Escape}, {Way::Enter, Way::Close},
              {Way::Space, Way::Escape},       {Way::Enter, Way::Escape},
              {Way::Space, Way::Close},        {Way::DoubleClick, Way::Close}};
  for (const gui::Vec2 screen : {gui::Vec2{1280.0f, 800.0f}, gui::Vec2{760.0f, 520.0f}}) {
    for (const bool az : {false, true}) {
      for (const auto& way : ways) {
        const std::string name =
            fmt::format("{}x{} {} open {} close {}", screen.x, screen.y, az ? "A-Z" : "by language",
                        static_cast<int>(way.open), static_cast<int>(way.close));
        LibraryWindow w(screen);
        w.load({"en"}, numbered_families(36));
        w.state.library.sort_az = az;
        w.state.library.rows_dirty = true;
        w.settle();
        // A card a few rows down, chosen with the arrows.
        w.tap(gui::Key::Right);
        for (int i = 0; i < 4; ++i) w.tap(gui::Key::Down);
        ASSERT_TRUE(w.state.library.focused_face.has_value()) << name;

        open_or_close_preview(w, way.open);
        ASSERT_TRUE(w.state.preview.preview.has_value()) << name;
        EXPECT_NE(w.node(gui::Role::Button, localized_text(TextKey::Close, true)), nullptr)
            << name << ": the preview panel is not drawn";
        EXPECT_TRUE(selected_card_in_view(w)) << name << " opened";

        open_or_close_preview(w, way.close);
        ASSERT_FALSE(w.state.preview.preview.has_value()) << name;
        EXPECT_EQ(w.node(gui::Role::Button, localized_text(TextKey::Close, true)), nullptr)
            << name << ": the preview panel is still drawn";
        EXPECT_TRUE(selected_card_in_view(w)) << name << " closed";
      }
    }
  }
}

TEST(SelectedCard, TheGridStopsFollowingItOnceTheUserScrollsAway) {
  // The grid brings the selection back into view while the layout moves under it, but not
  // after a turn of the wheel or a drag of the bar: the window resized then must leave the
  // grid where the user took it.
  for (const bool wheel : {true, false}) {
    const std::string way = wheel ? "the wheel" : "the bar";
    LibraryWindow w({1280.0f, 800.0f});
    w.load({"en"}, numbered_families(60));
    w.settle();
    w.tap(gui::Key::Right);
    w.tap(gui::Key::Down);
    open_or_close_preview(w, PreviewWay::Enter);
    ASSERT_TRUE(w.state.preview.preview.has_value()) << way;
    ASSERT_TRUE(selected_card_in_view(w)) << way;
    const gui::AccessNode* grid = w.node(gui::Role::ScrollArea, "family-grid");
    ASSERT_NE(grid, nullptr) << way;
    const gui::Rect area = grid->rect;
    if (wheel) {
      w.runner.move_pointer(area.center());
      w.runner.push_event(gui::Event::scroll({0.0f, -5000.0f}));
    } else {
      // From the thumb at the top of the bar down to the bar's foot.
      const gui::Vec2 thumb{area.max.x - 6.0f, area.min.y + 6.0f};
      w.runner.move_pointer(thumb);
      w.runner.press(thumb);
      w.frame();
      w.runner.move_pointer({thumb.x, area.max.y - 2.0f});
      w.frame();
      w.runner.release({thumb.x, area.max.y - 2.0f});
    }
    w.settle();
    ASSERT_EQ(library_test::focused_card(w), nullptr) << way << ": the grid did not scroll away";
    w.runner.set_screen_size({1100.0f, 760.0f});
    w.settle();
    EXPECT_EQ(library_test::focused_card(w), nullptr) << way << ": the selection was brought back";
  }
}

TEST_F(Library, CardWidthWithinHalfAPixelKeepsTheRows) {
  // A mark in a card model shows whether the rows were laid out again.
  const auto rebuilt_at = [&](float screen_width) {
    w.state.library.card_models[0].height = -1.0f;
    w.runner.set_screen_size({screen_width, 800.0f});
    w.frame();
    return w.state.library.card_models[0].height != -1.0f;
  };
  // Three columns share a change of the window's width.
  EXPECT_FALSE(rebuilt_at(1281.2f));  // cards 0.4 px wider
  EXPECT_TRUE(rebuilt_at(1281.8f));   // cards 0.6 px wider than when last laid out
  EXPECT_EQ(w.state.library.grid_columns, 3u);
}

TEST(ScrollBar, ThumbGeometry) {
  EXPECT_FLOAT_EQ(thumb_geometry(1000.0f, 100.0f).height, 18.0f);
  EXPECT_FLOAT_EQ(thumb_geometry(201.0f, 200.0f).height, 200.0f * 200.0f / 201.0f);
  EXPECT_FLOAT_EQ(thumb_geometry(100.0f, 10.0f).height, 18.0f);  // taller than its track
  EXPECT_FLOAT_EQ(thumb_geometry(100.0f, 10.0f).travel, 1.0f);
}

// With the preview open on the smallest window the central panel is narrow: the sort row's
// label and buttons and the sample size's label, slider and value still lie wholly inside it,
// wrapped or shortened, in both languages; on a large window each row stays one line.
TEST(CentralPanel, ControlsStayInsideANarrowPanel) {
  struct Case {
    gui::Vec2 screen;
    bool english;
    bool one_line;  // each row keeps its label beside its controls
  };
  const Case cases[] = {{{760, 520}, true, false},
                        {{760, 520}, false, false},
                        {{1280, 840}, true, true},
                        {{1280, 840}, false, true}};
  for (const Case& c : cases) {
    const std::string what =
        std::to_string(static_cast<int>(c.screen.x)) + (c.english ? " English" : " Arabic");
    LibraryWindow w(c.screen);
    w.load({"ar", "en"}, library());
    w.state.english = c.english;
    select_family(w.state, w.family("Alpha Sans"));
    w.frames(3);
    ASSERT_TRUE(w.state.preview.preview.has_value()) << what;
    const gui::AccessNode* field =
        w.node(gui::Role::TextField, localized_text(TextKey::SearchFonts, c.english));
    ASSERT_NE(field, nullptr) << what;
    const float left = field->rect.min.x - 0.5f;
    const float right = field->rect.max.x + 0.5f;
    auto within = [&](const gui::Rect& r) { return r.min.x >= left && r.max.x <= right; };
    const gui::AccessNode* sort =
        w.node(gui::Role::Label, localized_text(TextKey::Sort, c.english));
    const gui::AccessNode* by_language =
        w.node(gui::Role::Button, localized_text(TextKey::ByLanguage, c.english));
    const gui::AccessNode* az = w.node(gui::Role::Button, localized_text(TextKey::AToZ, c.english));
    const gui::AccessNode* size_label =
        w.node(gui::Role::Label, localized_text(TextKey::SampleSize, c.english));
    const gui::AccessNode* slider = nullptr;
    for (const gui::AccessNode* n : w.nodes(gui::Role::Slider)) {
      if (n->rect.min.x >= left - 100.0f && n->rect.max.x <= right + 200.0f &&
          !n->label.ends_with("pt"))
        slider = n;
    }
    ASSERT_TRUE(sort && by_language && az && size_label && slider) << what;
    for (const gui::AccessNode* n : {sort, by_language, az, size_label, slider}) {
      EXPECT_TRUE(within(n->rect)) << what << ": " << n->label << " is cut";
    }
    // The value stands after the slider in the reading direction.
    const float value_width =
        w.ctx().layout(slider->label, w.ctx().style().font(gui::TextStyle::Body))->size().x;
    const float spacing = w.ctx().style().item_spacing.x;
    if (c.english) {
      EXPECT_LE(slider->rect.max.x + spacing + value_width, right) << what << ": the value is cut";
    } else {
      EXPECT_GE(slider->rect.min.x - spacing - value_width, left) << what << ": the value is cut";
    }
    EXPECT_GE(slider->rect.width(), 40.0f) << what;
    EXPECT_EQ(std::abs(sort->rect.center().y - by_language->rect.center().y) < 2.0f, c.one_line)
        << what;
    EXPECT_EQ(std::abs(size_label->rect.center().y - slider->rect.center().y) < 2.0f, c.one_line)
        << what;
    EXPECT_LT(std::abs(by_language->rect.center().y - az->rect.center().y), 2.0f) << what;
  }
}

TEST(GridMetrics, ColumnsAndCardWidth) {
  struct Case {
    float width;
    std::size_t columns;
    float card;
  };
  for (const Case& c : std::vector<Case>{{303.0f, 1, 289.0f},
                                         {618.0f, 2, 296.0f},
                                         {617.0f, 1, 603.0f},
                                         {50.0f, 1, 60.0f},
                                         {-500.0f, 1, 60.0f},
                                         {-1.0e30f, 1, 60.0f}}) {
    const GridMetrics m = grid_metrics(c.width);
    EXPECT_EQ(m.columns, c.columns) << c.width;
    EXPECT_FLOAT_EQ(m.card_width, c.card) << c.width;
  }
}

TEST(FamilyCard, ALineFeedInTheNameStaysOnTheNameLine) {
  LibraryWindow w;
  w.load({"en"}, {covering(app_test::face("Line\nFeed"), {{"en"}})});
  EXPECT_EQ(w.state.library.card_models.at(w.family("Line\nFeed")).name, "Line Feed");
}

TEST_F(Library, ShortenTextFindsTheLongestFittingPrefix) {
  TextMeasure measure(w.ctx());
  const std::string name(30000, 'W');
  const std::string shown = shorten_text(measure, name, 14.0f, 200.0f);
  ASSERT_GE(shown.size(), 4u);
  EXPECT_EQ(shown.substr(shown.size() - 3), "\u2026");
  EXPECT_LE(measure.size(shown, 14.0f, false, std::numeric_limits<float>::infinity()).x, 200.0f);
  // One more letter would not fit.
  const std::string longer = name.substr(0, shown.size() - 3 + 1) + "\u2026";
  EXPECT_GT(measure.size(longer, 14.0f, false, std::numeric_limits<float>::infinity()).x, 200.0f);
  EXPECT_EQ(shorten_text(measure, "Short", 14.0f, 200.0f), "Short");
  EXPECT_EQ(shorten_text(measure, "Anything", 14.0f, 1.0f), "\u2026");
}

TEST_F(Library, NavigationPanelViewsAndStyles) {
  EXPECT_EQ(w.node(gui::Role::ListItem, "Naskh"), nullptr);
  w.click(gui::Role::ListItem, "Arabic styles");
  EXPECT_EQ(w.state.library.nav_view, NavView::AllArabicStyles);
  ASSERT_NE(w.node(gui::Role::ListItem, "Kufi"), nullptr);
  EXPECT_TRUE(w.node(gui::Role::ListItem, "Arabic styles")->selected);
  EXPECT_EQ(w.node(gui::Role::Label, "Arabic styles")->role, gui::Role::Label);  // the heading
  w.click(gui::Role::ListItem, "Kufi");
  EXPECT_TRUE(w.node(gui::Role::ListItem, "Kufi")->selected);
  EXPECT_FALSE(w.node(gui::Role::ListItem, "Arabic styles")->selected);
  w.click(gui::Role::ListItem, "All fonts");
  EXPECT_EQ(w.node(gui::Role::ListItem, "Kufi"), nullptr);
  EXPECT_FALSE(w.state.library.rows_dirty);
  // The view already chosen still marks the rows for a rebuild (served in the same frame).
  w.state.library.grid_rows.clear();
  w.click(gui::Role::ListItem, "All fonts");
  EXPECT_FALSE(w.state.library.grid_rows.empty());
}

TEST(NavigationPanel, RescanDisabledWhileScanning) {
  LibraryWindow w;
  w.frame();
  ASSERT_TRUE(w.state.scan.scanning);
  const gui::AccessNode* rescan = w.node(gui::Role::Button, "Rescan fonts");
  ASSERT_NE(rescan, nullptr);
  EXPECT_FALSE(rescan->enabled);
  w.click(gui::Role::Button, "Rescan fonts");
  w.end_scan();
  w.frames(2);
  EXPECT_FALSE(w.state.scan.scanning);
  EXPECT_TRUE(w.node(gui::Role::Button, "Rescan fonts")->enabled);
}

TEST(NavigationPanel, ItsLastEntriesCanBeScrolledToAndClickedAtTheSmallestWindow) {
  // At 760 × 520 the style list pushed "Languages" and "Rescan fonts" below the status bar,
  // out of reach.
  for (const bool english : {true, false}) {
    const std::string what = english ? "English" : "Arabic";
    LibraryWindow w({760.0f, 520.0f});
    w.state.english = english;
    w.load({"en"}, numbered_families(4));
    w.click(gui::Role::ListItem, localized_text(TextKey::ArabicStyles, english));
    const std::string rescan(localized_text(TextKey::RescanFonts, english));
    const std::string languages(localized_text(TextKey::Languages, english));
    const float status_bar_top = 520.0f - 29.0f;
    ASSERT_NE(w.node(gui::Role::Button, rescan), nullptr) << what;
    EXPECT_GT(w.node(gui::Role::Button, rescan)->rect.max.y, status_bar_top) << what;

    // The wheel over the panel brings the last entries up, where they take clicks (a scan
    // started here would outlive the test, so Languages is the one clicked).
    w.runner.move_pointer({english ? 100.0f : 660.0f, 300.0f});
    w.runner.push_event(gui::Event::scroll({0.0f, -2000.0f}));
    w.settle();
    for (const std::string& entry : {rescan, languages}) {
      const gui::AccessNode* button = w.node(gui::Role::Button, entry);
      ASSERT_NE(button, nullptr) << what << " " << entry;
      EXPECT_TRUE(button->enabled) << what << " " << entry;
      EXPECT_LE(button->rect.max.y, status_bar_top + 0.5f) << what << " " << entry;
    }
    EXPECT_NE(w.node(gui::Role::ListItem, arabic_style_label(ArabicStyle::other, english)), nullptr)
        << what;
    w.runner.click(w.node(gui::Role::Button, languages)->rect.center());
    w.settle();
    EXPECT_TRUE(w.state.windows.preferences_open) << what;
  }
}

TEST(NavigationPanel, TheWheelOverItsBarScrollsItAsOverItsEntries) {
  // The bar lies in the panel's margin, outside its scroll area, which took no wheel there.
  for (const bool english : {true, false}) {
    LibraryWindow w({760.0f, 520.0f});
    w.state.english = english;
    w.load({"en"}, numbered_families(4));
    w.click(gui::Role::ListItem, localized_text(TextKey::ArabicStyles, english));
    w.runner.move_pointer({english ? 4.0f : 756.0f, 300.0f});
    w.runner.push_event(gui::Event::scroll({0.0f, -2000.0f}));
    w.settle();
    const gui::AccessNode* panel = w.node(gui::Role::ScrollArea, "navigation");
    ASSERT_NE(panel, nullptr);
    const gui::ScrollState scrolled = gui::ScrollState::load(w.ctx(), panel->id);
    EXPECT_GT(scrolled.offset, 0.0f) << (english ? "English" : "Arabic");
    EXPECT_FLOAT_EQ(scrolled.offset, scrolled.content_height - scrolled.viewport_height)
        << (english ? "English" : "Arabic");
  }
}

TEST(NavigationPanel, AWheelTurnOverTheGridScrollsTheGridWhereverThePointerGoesNext) {
  // On a busy window one frame takes the turn and the move after it: the turn over the grid
  // went to the navigation panel, where the pointer was last.
  for (const bool english : {true, false}) {
    LibraryWindow w({760.0f, 520.0f});
    w.state.english = english;
    std::vector<FaceRecord> faces = numbered_families(60);
    for (FaceRecord& face : faces) face.arabic_style = ArabicStyle::naskh;
    w.load({"en"}, std::move(faces));
    // The style list makes the panel taller than the window.
    w.click(gui::Role::ListItem, localized_text(TextKey::ArabicStyles, english));
    const gui::AccessNode* grid = w.node(gui::Role::ScrollArea, "family-grid");
    const gui::AccessNode* panel = w.node(gui::Role::ScrollArea, "navigation");
    ASSERT_NE(grid, nullptr);
    ASSERT_NE(panel, nullptr);
    const gui::ScrollState panel_state = gui::ScrollState::load(w.ctx(), panel->id);
    ASSERT_GT(panel_state.content_height, panel_state.viewport_height);
    const gui::Id grid_id = grid->id;
    const gui::Id panel_id = panel->id;
    const gui::Vec2 over_grid = grid->rect.center();
    const gui::Vec2 over_panel = panel->rect.center();
    w.runner.move_pointer(over_grid);
    w.runner.push_event(gui::Event::scroll({0.0f, -200.0f}));
    w.runner.move_pointer(over_panel);
    w.settle();
    const char* language = english ? "English" : "Arabic";
    EXPECT_FLOAT_EQ(gui::ScrollState::load(w.ctx(), grid_id).offset, 200.0f) << language;
    EXPECT_FLOAT_EQ(gui::ScrollState::load(w.ctx(), panel_id).offset, 0.0f) << language;
  }
}

TEST(Grid, EmptyTexts) {
  LibraryWindow w;
  w.frame();
  EXPECT_NE(w.node(gui::Role::Label, "Indexing fonts…"), nullptr);
  w.end_scan();
  w.frames(2);
  EXPECT_NE(w.node(gui::Role::Label, "No fonts match these filters."), nullptr);
}

TEST(StatusBar, CountsAndProgress) {
  EXPECT_EQ(status_counts_text(true, 12, 2, 3), "12 families · 5 skipped");
  EXPECT_EQ(status_counts_hover_text(true, 2, 3), "Scan omissions: 3 · Preview failures: 2");
  LibraryWindow w;
  w.send(Progress{120, 340, 0});
  w.frames(2);
  EXPECT_NE(w.node(gui::Role::Label, "Indexing fonts… 120/340"), nullptr);
  w.end_scan();
  w.frames(2);
  EXPECT_NE(w.node(gui::Role::Label, "Ready"), nullptr);
}

TEST(SkippedFiles, LineAndListWithReasons) {
  LibraryWindow w;
  w.frame();
  EXPECT_EQ(w.node(gui::Role::Button, "1 file cannot be previewed — show"), nullptr);
  w.send(SkippedFiles{{{SkipReason::too_large(33554432), "/fonts/big/Huge.ttf", 40ull << 20},
                       {SkipReason::invalid_font(), "/fonts/bad.otf", 100}}});
  w.load({"en"}, {covering(app_test::face("Alpha Sans"), {{"en"}})});
  w.click(gui::Role::Button, "2 files cannot be previewed — show");
  EXPECT_TRUE(w.state.windows.skipped_list_open);
  w.frame();
  EXPECT_NE(w.node(gui::Role::Button, "2 files cannot be previewed — hide"), nullptr);
  EXPECT_NE(w.node(gui::Role::Label, "Huge.ttf"), nullptr);
  EXPECT_NE(w.node(gui::Role::Label,
                   "The font exceeds the 32 MiB preview limit. (\u206640.0 MiB > 32 MiB\u2069 "
                   "Limit)"),
            nullptr);
  EXPECT_NE(w.node(gui::Role::Label, "bad.otf"), nullptr);
  EXPECT_NE(w.node(gui::Role::Label, "The font did not pass font-data validation."), nullptr);
}

TEST(SkippedFiles, WhatTheScanLeftOutOrCouldNotEnterOrKeepSaysWhyInBothLanguages) {
  // A file left out at a limit read "the scan's size or time limit", whichever limit it was,
  // the 20,000 files one scan reads included.
  using Kind = SkipReason::Kind;
  using Limit = SkipReason::Limit;
  const struct {
    SkipReason reason;
    std::string_view english;
    std::string_view arabic;
  } cases[] = {
      {SkipReason::left_out(Limit::FontFiles),
       "Not indexed: one scan reads up to 20,000 font files, and your font folders hold more.",
       "لم يُفهرَس: يقرأ الفحص الواحد حتى 20,000 ملف خط، ومجلدات خطوطك تضم أكثر من ذلك."},
      {SkipReason::left_out(Limit::Folders),
       "Not searched: your font folders hold more folders or items than one scan can look "
       "through.",
       "لم يُبحث فيه: تضم مجلدات خطوطك من المجلدات والعناصر أكثر مما يستطيع الفحص الواحد المرور "
       "عليه."},
      {SkipReason::left_out(Limit::Time),
       "Not indexed: the scan reached its two-minute time limit before it got to this file.",
       "لم يُفهرَس: بلغ الفحص حدّه الزمني، دقيقتين، قبل الوصول إليه."},
      {SkipReason::left_out(Limit::CacheBudget),
       "Not indexed: the font cache reached its size limit.",
       "لم يُفهرَس: بلغت ذاكرة الخطوط المؤقتة حدّ حجمها."},
      {SkipReason::of(Kind::UnreadableFolder),
       "The folder could not be opened. Check that it exists and that you can read it.",
       "تعذّر فتح المجلد. تحقّق من أنه موجود وأن لديك إذن قراءته."},
      {SkipReason::of(Kind::FolderTooDeep),
       "Not searched: the folder lies more than 32 levels deep in its font folder.",
       "لم يُبحث فيه: يقع المجلد على عمق يتجاوز 32 مستوى داخل مجلد الخطوط."},
      {SkipReason::of(Kind::UnreadableFile), "The font file could not be read.",
       "تعذّرت قراءة ملف الخط."},
      {SkipReason::of(Kind::FaceOverCacheLimit),
       "Not added: a face of this font has more axes, named instances or names than the library "
       "can keep.",
       "لم يُضَف: في أحد وجوه هذا الخط محاور أو نسخ مسمّاة أو أسماء تفوق ما تستطيع المكتبة حفظه."},
  };
  for (const auto& c : cases) {
    const SkippedFile file{c.reason, "/fonts/x", 0};
    EXPECT_EQ(skipped_file_reason(file, true), c.english);
    EXPECT_EQ(skipped_file_reason(file, false), c.arabic);
  }
  LibraryWindow w;
  w.send(SkippedFiles{
      {{cases[5].reason, "/fonts/a/b/deep", 0}, {cases[0].reason, "/fonts/late.ttf", 100}}});
  w.load({"en"}, {covering(app_test::face("Alpha Sans"), {{"en"}})});
  w.state.windows.skipped_list_open = true;
  w.frames(2);
  for (const std::string_view shown :
       {std::string_view("deep"), cases[5].english, std::string_view("late.ttf"), cases[0].english})
    EXPECT_NE(w.node(gui::Role::Label, shown), nullptr) << shown;
}

TEST(SkippedFiles, AControlInAFileNameReadsEscapedOnTheNameLine) {
  // As the hover text and Details show the path; a line feed once became a space and the
  // bidirectional controls were dropped.
  const struct {
    std::string_view path;
    std::string_view shown;
  } cases[] = {
      {"/fonts/one\ntwo.ttf", "one\\ntwo.ttf"},
      {"/fonts/a\u202Eftt.ttf", "a\\u202eftt.ttf"},
  };
  for (const auto& c : cases) {
    LibraryWindow w;
    w.send(SkippedFiles{{{SkipReason::invalid_font(), std::string(c.path), 100},
                         {SkipReason::invalid_font(), "/fonts/next.ttf", 100}}});
    w.load({"en"}, {covering(app_test::face("Alpha Sans"), {{"en"}})});
    w.state.windows.skipped_list_open = true;
    w.frames(2);
    const gui::AccessNode* name = w.node(gui::Role::Label, c.shown);
    const gui::AccessNode* next = w.node(gui::Role::Label, "next.ttf");
    const gui::AccessNode* reason =
        w.node(gui::Role::Label, "The font did not pass font-data validation.");
    ASSERT_NE(name, nullptr) << c.shown;
    ASSERT_NE(next, nullptr);
    ASSERT_NE(reason, nullptr);
    // One line each, and the first row's reason ends above the second row's name.
    EXPECT_FLOAT_EQ(name->rect.height(), next->rect.height()) << c.shown;
    EXPECT_LE(reason->rect.max.y, next->rect.min.y) << c.shown;
  }
}

}  // namespace
}  // namespace tolvane
