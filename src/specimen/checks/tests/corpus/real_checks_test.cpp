/*
 * Runs the preview checks and catalogue samples against real font files from the test corpus, and
 * skips a test when its font is absent. `installed` finds a named font, reads it whole and keeps
 * it only if the font reader parses it. `sample_in` builds a catalogue sample for a language code,
 * using a check function that shapes the same bytes at face 0.
 */
#include <gtest/gtest.h>

#include "fontindex/font_file.h"
#include "langs/catalogue.h"
#include "specimen/preview_checks.h"
#include "test_support/corpus.h"

namespace tolvane {
namespace {

// Returns nullopt both when the corpus has no such file and when its bytes do not parse, so either
// case becomes a skip.
std::optional<std::vector<std::uint8_t>> installed(const std::string& name) {
  const auto path = testing::find_corpus_font(name);
  if (!path) return std::nullopt;
  auto bytes = testing::read_whole_file(*path);
  // Only bytes the font reader accepts are ever checked.
  if (!parse_font_bytes(ByteView(bytes.data(), bytes.size()), *path, Limits{})) return std::nullopt;
  return bytes;
}

// Declares `var` in the test body and leaves the test through GTEST_SKIP when the font is absent;
// it ends in an unbraced if, so it has to stand as a statement of its own.
#define INSTALLED_OR_SKIP(var, name) \
  const auto var = installed(name);  \
  if (!var) GTEST_SKIP() << name << " is not installed"

// The language lookup is dereferenced without a check, so `code` must name a catalogue language.
CatalogueSample sample_in(const std::vector<std::uint8_t>& font, std::string_view code) {
  const ByteView bytes(font.data(), font.size());
  return make_catalogue_sample(
      *find_catalogue_language(code), CheckedFace{bytes, 0},
      [&](std::string_view text) { return check_preview_run(bytes, 0, text); });
}

TEST(RealChecks, AmiriShowsTheArabicSample) {
  INSTALLED_OR_SKIP(amiri, "Amiri-Regular.ttf");
  const CatalogueLanguage& arabic = *find_catalogue_language("ar");
  const PreviewCheck c =
      check_preview_run(ByteView(amiri->data(), amiri->size()), 0, arabic.sample);
  EXPECT_TRUE(c.passes()) << c.missing.size() << " missing, " << c.notdef_glyphs << " notdef";
  EXPECT_GT(c.shaped_glyphs, 40u);
  const CatalogueSample sample = sample_in(*amiri, "ar");
  EXPECT_TRUE(sample.complete);
  EXPECT_EQ(sample.text, arabic.sample);
}

TEST(RealChecks, ALatinOnlyFaceRefusesTheArabicSample) {
  INSTALLED_OR_SKIP(latin, "NotoSans-Regular.ttf");
  const CatalogueLanguage& arabic = *find_catalogue_language("ar");
  const PreviewCheck c =
      check_preview_run(ByteView(latin->data(), latin->size()), 0, arabic.sample);
  EXPECT_FALSE(c.passes());
  EXPECT_FALSE(c.error);
  EXPECT_GE(c.missing.size(), 20u);
  EXPECT_EQ(c.shaped_glyphs, 0u);
  const CatalogueSample sample = sample_in(*latin, "ar");
  EXPECT_FALSE(sample.complete);
  EXPECT_TRUE(sample.text.empty());
  EXPECT_TRUE(sample_in(*latin, "en").complete);
}

}  // namespace
}  // namespace tolvane
