/*
 * Tests specimen building against real font files looked up in a test corpus, and skips any case
 * whose file is absent. Each test installs a file as a one-key family through install, then checks
 * the results of shaping, direction, refusal and wrapping. Installing maps the file, adds it to
 * the pending font definitions and runs a frame, so the new family can be used by the calls that
 * follow. The wrapping test compares specimen_rows against rows_of_words, a plain greedy
 * word-by-word reference that measures each candidate row with build_specimen_job.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/utf8.h"
#include "gui/headless.h"
#include "gui/itemize.h"
#include "langs/catalogue.h"
#include "specimen/checked_runs.h"
#include "specimen/specimen_layout.h"
#include "test_support/corpus.h"

namespace tolvane {
namespace {

using gui::FontFamily;

// Installs an installed Debian font as a one-key family, as the preview fonts do.
std::optional<FontFamily> install(gui::HeadlessRunner& runner, const std::string& file) {
  // A missing file gives nullopt rather than an error, so each caller can skip instead of failing.
  const auto path = testing::find_corpus_font(file);
  if (!path) return std::nullopt;
  auto bytes = gui::FontBytes::map_file(*path);
  if (!bytes) return std::nullopt;
  // The key and the family share the name "preview-" plus the file name, so each file gets its own
  // family.
  const std::string name = "preview-" + file;
  // Starting from next_font_definitions keeps any definitions still pending from an earlier
  // install.
  gui::FontDefinitions defs = runner.ctx().next_font_definitions();
  defs.font_data[name] = gui::make_font_data(std::move(*bytes));
  defs.families[FontFamily::named(name)] = {name};
  runner.ctx().set_font_definitions(std::move(defs));
  // The frame puts the new definitions in effect; without it, layout would not find the family
  // that is returned.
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

  // Size 28 with a right-to-left base, the layout the preview itself uses.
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
    // Every glyph must come from the one installed key, with no fallback to another font.
    EXPECT_EQ(text.glyph_font_keys(), std::vector<std::string>{amiri->name()});
    // Space runs have no letters, so the direction and joining checks skip them.
    if (text.text() == " ") continue;
    EXPECT_TRUE(text.format().rtl);
    const auto glyphs = text.glyphs();
    ASSERT_FALSE(glyphs.empty());
    // Right to left: the word's first character is drawn at its right end.
    EXPECT_GT(glyphs.front().char_index, glyphs.back().char_index) << text.text();
    // Joined: letters take forms other than their isolated ones.
    for (const gui::TextGlyph& g : glyphs) {
      // char_index is an index into the run's code points, not into its UTF-8 bytes.
      const char32_t c = text.index().chars()[g.char_index];
      // The character is laid out on its own. If that gives exactly one glyph and its id differs
      // from the glyph shaped in the word, the letter took a contextual form. Each word is counted
      // at most once, because of the break.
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

  // Arabic letters are missing from a Latin-only face, so the check fails and names them.
  const PreviewCheck check = checked_preview_run(ctx, *latin, arabic.sample);
  EXPECT_FALSE(check.passes());
  EXPECT_FALSE(check.missing.empty());
  const SpecimenJob job =
      build_specimen_job(ctx, arabic.sample, gui::FontId{28, *latin}, true, gui::Color::white());
  EXPECT_TRUE(job.refused);
  // A refused job keeps only the space runs; the word runs the face cannot draw are left out.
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

// Compares only the non-white-space code points, so texts match no matter where rows dropped or
// kept spaces.
std::string without_white_space(std::string_view text) {
  std::string out;
  for_each_code_point(text, [&](char32_t c) {
    if (!gui::is_white_space(c)) append_utf8(out, c);
  });
  return out;
}

// Rows made the plain way: the words between white space, as many to a row, joined by one
// space, as fit.
std::vector<std::string> rows_of_words(gui::Context& ctx, std::string_view text,
                                       const gui::FontId& font, bool rtl, float max_width) {
  // Words begin as one empty string. White space closes the current word only when it is
  // non-empty, so runs of white space never make empty words. For " a  b " the words are "a" and
  // "b": the trailing empty word is popped after the loop.
  std::vector<std::string> words{""};
  for_each_code_point(text, [&](char32_t c) {
    if (!gui::is_white_space(c))
      append_utf8(words.back(), c);
    else if (!words.back().empty())
      words.emplace_back();
  });
  if (words.back().empty()) words.pop_back();
  std::vector<std::string> rows;
  for (const std::string& word : words) {
    // The first word starts the first row. Each later word joins the last row if the joined text,
    // measured as a built job, fits within max_width; otherwise it starts a new row. A word wider
    // than max_width therefore stands alone on its own row.
    const std::string joined = rows.empty() ? word : rows.back() + " " + word;
    if (!rows.empty() &&
        build_specimen_job(ctx, joined, font, rtl, gui::Color::white()).width <= max_width)
      rows.back() = joined;
    else
      rows.push_back(word);
  }
  return rows;
}

TEST(RealSpecimens, SamplesWithoutSpacesWrapWhereTheirLanguageAllows) {
  struct Case {
    const char* file;
    const char* language;
    float share;  // of the sample's width: narrower than a word between its spaces
  };
  const Case cases[] = {{"wqy-zenhei.ttc", "zh-Hans", 1 / 6.0f},
                        {"wqy-zenhei.ttc", "ja", 1 / 6.0f},
                        {"ukai.ttc", "zh-Hant", 1 / 6.0f},
                        // Still wider than the longest word of Thai's dictionary in it.
                        {"NotoSansThai-Regular.ttf", "th", 1 / 4.0f}};
  int tested = 0;
  for (const Case& c : cases) {
    gui::HeadlessRunner runner;
    const auto family = install(runner, c.file);
    // An absent font skips only its own case; tested counts the fonts that were found.
    if (!family) continue;
    ++tested;
    gui::Context& ctx = runner.ctx();
    const std::string_view sample = find_catalogue_language(c.language)->sample;
    const gui::FontId font{24, *family};
    const SpecimenJob line = build_specimen_job(ctx, sample, font, false, gui::Color::white());
    ASSERT_FALSE(line.refused) << c.language;
    // For example, a 600 px line with a share of 1/6 allows rows of at most 100 px, which must
    // give at least three rows.
    const float width = line.width * c.share;
    const std::vector<SpecimenRow> rows =
        specimen_rows(ctx, sample, font, false, gui::Color::white(), false, width);
    EXPECT_GE(rows.size(), 3u) << c.language;
    std::string joined;
    for (const SpecimenRow& row : rows) {
      EXPECT_FALSE(row.text.empty()) << c.language;
      EXPECT_FALSE(row.job.refused) << row.text;
      EXPECT_LE(row.job.width, width) << row.text;
      joined += row.text;
    }
    // The rows together must hold every character of the sample once, in order, with nothing lost
    // or repeated.
    EXPECT_EQ(without_white_space(joined), without_white_space(sample)) << c.language;
  }
  if (tested == 0) GTEST_SKIP() << "no CJK or Thai font is installed";
}

TEST(RealSpecimens, SpacedSamplesWrapBetweenTheirWordsInEitherDirection) {
  struct Case {
    const char* file;
    const char* language;
  };
  const Case cases[] = {{"DejaVuSans.ttf", "en"},
                        {"DejaVuSans.ttf", "fr"},
                        {"Amiri-Regular.ttf", "ar"},
                        {"NotoSansHebrew-Regular.ttf", "he"}};
  int tested = 0;
  for (const Case& c : cases) {
    gui::HeadlessRunner runner;
    const auto family = install(runner, c.file);
    if (!family) continue;
    ++tested;
    gui::Context& ctx = runner.ctx();
    const CatalogueLanguage& language = *find_catalogue_language(c.language);
    const bool rtl = language.right_to_left;
    const gui::FontId font{24, *family};
    const float full =
        build_specimen_job(ctx, language.sample, font, rtl, gui::Color::white()).width;
    // The shares range from very narrow rows up to a width above the whole line, which should fit
    // on one row.
    for (const float share : {0.1f, 0.3f, 0.5f, 0.8f, 1.5f}) {
      const float width = full * share;
      std::vector<std::string> texts;
      for (const SpecimenRow& row :
           specimen_rows(ctx, language.sample, font, rtl, gui::Color::white(), false, width))
        texts.push_back(row.text);
      // specimen_rows must give exactly the reference rows, with either base direction.
      EXPECT_EQ(texts, rows_of_words(ctx, language.sample, font, rtl, width))
          << c.language << " at " << share;
    }
  }
  if (tested == 0) GTEST_SKIP() << "none of the fonts is installed";
}

}  // namespace
}  // namespace tolvane
