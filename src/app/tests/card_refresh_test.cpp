// Previews that arrive lay out again only the cards that show them, a search lays out no card at
// all, and a new width (the preview opening) measures no card again; the cards and the rows are
// those a full rebuild gives, but for a line whose preview was dropped after it was loaded: it
// keeps the height, text and chips it had then, where a full rebuild measures it as waiting, so
// that no card moves.

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "app/library/family_card.h"
#include "app/library/library_rows.h"
#include "app/shared/text_fit.h"
#include "fontindex/font_file.h"
#include "gui/containers.h"
#include "library_test_support.h"
#include "test_support/sfnt_builder.h"
#include "test_support/temp_dir.h"
#include "ui_text/bidi_layout.h"

namespace tolvane {
namespace {

using library_test::covering;
using library_test::LibraryWindow;

std::vector<FaceRecord> library() {
  return {covering(app_test::face("Alpha Sans", "Regular", 1), {{"en"}, {"fr"}}),
          covering(app_test::face("Beta Naskh", "Regular", 2), {{"ar"}, {"en", Grade::Partial, 3}}),
          covering(app_test::face("Gamma Grotesk", "Regular", 3), {{"en"}}),
          covering(app_test::face("Delta Mono", "Bold", 4), {{"en"}, {"ar"}})};
}

// A font of a few Latin letters, as the loader hands its bytes over.
std::shared_ptr<const FontBytes> small_font(const testing::TempDir& dir) {
  testing::MinimalFont f;
  f.family = "Small";
  f.cmap_map = {{'A', 1}, {'B', 2}, {'a', 1}, {'e', 2}};
  const auto bytes = testing::build_sfnt(testing::minimal_font_tables(f));
  testing::write_file(dir / "small.ttf", std::string(bytes.begin(), bytes.end()));
  auto read = read_font_file(dir / "small.ttf", Limits{});
  EXPECT_TRUE(read.has_value());
  return std::make_shared<const FontBytes>(std::move(*read));
}

void expect_same_cards(const CardModel& a, const CardModel& b, const std::string& family) {
  EXPECT_EQ(a.name, b.name) << family;
  EXPECT_EQ(a.height, b.height) << family;
  EXPECT_EQ(a.raster_rect, b.raster_rect) << family;
  ASSERT_EQ(a.chips.size(), b.chips.size()) << family;
  for (std::size_t i = 0; i < a.chips.size(); ++i) {
    EXPECT_EQ(a.chips[i].label, b.chips[i].label) << family;
    EXPECT_EQ(a.chips[i].rect, b.chips[i].rect) << family;
  }
  ASSERT_EQ(a.lines.size(), b.lines.size()) << family;
  for (std::size_t i = 0; i < a.lines.size(); ++i) {
    EXPECT_EQ(a.lines[i].text, b.lines[i].text) << family;
    EXPECT_EQ(a.lines[i].rect, b.lines[i].rect) << family;
    EXPECT_EQ(a.lines[i].font_size, b.lines[i].font_size) << family;
    EXPECT_EQ(a.lines[i].preview_status, b.lines[i].preview_status) << family;
  }
}

// The cards and row offsets a full rebuild gives now, compared with those the window keeps:
// every card's height, and the whole card of the families named (of all, when none are named).
// For a window where no loaded preview was dropped: such a line keeps its height on purpose.
void expect_full_rebuild_result(LibraryWindow& w, const std::vector<std::string>& whole = {}) {
  std::vector<CardModel> fresh;
  w.runner.run_frame([&](gui::Context& ctx) {
    gui::central_panel(ctx, [&](gui::Ui& ui) {
      for (std::size_t f = 0; f < w.state.library.families.size(); ++f)
        fresh.push_back(family_card_body(ui, w.state, f, w.state.library.card_width));
    });
  });
  ASSERT_EQ(w.state.library.card_models.size(), fresh.size());
  for (std::size_t f = 0; f < fresh.size(); ++f) {
    const std::string& name = w.state.library.families[f].name;
    EXPECT_EQ(w.state.library.card_models[f].height, fresh[f].height) << name;
    if (whole.empty() || std::find(whole.begin(), whole.end(), name) != whole.end())
      expect_same_cards(w.state.library.card_models[f], fresh[f], name);
  }
  float total = 0.0f;
  for (std::size_t r = 0; r < w.state.library.grid_rows.size(); ++r) {
    const GridRow::Cards* cards = w.state.library.grid_rows[r].cards();
    float tallest = 0.0f;
    if (cards != nullptr)
      for (const std::size_t f : cards->families) tallest = std::max(tallest, fresh[f].height);
    total += cards != nullptr ? 12.0f + tallest : 44.0f;
    EXPECT_FLOAT_EQ(w.state.library.row_offsets.at(r), total) << r;
  }
}

TEST(CardRefresh, ArrivingPreviewsLayOutOnlyTheirCards) {
  testing::TempDir dir;
  LibraryWindow w;
  w.load({"en", "ar"}, library());
  const std::size_t gamma = w.family("Gamma Grotesk");
  w.state.library.card_models[gamma].height =
      -1.0f;  // a mark: this card must not be laid out again

  // A font for Alpha, a failure for Beta.
  receive_preview_reply(
      w.state.preview.preview_fonts, w.ctx(),
      {w.representative("Alpha Sans"),
       PreviewLoad(std::in_place_type<PreviewFont>, PreviewFont{small_font(dir), 0})});
  receive_preview_reply(w.state.preview.preview_fonts, w.ctx(),
                        {w.representative("Beta Naskh"), PreviewLoad(PreviewError::Invalid)});
  w.frames(3);  // the font is applied, then drawable
  EXPECT_FALSE(w.state.library.cards_stale);
  EXPECT_EQ(w.state.library.card_models[gamma].height, -1.0f);
  const CardModel& alpha = w.state.library.card_models[w.family("Alpha Sans")];
  ASSERT_FALSE(alpha.lines.empty());
  EXPECT_EQ(alpha.lines[0].preview_status, kPreviewInstalled);
  const CardModel& beta = w.state.library.card_models[w.family("Beta Naskh")];
  ASSERT_FALSE(beta.lines.empty());
  EXPECT_EQ(beta.lines[0].preview_status, static_cast<std::int16_t>(PreviewError::Invalid));

  // Without the mark, what the window keeps is what a full rebuild gives.
  w.state.library.sample_size += 1.0f;
  w.state.library.rows_dirty = true;
  w.frame();
  expect_full_rebuild_result(w);
}

TEST(CardRefresh, ALineMovesNoCardWhileItWaitsOrOnceItsPreviewIsDroppedOutOfView) {
  // The lines of previews dropped out of view went back to their waiting height, and a face
  // refused for the budget showed a taller message: cards moved with nobody touching them.
  testing::TempDir dir;
  LibraryWindow w({1280.0f, 800.0f});
  w.state.library.sample_size = 10.0f;  // a waiting line lower than two lines of message
  w.load({"en"}, library());
  PreviewFonts& fonts = w.state.preview.preview_fonts;
  const std::size_t alpha = w.family("Alpha Sans");
  const std::size_t gamma = w.family("Gamma Grotesk");
  const float waiting = w.state.library.card_models[gamma].height;

  // Gamma is refused for the budget for now: its message takes the room the line kept for it.
  fonts.over_budget.insert(w.representative("Gamma Grotesk"));
  ++fonts.generation;
  w.frames(2);
  ASSERT_EQ(w.state.library.card_models[gamma].lines.at(0).preview_status,
            static_cast<std::int16_t>(PreviewError::RendererBudget));
  EXPECT_EQ(w.state.library.card_models[gamma].height, waiting);

  // Alpha's font arrives and is drawn, then is dropped: the line keeps the sample's height.
  receive_preview_reply(
      fonts, w.ctx(),
      {w.representative("Alpha Sans"),
       PreviewLoad(std::in_place_type<PreviewFont>, PreviewFont{small_font(dir), 0})});
  w.frames(3);
  const CardModel loaded = w.state.library.card_models[alpha];
  ASSERT_EQ(loaded.lines.at(0).preview_status, kPreviewInstalled);
  ASSERT_FALSE(loaded.lines[0].text.empty());
  fonts.fonts.erase(w.representative("Alpha Sans"));
  fonts.fonts_dirty = true;
  w.frames(3);
  const CardModel& dropped = w.state.library.card_models[alpha];
  EXPECT_EQ(dropped.lines.at(0).preview_status, kPreviewLoading);
  EXPECT_EQ(dropped.height, loaded.height);
  EXPECT_EQ(dropped.lines[0].rect, loaded.lines[0].rect);
  EXPECT_EQ(dropped.lines[0].text, loaded.lines[0].text);
}

TEST(CardRefresh, ALineThatKeptALowSampleShowsTheBudgetsMessageOnOneLineAndWholeOnHover) {
  // The message was wrapped into the kept height of the sample and cut to its first line.
  testing::TempDir dir;
  const std::shared_ptr<const FontBytes> font = small_font(dir);
  for (const bool english : {true, false}) {
    for (const float size : {10.0f, 16.0f}) {
      const std::string where =
          fmt::format("{}, sample size {}", english ? "English" : "Arabic", size);
      LibraryWindow w({1280.0f, 800.0f});
      w.state.english = english;
      w.state.library.sample_size = size;
      w.load({"en"}, library());
      PreviewFonts& fonts = w.state.preview.preview_fonts;
      const FaceId id = w.representative("Alpha Sans");
      const CardModel& card = w.state.library.card_models[w.family("Alpha Sans")];
      const auto load = [&] {
        receive_preview_reply(
            fonts, w.ctx(),
            {id, PreviewLoad(std::in_place_type<PreviewFont>, PreviewFont{font, 0})});
        w.frames(3);
      };

      load();
      ASSERT_EQ(card.lines.at(0).preview_status, kPreviewInstalled) << where;
      const float loaded = card.height;
      const auto drawn = library_test::drawn_cards(w);

      // Dropped out of view, then drawn again and refused for the budget.
      fonts.fonts.erase(id);
      fonts.fonts_dirty = true;
      w.frames(3);
      fonts.over_budget.insert(id);
      ++fonts.generation;
      w.frames(2);
      ASSERT_EQ(card.lines.at(0).preview_status,
                static_cast<std::int16_t>(PreviewError::RendererBudget))
          << where;
      EXPECT_EQ(card.height, loaded) << where;
      EXPECT_EQ(library_test::drawn_cards(w), drawn) << where;

      const auto at = std::find_if(drawn.begin(), drawn.end(),
                                   [](const auto& c) { return c.first == "Alpha Sans"; });
      ASSERT_NE(at, drawn.end()) << where;
      const gui::Rect line = card.lines[0].rect.translate(at->second.min);
      const gui::AccessNode* shown = nullptr;
      for (const gui::AccessNode& n : w.log()) {
        if (n.role == gui::Role::Label && n.rect == line) shown = &n;
      }
      ASSERT_NE(shown, nullptr) << where;
      const std::string whole = preview_message(PreviewError::RendererBudget, english);
      // Assistive technology reads the whole message; the line shows it shortened.
      EXPECT_EQ(shown->label, whole) << where;
      EXPECT_GT(layout_bidi_text(w.ctx(), whole, !english, font_format(12.0f), line.width()).height,
                line.height())
          << where;
      TextMeasure measure(w.ctx());
      const std::string shortened = shorten_text(measure, whole, 12.0f, line.width());
      ASSERT_TRUE(shortened.ends_with("\u2026")) << where << ": " << shortened;
      // Drawn as the card draws it: at 12 px, wrapped to the line's width.
      const BidiLayout drawn_text =
          layout_bidi_text(w.ctx(), shortened, !english, font_format(12.0f), line.width());
      EXPECT_EQ(drawn_text.rows.size(), 1u) << where;
      EXPECT_LE(drawn_text.width, line.width()) << where;
      EXPECT_LE(drawn_text.height, line.height()) << where;

      w.runner.move_pointer(line.center());
      w.frames(3);
      EXPECT_NE(w.ctx().find_access(gui::Role::Tooltip, whole), nullptr) << where;

      // In the budget again and loaded: the line is as it was, and no card moved.
      w.runner.move_pointer({1.0f, 1.0f});
      fonts.over_budget.erase(id);
      load();
      ASSERT_EQ(card.lines.at(0).preview_status, kPreviewInstalled) << where;
      EXPECT_EQ(card.height, loaded) << where;
      EXPECT_EQ(library_test::drawn_cards(w), drawn) << where;
    }
  }
}

TEST(CardRefresh, ASearchLaysOutNoCardAndTheRestAllOfThem) {
  LibraryWindow w;
  w.load({"en", "ar"}, library());
  const auto mark = [&] { w.state.library.card_models[0].height = -1.0f; };
  const auto laid_out_again = [&] { return w.state.library.card_models[0].height != -1.0f; };

  mark();
  w.state.library.search_query = "delta";
  w.state.library.rows_dirty = true;
  w.frame();
  EXPECT_FALSE(laid_out_again());
  EXPECT_EQ(w.rows(), (std::vector<std::string>{"# en 1", "Delta Mono", "# ar 1", "Delta Mono"}));

  struct Change {
    const char* name;
    std::function<void(AppState&)> apply;
  };
  const std::vector<Change> changes = {
      {"sample size", [](AppState& s) { s.library.sample_size = 20.0f; }},
      {"interface language", [](AppState& s) { s.english = false; }},
      {"profile", [](AppState& s) { s.profile.entries.pop_back(); }},
      {"sample lines", [](AppState& s) { s.profile.max_sample_lines = 1; }},
      {"families", [](AppState& s) { ++s.library.library_version; }},
  };
  for (const Change& c : changes) {
    mark();
    c.apply(w.state);
    w.state.library.rows_dirty = true;
    w.frame();
    EXPECT_TRUE(laid_out_again()) << c.name;
  }
  expect_full_rebuild_result(w);
}

TEST(CardRefresh, OpeningAPreviewMeasuresNoCardAgain) {
  LibraryWindow w;
  w.load({"en", "ar"}, library());
  ASSERT_EQ(w.state.library.grid_columns, 3u);
  const std::uint64_t measured = w.state.library.card_contents_made;

  // A double click on a card: the preview panel narrows the grid to one column.
  const gui::AccessNode* delta = w.node(gui::Role::Button, "Delta Mono");
  ASSERT_NE(delta, nullptr);
  const gui::Vec2 at = delta->rect.center();
  w.runner.click(at);
  w.frame();
  w.runner.click(at);
  w.frames(2);
  ASSERT_TRUE(w.state.preview.preview.has_value());
  ASSERT_NE(w.node(gui::Role::Button, "Close"), nullptr);
  EXPECT_EQ(w.state.library.grid_columns, 1u);
  EXPECT_EQ(w.state.library.card_contents_made, measured);

  // What is drawn, the rows and the focus are those of a rebuild.
  const std::vector<std::string> drawn = w.cards();
  EXPECT_FALSE(drawn.empty());
  const std::vector<std::string> rows = w.rows();
  const auto focus = w.state.library.focused_cell;
  EXPECT_TRUE(focus.has_value());
  expect_full_rebuild_result(w, drawn);
  w.state.library.rows_dirty = true;
  w.frame();
  EXPECT_EQ(w.rows(), rows);
  EXPECT_EQ(w.state.library.focused_cell, focus);

  // Escape closes it: three columns again, and still no card measured.
  w.press(gui::Key::Escape);
  w.frame();
  EXPECT_EQ(w.state.library.grid_columns, 3u);
  EXPECT_EQ(w.state.library.card_contents_made, measured);
  expect_full_rebuild_result(w, w.cards());
}

}  // namespace
}  // namespace tolvane
