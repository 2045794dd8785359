// The audit of installed Debian fonts: Latin, Arabic Naskh and a legacy-style Arabic face all
// preview cleanly, the counters add up, and a second run differs only in its time.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "../audit_fixtures.h"
#include "audit/audit_output.h"
#include "audit/font_audit.h"
#include "langs/catalogue.h"
#include "test_support/corpus.h"

namespace tolvane {
namespace {

// Latin sans, mono and serif faces beside three Arabic ones. Any of them may be absent on a host;
// the tests compare counts with the number actually copied, not with this list's size.
const std::vector<std::string> kFonts = {"DejaVuSans.ttf",         "DejaVuSansMono-Bold.ttf",
                                         "DejaVuSerif-Italic.ttf", "Amiri-Regular.ttf",
                                         "KacstBook.ttf",          "NotoNaskhArabic-Regular.ttf"};

// The installed fonts of kFonts copied into `dir`; how many there are.
std::size_t copy_installed_fonts(const testing::TempDir& dir) {
  std::size_t copied = 0;
  for (const std::string& name : kFonts) {
    const auto path = testing::find_corpus_font(name);
    // A font that is not installed is skipped rather than failing the test, so the returned count
    // can be anything from 0 to 6.
    if (!path) continue;
    std::filesystem::copy_file(*path, dir / name);
    ++copied;
  }
  return copied;
}

TEST(RealAudit, InstalledFontsPreviewCleanly) {
  testing::TempDir dir;
  const std::size_t fonts = copy_installed_fonts(dir);
  if (fonts == 0) GTEST_SKIP() << "none of the fonts is installed";

  const auto first = run_font_audit(dir.path());
  ASSERT_TRUE(first.has_value()) << first.error();
  const AuditReport& r = *first;
  // Each issue becomes a separate failure naming path, face index (99 when the issue has none) and
  // reason, so a bad font is named in the test log.
  for (const AuditIssue& issue : r.issues)
    ADD_FAILURE() << issue.path << " " << (issue.face_index ? *issue.face_index : 99) << ": "
                  << issue.reason;
  EXPECT_EQ(r.files, fonts);
  EXPECT_EQ(r.parsed_files, fonts);
  EXPECT_EQ(r.files, r.parsed_files + r.read_failures + r.parse_failures);
  EXPECT_EQ(r.faces, r.unicode_faces + r.symbol_legacy_faces);
  EXPECT_EQ(r.unicode_faces, fonts);
  // Every Unicode face tries each catalogue language once: with all 6 fonts installed, 6 *
  // kCatalogueSize attempts.
  EXPECT_EQ(r.catalogue_attempts, kCatalogueSize * r.unicode_faces);
  EXPECT_EQ(r.complete_samples + r.partial_samples + r.empty_samples, r.catalogue_attempts);
  EXPECT_EQ(r.laid_out_lines, 7 * (r.complete_samples + r.partial_samples));
  EXPECT_GT(r.complete_samples, 0u);
  EXPECT_GT(r.galley_glyphs, 0u);
  EXPECT_EQ(r.refused_samples, 0u);
  EXPECT_EQ(r.notdef_glyphs, 0u);
  EXPECT_EQ(r.fallback_glyphs, 0u);
  // Each of these faces gives one glyph page of 16 cells, as the 95-glyph Latin test face does,
  // although they map far more glyphs.
  EXPECT_EQ(r.glyph_pages, r.faces);
  EXPECT_EQ(r.glyph_cells, 16 * r.faces);
  EXPECT_EQ(r.empty_glyph_cells, 0u);
  EXPECT_EQ(r.unavailable_faces, 0u);
  EXPECT_EQ(r.unsafe_preview_faces, 0u);
  EXPECT_EQ(audit_exit_status(r), 0);

  auto second = run_font_audit(dir.path());
  ASSERT_TRUE(second.has_value());
  // elapsed_ms is the one field allowed to differ between runs; copying it makes the equality
  // cover every other counter and every issue.
  second->elapsed_ms = r.elapsed_ms;
  EXPECT_EQ(*second, r);
}

TEST(RealAudit, CommandExitsZero) {
  testing::TempDir dir;
  if (copy_installed_fonts(dir) == 0) GTEST_SKIP() << "none of the fonts is installed";
  const auto p = testing::run_audit_program(dir.path().string());
  EXPECT_EQ(p.status, 0) << p.err;
  EXPECT_EQ(p.err, "");
  // An empty issues array at the end of the JSON shows that no file or face in the set raised an
  // issue.
  EXPECT_THAT(p.out, ::testing::EndsWith("\n  \"issues\": []\n}\n"));
}

}  // namespace
}  // namespace tolvane
