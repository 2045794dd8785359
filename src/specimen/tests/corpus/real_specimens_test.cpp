#include <gtest/gtest.h>

#include "base/utf8.h"
#include "gui/headless.h"
#include "langs/catalogue.h"
#include "specimen/checked_runs.h"
#include "specimen/specimen_layout.h"
#include "test_support/corpus.h"

namespace tolvane {
namespace {

using gui::FontFamily;

// Installs an installed Debian font as a one-key family, as the preview fonts do.
std::optional<FontFamily> install(gui::HeadlessRunner& runner, const std::string& file) {
  const auto path = testing::find_corpus_font(file);
  if (!path) return std::nullopt;
  auto bytes = gui::FontBytes::map_file(*path);
  if (!bytes) return std::nullopt;
  const std::string name = "preview-" + file;
  gui::FontDefinitions defs = runner.ctx().next_font_definitions();
  defs.font_data[name] = gui::make_font_data(std::move(*bytes));
  defs.families[FontFamily::named(name)] = {name};
  runner.ctx().set_font_definitions(std::move(defs));
  runner.run_frame({});
  return FontFamily::named(name);
}

TEST(RealSpecimens, AmiriShowsTheArabicSampleJoinedAndRightToLeft) {
  gui::HeadlessRunner runner;
  const auto amiri = install(runner, "Amiri-Regular.ttf");
  if (!amiri) GTEST_SKIP() << "Amiri-Regular.ttf is not installed";
  const CatalogueLanguage& arabic = *find_catalogue_language("ar");
  gui::Context& ctx = runner.ctx();

  EXPECT_TRUE(checked_preview_run(ctx, *amiri, arabic.sample).passes());
  const CatalogueSample sample = catalogue_sample(ctx, *amiri, arabic);
  EXPECT_TRUE(sample.complete);
  EXPECT_EQ(sample.text, arabic.sample);

  const SpecimenJob job =
      build_specimen_job(ctx, arabic.sample, gui::FontId{28, *amiri}, true, gui::Color::white());
  ASSERT_FALSE(job.refused);
  ASSERT_GE(job.runs.size(), 3u);  // words and the spaces between them
  // The last word of the sentence stands at the left.
  const std::string_view last_word = arabic.sample.substr(arabic.sample.rfind(' ') + 1);
  EXPECT_EQ(job.runs.front().text->text(), last_word);
  std::size_t joined = 0;
  for (const SpecimenRun& run : job.runs) {
    const gui::LaidOutText& text = *run.text;
    EXPECT_EQ(text.resolved_family(), *amiri);
    EXPECT_EQ(text.glyph_font_keys(), std::vector<std::string>{amiri->name()});
    if (text.text() == " ") continue;
    EXPECT_TRUE(text.format().rtl);
    const auto glyphs = text.glyphs();
    ASSERT_FALSE(glyphs.empty());
    // Right to left: the word's first character is drawn at its right end.
    EXPECT_GT(glyphs.front().char_index, glyphs.back().char_index) << text.text();
    // Joined: letters take forms other than their isolated ones.
    for (const gui::TextGlyph& g : glyphs) {
      const char32_t c = text.index().chars()[g.char_index];
      const auto alone = ctx.layout(utf8_of(c), gui::FontId{28, *amiri}, std::nullopt, true);
      if (alone->glyphs().size() == 1 && g.glyph_id != alone->glyphs()[0].glyph_id) {
        ++joined;
        break;
      }
    }
  }
  EXPECT_GE(joined, 2u) << "most words show joined forms";
  EXPECT_GT(job.ascent, 10.0f);
}

TEST(RealSpecimens, ALatinOnlyFaceRefusesTheArabicSample) {
  gui::HeadlessRunner runner;
  const auto latin = install(runner, "NotoSans-Regular.ttf");
  if (!latin) GTEST_SKIP() << "NotoSans-Regular.ttf is not installed";
  const CatalogueLanguage& arabic = *find_catalogue_language("ar");
  gui::Context& ctx = runner.ctx();

  const PreviewCheck check = checked_preview_run(ctx, *latin, arabic.sample);
  EXPECT_FALSE(check.passes());
  EXPECT_FALSE(check.missing.empty());
  const SpecimenJob job =
      build_specimen_job(ctx, arabic.sample, gui::FontId{28, *latin}, true, gui::Color::white());
  EXPECT_TRUE(job.refused);
  for (const SpecimenRun& run : job.runs) EXPECT_EQ(run.text->text(), " ");
  const CatalogueSample sample = catalogue_sample(ctx, *latin, arabic);
  EXPECT_FALSE(sample.complete);
  EXPECT_TRUE(sample.text.empty());
  EXPECT_FALSE(sample.missing.empty());
  // The English sample is fine.
  EXPECT_FALSE(build_specimen_job(ctx, find_catalogue_language("en")->sample,
                                  gui::FontId{28, *latin}, false, gui::Color::white())
                   .refused);
}

}  // namespace
}  // namespace tolvane
