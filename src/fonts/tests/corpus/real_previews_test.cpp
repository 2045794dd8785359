/*
 * Checks preview loading against real fonts from the test corpus instead of built ones.
 * load_installed finds a font, parses it with default limits and loads the first face the parse
 * returned, so the identity is the one a scan would record. A test passes quietly or skips when
 * its font is not installed.
 */
#include <gtest/gtest.h>

#include "fontindex/font_file.h"
#include "previews/preview_loader.h"
#include "test_support/corpus.h"

namespace tolvane {
namespace {

// The face a scan would have indexed, loaded as the interface asks for it.
std::optional<PreviewLoad> load_installed(const std::string& name, bool raster = false) {
  const auto path = testing::find_corpus_font(name);
  if (!path) return std::nullopt;
  const auto records = parse_font_file(*path, Limits{});
  if (!records) return std::nullopt;
  return load_preview_face(*path, records->front().id, raster);
}

TEST(RealPreviews, TextFacesLoadAsFonts) {
  for (const char* name : {"Amiri-Regular.ttf", "DejaVuSans.ttf", "NotoNaskhArabic-Regular.ttf"}) {
    const auto load = load_installed(name);
    if (!load) continue;  // not installed
    const auto* font = std::get_if<PreviewFont>(&*load);
    ASSERT_TRUE(font) << name;
    // The font path hands over the whole file, so the byte count must equal the file's size on
    // disk.
    EXPECT_EQ(font->bytes->size(), std::filesystem::file_size(*testing::find_corpus_font(name)));
  }
}

TEST(RealPreviews, ARasterOfDejaVuSansStartsAtTheExclamationMark) {
  const auto load = load_installed("DejaVuSans.ttf", true);
  if (!load) GTEST_SKIP() << "DejaVuSans.ttf is not installed";
  const auto* page = std::get_if<GlyphPage>(&*load);
  ASSERT_TRUE(page);
  ASSERT_EQ(page->cells.size(), 16u);
  EXPECT_EQ(page->cells.front().codepoint, 0x21u);
}

}  // namespace
}  // namespace tolvane
