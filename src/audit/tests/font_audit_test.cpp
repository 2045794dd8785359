/*
 * Exercises the font audit from its parts up to the whole program. Directory tests write faces
 * built by audit_fixtures into a temporary folder, call run_font_audit and check the report's
 * counters and issues. Several of them replace AuditOptions::build_job with a builder that lays
 * lines out without checks, so the audit must count .notdef or fallback glyphs and mark the face
 * unsafe. Other tests call audit_specimen_line, the JSON serializers, write_audit_outcome and
 * audit_exit_status directly. The last group runs the built program through run_audit_program and
 * checks its exit status and both streams.
 */
#include "audit/font_audit.h"

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <set>
#include <sstream>
#include <stdexcept>
#include <string>

#include "audit/audit_output.h"
#include "audit_fixtures.h"
#include "gui/headless.h"
#include "langs/catalogue.h"
#include "test_support/unprivileged.h"

namespace tolvane {
namespace {

using testing::Bytes;
using ::testing::HasSubstr;
using ::testing::StartsWith;
using testing::TempDir;

// A failed audit records a failure with its error text and returns a zeroed report, so the
// caller's checks still run instead of dereferencing an empty result.
AuditReport audit_ok(const std::filesystem::path& dir, const AuditOptions& options = {}) {
  auto report = run_font_audit(dir, options);
  EXPECT_TRUE(report.has_value()) << (report ? "" : report.error());
  return report ? *report : AuditReport{};
}

// Only the reasons, in issue order, so a test can match them without the temporary paths.
std::vector<std::string> reasons_of(const AuditReport& report) {
  std::vector<std::string> out;
  for (const AuditIssue& issue : report.issues) out.push_back(issue.reason);
  return out;
}

// The offscreen pass's own sums: every completed Unicode face tries all 31 languages, and
// every non-empty sample gives 7 lines.
void expect_sums_hold(const AuditReport& r) {
  // Each file counts once: parsed, unreadable, or refused by the parser.
  EXPECT_EQ(r.files, r.parsed_files + r.read_failures + r.parse_failures);
  EXPECT_EQ(r.faces, r.unicode_faces + r.symbol_legacy_faces);
  // Attempts come in whole catalogue passes; a pass that aborts adds none, as the aborted-pass
  // test shows.
  EXPECT_EQ(r.catalogue_attempts % kCatalogueSize, 0u);
  EXPECT_EQ(r.complete_samples + r.partial_samples + r.empty_samples, r.catalogue_attempts);
  EXPECT_EQ(r.laid_out_lines, 7 * (r.complete_samples + r.partial_samples));
}

// A line laid out whole in `font` without any check: what the audit must catch if a specimen
// ever escaped its checks.
SpecimenJob unchecked_job(gui::Context& ctx, std::string_view text, const gui::FontId& font,
                          bool rtl, gui::Color color) {
  // The whole text goes into one run at the origin with no coverage check, so a letter the face
  // lacks reaches the laid-out line.
  SpecimenJob job;
  gui::TextRef laid = ctx.layout(text, font, color, rtl);
  job.width = laid->rect().width();
  job.runs.push_back(SpecimenRun{std::move(laid), 0.0f, 0.0f, std::nullopt});
  return job;
}

// The same, in the interface's own font instead of the face's.
SpecimenJob interface_font_job(gui::Context& ctx, std::string_view text, const gui::FontId& font,
                               bool rtl, gui::Color color) {
  // Same size, but the proportional family: every glyph comes from the interface's fonts, which
  // the audit counts as fallback.
  return unchecked_job(ctx, text, gui::FontId{font.size, gui::FontFamily::proportional()}, rtl,
                       color);
}

// ---- the directory and its files ------------------------------------------------------------

TEST(FontAudit, EmptyDirectoryCountsNothing) {
  TempDir dir;
  const AuditReport r = audit_ok(dir.path());
  EXPECT_EQ(r.root, dir.path().string());
  EXPECT_EQ(r.files, 0u);
  EXPECT_EQ(r.faces, 0u);
  EXPECT_TRUE(r.issues.empty());
  // The method text must be present and fit on one line.
  EXPECT_FALSE(r.method.empty());
  EXPECT_EQ(r.method.find('\n'), std::string::npos);
  // No face at all gives status 1 even though no issue was found.
  EXPECT_EQ(audit_exit_status(r), 1);
}

TEST(FontAudit, AMissingOrUnreadableDirectoryIsAnErrorThatNamesIt) {
  // Run as an unprivileged user: root reads every folder.
  const struct {
    const char* name;
    const char* locked;  // the folder made unreadable, below the audited one
    const char* shown;   // the path as the error text gives it, below the temporary folder
    bool exists;
    const char* reason;
  } cases[] = {
      {"absent\nhere", nullptr, "absent\\nhere", false, "No such file or directory"},
      {"locked", "", "locked", true, "Permission denied"},
      {"fonts", "sub", "fonts/sub", true, "Permission denied"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    const std::filesystem::path root = dir / c.name;
    // With an empty `locked`, root / "" is the root itself, so create_directories makes just that
    // folder.
    if (c.exists) std::filesystem::create_directories(root / c.locked);
    const std::filesystem::path locked = c.exists ? root / c.locked : root;
    const auto seen = testing::run_unprivileged(dir.path(), [&] {
      if (c.exists && ::chmod(locked.c_str(), 0) != 0) return std::string("chmod failed");
      const auto r = run_font_audit(root);
      // The mode is restored before returning, whatever the audit's result.
      if (c.exists) ::chmod(locked.c_str(), 0700);
      return r ? std::string("no error") : r.error();
    });
    ASSERT_TRUE(seen.has_value()) << c.shown << ": the unprivileged run did not finish";
    EXPECT_EQ(*seen, fmt::format("Cannot discover audit fonts: font I/O: {}: {}", c.reason,
                                 (dir / c.shown).string()));
  }
}

TEST(FontAudit, GoodFaceBesideATruncatedCopyAndAnOversizedFile) {
  TempDir dir;
  const Bytes good = testing::latin_face();
  testing::write_font(dir / "a-good.ttf", good);
  testing::write_font(dir / "b-truncated.ttf", Bytes(good.begin(), good.begin() + good.size() / 2));
  // A sparse file of 40 << 20 = 41,943,040 bytes: it costs little disk but is counted as the one
  // read failure, with the byte-limit reason.
  testing::write_sparse_file(dir / "c-big.ttf", 40 << 20);
  const AuditReport r = audit_ok(dir.path());

  EXPECT_EQ(r.files, 3u);
  EXPECT_EQ(r.parsed_files, 1u);
  EXPECT_EQ(r.read_failures, 1u);
  EXPECT_EQ(r.parse_failures, 1u);
  EXPECT_EQ(r.faces, 1u);
  EXPECT_EQ(r.unicode_faces, 1u);
  EXPECT_EQ(r.catalogue_attempts, kCatalogueSize);
  EXPECT_GT(r.partial_samples, 0u);  // Latin letters only: some languages show their letters
  EXPECT_GT(r.empty_samples, 0u);    // and most nothing at all
  EXPECT_GT(r.galley_glyphs, 0u);
  EXPECT_EQ(r.refused_samples, 0u);
  EXPECT_EQ(r.notdef_glyphs, 0u);
  EXPECT_EQ(r.fallback_glyphs, 0u);
  // 95 mapped glyphs, one for each printable ASCII code point.
  EXPECT_EQ(r.mapped_glyphs, 95u);
  EXPECT_EQ(r.glyph_pages, 1u);
  // A Unicode face gives a single page of 16 cells though 95 glyphs are mapped.
  EXPECT_EQ(r.glyph_cells, 16u);
  EXPECT_EQ(r.empty_glyph_cells, 0u);
  EXPECT_EQ(r.unavailable_faces, 0u);
  EXPECT_EQ(r.unsafe_preview_faces, 0u);
  expect_sums_hold(r);

  // The good face raises no issue; the other two follow in the order of their file names.
  ASSERT_EQ(r.issues.size(), 2u);
  EXPECT_EQ(r.issues[0].path, (dir / "b-truncated.ttf").string());
  EXPECT_EQ(r.issues[0].face_index, std::nullopt);
  EXPECT_THAT(r.issues[0].reason, StartsWith("Parser refused file: malformed font: "));
  EXPECT_EQ(r.issues[1].path, (dir / "c-big.ttf").string());
  EXPECT_EQ(r.issues[1].face_index, std::nullopt);
  EXPECT_EQ(r.issues[1].reason, "Font exceeds the renderer's byte limit");
  // One clean face is enough for status 0; file problems do not fail the audit.
  EXPECT_EQ(audit_exit_status(r), 0);
}

TEST(FontAudit, BadFilesAloneFindNoFace) {
  TempDir dir;
  testing::write_file(dir / "garbage.otf", "not a font at all");
  testing::write_sparse_file(dir / "huge.ttc", 40 << 20);
  const AuditReport r = audit_ok(dir.path());
  EXPECT_EQ(r.files, 2u);
  EXPECT_EQ(r.faces, 0u);
  EXPECT_EQ(r.issues.size(), 2u);
  // Two issues but no face: status 1.
  EXPECT_EQ(audit_exit_status(r), 1);
}

TEST(FontAudit, SeventyProblemsKeepTheFirstSixtyFourIssues) {
  TempDir dir;
  for (int i = 0; i < 70; ++i)
    testing::write_file(dir / fmt::format("broken-{:02}.ttf", i), "\x00\x01\x00\x00 broken");
  const AuditReport r = audit_ok(dir.path());
  EXPECT_EQ(r.files, 70u);
  EXPECT_EQ(r.parse_failures, 70u);
  // The list stops at kAuditIssueLimit and keeps the earliest names, broken-00 through broken-63,
  // while parse_failures still counts all 70.
  ASSERT_EQ(r.issues.size(), kAuditIssueLimit);
  EXPECT_EQ(r.issues.front().path, (dir / "broken-00.ttf").string());
  EXPECT_EQ(r.issues.back().path, (dir / "broken-63.ttf").string());
}

TEST(FontAudit, UnreadableFileIsAReadFailure) {
  // Run as an unprivileged user: root, as CI runs, reads every file.
  TempDir dir;
  testing::write_font(dir / "locked.ttf", testing::latin_face());
  const auto seen = testing::run_unprivileged(dir.path(), [&] {
    if (::chmod((dir / "locked.ttf").c_str(), 0) != 0) return std::string("chmod failed");
    AuditOptions options;
    options.workers = 1;
    const auto r = run_font_audit(dir.path(), options);
    if (!r) return r.error();
    std::string out = fmt::format("read_failures={}", r->read_failures);
    for (const std::string& reason : reasons_of(*r)) out += "; " + reason;
    return out;
  });
  ASSERT_TRUE(seen.has_value()) << "the unprivileged run did not finish";
  // The unreadable file is a read failure whose reason carries the system's error text.
  EXPECT_EQ(*seen, "read_failures=1; Cannot read font: Permission denied");
}

TEST(FontAudit, CollectionIssuesCarryTheirFaceIndices) {
  TempDir dir;
  // Three faces whose mapped glyphs have no outline: nothing to draw in any of them.
  const std::vector<Bytes> blank(4, Bytes{});
  const auto face =
      testing::outline_font_tables(blank, {{3, 1, testing::cmap_format4({{'a', 1}, {'b', 2}})}});
  testing::write_font(dir / "three.ttc", testing::build_ttc({face, face, face}));
  const AuditReport r = audit_ok(dir.path());
  EXPECT_EQ(r.parsed_files, 1u);
  EXPECT_EQ(r.faces, 3u);
  EXPECT_EQ(r.unavailable_faces, 3u);
  ASSERT_EQ(r.issues.size(), 3u);
  for (std::uint32_t i = 0; i < 3; ++i) {
    // Each issue carries the index of its face in the collection, 0 to 2.
    EXPECT_EQ(r.issues[i].face_index, i);
    EXPECT_EQ(r.issues[i].reason, "No drawable mapped glyphs");
  }
}

TEST(FontAudit, WorkerProcessesGiveTheReportOfOneProcess) {
  // Every kind of file and face, and more files than workers; one of them with over 64 issues
  // of its own, so that the first 64 of the whole audit cross the files.
  TempDir dir;
  const Bytes latin = testing::latin_face();
  const std::vector<Bytes> blank(4, Bytes{});
  const auto blank_face =
      testing::outline_font_tables(blank, {{3, 1, testing::cmap_format4({{'a', 1}, {'b', 2}})}});
  // Five kinds of file three times over is 15 files; with f-big and g-junk that makes the 17 the
  // report must count.
  for (int i = 0; i < 3; ++i) {
    testing::write_font(dir / fmt::format("a{}-latin.ttf", i), latin);
    testing::write_font(dir / fmt::format("b{}-lower.ttf", i), testing::lowercase_face());
    testing::write_font(dir / fmt::format("c{}-symbol.ttf", i),
                        testing::build_sfnt(testing::block_face_tables(
                            testing::consecutive_map(0xF020, 70), 3, 0)));
    testing::write_font(dir / fmt::format("d{}-three.ttc", i),
                        testing::build_ttc({blank_face, blank_face, blank_face}));
    testing::write_font(dir / fmt::format("e{}-cut.ttf", i),
                        Bytes(latin.begin(), latin.begin() + latin.size() / 2));
  }
  testing::write_sparse_file(dir / "f-big.ttf", 40 << 20);
  testing::write_file(dir / "g-junk.otf", "not a font");

  // Lines with a letter the lower-case faces lack make issues; each call notes its process.
  const std::filesystem::path pids = dir / "pids.txt";
  AuditOptions options;
  options.build_job = [pids](gui::Context& ctx, std::string_view text, const gui::FontId& font,
                             bool rtl, gui::Color color) {
    const std::string line = std::to_string(::getpid()) + "\n";
    // O_APPEND puts each line at the end of the file, so calls from several processes do not
    // overwrite one another's lines.
    const int fd = ::open(pids.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd >= 0) {
      EXPECT_EQ(::write(fd, line.data(), line.size()), static_cast<ssize_t>(line.size()));
      ::close(fd);
    }
    // The lower-case faces lack "Q", so each of their lines makes an unsafe-preview issue, enough
    // to pass the issue limit across files.
    return unchecked_job(ctx, std::string(text) + "Q", font, rtl, color);
  };
  options.workers = 1;
  const AuditReport one = audit_ok(dir.path(), options);
  options.workers = 4;
  const AuditReport four = audit_ok(dir.path(), options);

  AuditReport four_at_one_time = four;
  // With the time copied, four workers must give exactly the counters and the first 64 issues of
  // one worker.
  four_at_one_time.elapsed_ms = one.elapsed_ms;
  EXPECT_EQ(four_at_one_time, one);
  EXPECT_EQ(one.files, 17u);
  EXPECT_EQ(one.issues.size(), kAuditIssueLimit);
  EXPECT_GT(one.unsafe_preview_faces, 0u);
  // The second audit ran in other processes than this one.
  std::set<std::string> seen;
  std::istringstream lines(testing::read_file(pids));
  for (std::string line; std::getline(lines, line);) seen.insert(line);
  // Any pid left once this test's own is removed shows that build_job ran in another process.
  seen.erase(std::to_string(::getpid()));
  EXPECT_FALSE(seen.empty());
}

// ---- glyph pages ----------------------------------------------------------------------------

TEST(FontAudit, SymbolFaceSkipsTheOffscreenPassAndDrawsEveryGlyph) {
  TempDir dir;
  testing::write_font(dir / "symbol.ttf", testing::build_sfnt(testing::block_face_tables(
                                              testing::consecutive_map(0xF020, 100), 3, 0)));
  const AuditReport r = audit_ok(dir.path());
  EXPECT_EQ(r.faces, 1u);
  EXPECT_EQ(r.unicode_faces, 0u);
  EXPECT_EQ(r.symbol_legacy_faces, 1u);
  // A symbol face tries no catalogue language.
  EXPECT_EQ(r.catalogue_attempts, 0u);
  EXPECT_EQ(r.mapped_glyphs, 100u);
  EXPECT_EQ(r.glyph_pages, 2u);  // 64 and 36
  // Symbol pages hold up to 64 cells and cover every mapped glyph: 100 glyphs, 100 cells.
  EXPECT_EQ(r.glyph_cells, 100u);
  EXPECT_EQ(r.empty_glyph_cells, 0u);
  EXPECT_TRUE(r.issues.empty());
  EXPECT_EQ(audit_exit_status(r), 0);
}

TEST(FontAudit, ShortPageCountsOnlyTheCellsItHolds) {
  TempDir dir;
  testing::write_font(dir / "ten.ttf", testing::block_face(testing::consecutive_map('a', 10)));
  const AuditReport r = audit_ok(dir.path());
  EXPECT_EQ(r.mapped_glyphs, 10u);
  EXPECT_EQ(r.glyph_pages, 1u);
  // A page with 10 glyphs counts 10 cells, not 16.
  EXPECT_EQ(r.glyph_cells, 10u);
  EXPECT_EQ(r.empty_glyph_cells, 0u);
  EXPECT_EQ(r.unavailable_faces, 0u);
}

TEST(FontAudit, PageWithAnInklessGlyphIsRefused) {
  TempDir dir;
  // Glyph 2 is a diagonal line closed on itself: it has a box but no area.
  const std::vector<Bytes> glyphs{Bytes{}, testing::audit_block_glyph(1),
                                  testing::outline_glyph({{{100, 100, true}, {600, 600, true}}}),
                                  testing::audit_block_glyph(3)};
  testing::write_font(
      dir / "line.ttf",
      testing::build_sfnt(testing::outline_font_tables(
          glyphs, {{3, 1, testing::cmap_format4({{'a', 1}, {'b', 2}, {'c', 3}})}})));
  const AuditReport r = audit_ok(dir.path());
  EXPECT_EQ(r.mapped_glyphs, 3u);
  // One inkless glyph refuses the whole page: no page is counted and the face is unavailable but
  // not unsafe.
  EXPECT_EQ(r.glyph_pages, 0u);
  EXPECT_EQ(r.unavailable_faces, 1u);
  EXPECT_EQ(r.unsafe_preview_faces, 0u);
  EXPECT_THAT(reasons_of(r), ::testing::ElementsAre("Glyph raster page refused"));
}

// ---- the offscreen pass -----------------------------------------------------------------------

TEST(FontAudit, FaceTheInterfaceCannotLoadIsUnavailable) {
  TempDir dir;
  // A maxp of version 2.0: the face builder reads its glyph count, the shaper refuses the face.
  auto tables = testing::block_face_tables(testing::consecutive_map(0x20, 95));
  testing::ByteWriter maxp;
  // 96 glyphs: the empty glyph 0 and the 95 blocks.
  maxp.u32(0x00020000).u16(96);
  testing::set_table(tables, "maxp", maxp.take());
  testing::write_font(dir / "maxp.ttf", testing::build_sfnt(tables));
  const AuditReport r = audit_ok(dir.path());
  ASSERT_EQ(r.faces, 1u);
  EXPECT_EQ(r.unicode_faces, 1u);
  EXPECT_EQ(r.catalogue_attempts, 0u);  // the pass did not complete
  EXPECT_EQ(r.unavailable_faces, 1u);
  ASSERT_FALSE(r.issues.empty());
  EXPECT_EQ(r.issues[0].face_index, 0u);
  EXPECT_EQ(r.issues[0].reason, "Preview font cannot be installed: shaper cannot read this face");
}

TEST(FontAudit, AbortedPassMarksTheFaceUnavailableAndGoesOn) {
  TempDir dir;
  testing::write_font(dir / "a.ttf", testing::latin_face());
  testing::write_font(dir / "b.ttf", testing::latin_face());
  AuditOptions options;
  options.build_job = [](gui::Context&, std::string_view, const gui::FontId&, bool,
                         gui::Color) -> SpecimenJob { throw std::runtime_error("layout failed"); };
  const AuditReport r = audit_ok(dir.path(), options);
  EXPECT_EQ(r.faces, 2u);
  EXPECT_EQ(r.catalogue_attempts, 0u);
  EXPECT_EQ(r.laid_out_lines, 0u);
  EXPECT_EQ(r.unavailable_faces, 2u);
  EXPECT_EQ(r.glyph_pages, 2u);  // the glyph pages still ran
  ASSERT_EQ(r.issues.size(), 2u);
  for (const AuditIssue& issue : r.issues) {
    EXPECT_EQ(issue.face_index, 0u);
    EXPECT_EQ(issue.reason,
              "Interface toolkit cannot load or lay out this font; its preview is unavailable");
  }
}

TEST(FontAudit, LineThatEscapedItsCheckShowsNotdefAndMakesTheFaceUnsafe) {
  TempDir dir;
  testing::write_font(dir / "lower.ttf", testing::lowercase_face());
  AuditOptions options;
  // Each specimen line is laid out with one letter the face lacks, as an unchecked line would be.
  options.build_job = [](gui::Context& ctx, std::string_view text, const gui::FontId& font,
                         bool rtl, gui::Color color) {
    return unchecked_job(ctx, std::string(text) + "Q", font, rtl, color);
  };
  const AuditReport r = audit_ok(dir.path(), options);
  EXPECT_EQ(r.catalogue_attempts, kCatalogueSize);
  EXPECT_GT(r.laid_out_lines, 0u);
  // The one "Q" in each line lays out as glyph 0.
  EXPECT_EQ(r.notdef_glyphs, r.laid_out_lines);  // one glyph 0 per line
  EXPECT_EQ(r.fallback_glyphs, 0u);
  EXPECT_EQ(r.refused_samples, r.laid_out_lines);  // the laid-out text fails its check
  EXPECT_EQ(r.unsafe_preview_faces, 1u);
  // An unsafe face counts as unavailable too.
  EXPECT_EQ(r.unavailable_faces, 1u);
  ASSERT_FALSE(r.issues.empty());
  EXPECT_EQ(r.issues[0].face_index, 0u);
  EXPECT_THAT(
      r.issues[0].reason,
      ::testing::MatchesRegex("Unsafe [a-zA-Z-]+ specimen at 12 pt: 1 .notdef, 0 fallback glyphs"));
  // The report is printed whole, then the status says the audit failed.
  std::FILE* out = std::tmpfile();
  ASSERT_NE(out, nullptr);
  // The status is 1 because of the .notdef glyphs, yet the report is still written.
  EXPECT_EQ(write_audit_outcome(r, out, stderr), 1);
  // The stream position equals the JSON plus one newline, so the whole report reached the stream.
  EXPECT_EQ(static_cast<std::size_t>(std::ftell(out)),
            serialize_audit_report(r).value().size() + 1);
  std::fclose(out);
}

TEST(FontAudit, GlyphsFromAnotherFontAreFallbackAndMakeTheFaceUnsafe) {
  TempDir dir;
  testing::write_font(dir / "latin.ttf", testing::latin_face());
  AuditOptions options;
  // Every glyph comes from the interface's proportional font, so there is fallback but no .notdef.
  options.build_job = interface_font_job;
  const AuditReport r = audit_ok(dir.path(), options);
  EXPECT_GT(r.fallback_glyphs, 0u);
  EXPECT_EQ(r.notdef_glyphs, 0u);
  EXPECT_EQ(r.unsafe_preview_faces, 1u);
  ASSERT_FALSE(r.issues.empty());
  EXPECT_THAT(r.issues[0].reason, HasSubstr(" specimen at 12 pt: 0 .notdef, "));
  EXPECT_EQ(audit_exit_status(r), 1);
}

// ---- one specimen line ---------------------------------------------------------------------

struct LineCase {
  const char* name;
  std::string text;
  SpecimenJobBuilder build;
  SpecimenLineCounts expected;
};

TEST(AuditSpecimenLine, CountsWhatIsLaidOut) {
  // The lower-case face lacks "H", so "Hello" takes the missing-letter path and "hello" the
  // covered one.
  const Bytes face = testing::lowercase_face();
  const std::vector<LineCase> cases = {
      // Checked: the run holding "H" is left out.
      {"checked", "Hello", build_specimen_job, {0, 0, 0, true}},
      {"checked covered", "hello", build_specimen_job, {5, 0, 0, false}},
      {"unchecked", "Hello", unchecked_job, {0, 1, 0, true}},
      {"interface font", "hello", interface_font_job, {5, 0, 5, false}},
  };
  gui::HeadlessRunner runner;
  gui::FontDefinitions defs = gui::FontDefinitions::defaults();
  const std::string key(kAuditFaceKey);
  // The face is registered under kAuditFaceKey as a family of its own before the frame runs, so
  // FontFamily::named(key) resolves to it.
  defs.font_data[key] = gui::make_font_data(gui::FontBytes::owned(testing::as_text(face)));
  defs.families[gui::FontFamily::named(key)] = {key};
  runner.ctx().set_font_definitions(std::move(defs));
  runner.run_frame([&](gui::Context& ctx) {
    for (const LineCase& c : cases) {
      const gui::FontId font{24.0f, gui::FontFamily::named(key)};
      // Left-to-right at 24 pt; each case's builder decides whether the line is checked.
      EXPECT_EQ(audit_specimen_line(ctx, c.text, font, false, c.build), c.expected) << c.name;
    }
  });
}

// ---- the report as JSON -----------------------------------------------------------------------

TEST(AuditReportJson, KeysInOrderWithTwoSpaces) {
  AuditReport r;
  r.method = "m";
  r.root = "/fonts";
  r.files = 2;
  r.faces = 1;
  r.fallback_glyphs = 3;
  r.elapsed_ms = 17;
  // A missing face index serializes as null, a present one as a number.
  push_audit_issue(r, "/fonts/a.ttf", std::nullopt, "Font exceeds the renderer's byte limit");
  push_audit_issue_text(r, "/fonts/b.ttf", 2, kAuditNoDrawableGlyphs);
  const auto json = serialize_audit_report(r);
  ASSERT_TRUE(json.has_value());
  EXPECT_EQ(*json, R"({
  "method": "m",
  "root": "/fonts",
  "files": 2,
  "parsed_files": 0,
  "read_failures": 0,
  "parse_failures": 0,
  "faces": 1,
  "unicode_faces": 0,
  "symbol_legacy_faces": 0,
  "catalogue_attempts": 0,
  "complete_samples": 0,
  "partial_samples": 0,
  "empty_samples": 0,
  "refused_samples": 0,
  "laid_out_lines": 0,
  "galley_glyphs": 0,
  "notdef_glyphs": 0,
  "fallback_glyphs": 3,
  "mapped_glyphs": 0,
  "glyph_cells": 0,
  "glyph_pages": 0,
  "empty_glyph_cells": 0,
  "unavailable_faces": 0,
  "unsafe_preview_faces": 0,
  "elapsed_ms": 17,
  "issues": [
    {
      "path": "/fonts/a.ttf",
      "face_index": null,
      "reason": "Font exceeds the renderer's byte limit"
    },
    {
      "path": "/fonts/b.ttf",
      "face_index": 2,
      "reason": "No drawable mapped glyphs"
    }
  ]
})");
  // One issue serialized alone gives the same object, at top-level indentation.
  EXPECT_EQ(serialize_audit_issue(r.issues[1]).value(), R"({
  "path": "/fonts/b.ttf",
  "face_index": 2,
  "reason": "No drawable mapped glyphs"
})");
}

TEST(AuditReportJson, CountersTableFollowsTheKeyOrder) {
  AuditReport r;
  // Each counter is reached through its member pointer and gets its own value, i + 100, so its
  // member can be found in the JSON.
  for (std::size_t i = 0; i < kAuditCounters.size(); ++i) r.*kAuditCounters[i].second = i + 100;
  const std::string json = serialize_audit_report(r).value();
  std::size_t at = json.find("\"root\"");
  for (std::size_t i = 0; i < kAuditCounters.size(); ++i) {
    // The trailing comma means each counter is followed by another member.
    const std::string member = fmt::format("\"{}\": {},", kAuditCounters[i].first, i + 100);
    const std::size_t found = json.find(member);
    ASSERT_NE(found, std::string::npos) << member;
    // Each counter must come after the previous one and after "root", so the table's order is the
    // JSON key order.
    EXPECT_GT(found, at) << member;
    at = found;
  }
}

TEST(AuditReportJson, PathsThatAreNotUtf8AreShownLossily) {
  TempDir dir;
  testing::write_file(dir / "bad\xff.ttf", "broken");
  const AuditReport r = audit_ok(dir.path());
  ASSERT_EQ(r.issues.size(), 1u);
  // The 0xFF byte is not UTF-8 and becomes U+FFFD, bytes EF BF BD, in the issue path, so the
  // report still serializes.
  EXPECT_EQ(r.issues[0].path, (dir.path().string() + "/bad\xEF\xBF\xBD.ttf"));
  EXPECT_TRUE(serialize_audit_report(r).has_value());
}

// ---- the command line ----------------------------------------------------------------------

TEST(AuditOutput, WritesReportOrErrors) {
  AuditReport good;
  good.faces = 1;
  std::FILE* out = std::tmpfile();
  std::FILE* err = std::tmpfile();
  ASSERT_NE(out, nullptr);
  ASSERT_NE(err, nullptr);
  const auto text_of = [](std::FILE* f) {
    // ftell after writing gives the byte count; the stream is rewound and read back.
    std::string s(static_cast<std::size_t>(std::ftell(f)), '\0');
    std::rewind(f);
    s.resize(std::fread(s.data(), 1, s.size(), f));
    return s;
  };
  EXPECT_EQ(write_audit_outcome(good, out, err), 0);
  // A report goes to standard output with one newline; status 0 because a face exists and no glyph
  // was wrong.
  EXPECT_EQ(text_of(out), serialize_audit_report(good).value() + "\n");
  EXPECT_EQ(text_of(err), "");
  std::fclose(out);
  std::fclose(err);

  out = std::tmpfile();
  err = std::tmpfile();
  // A failed audit writes only the error, prefixed with "Font audit failed: ", and gives status 2.
  EXPECT_EQ(write_audit_outcome(fail(std::string("Cannot discover audit fonts: x")), out, err), 2);
  EXPECT_EQ(text_of(out), "");
  EXPECT_EQ(text_of(err), "Font audit failed: Cannot discover audit fonts: x\n");
  std::fclose(out);
  std::fclose(err);

  AuditReport bad_text = good;
  // A root set directly with a non-UTF-8 byte makes serialization fail: status 2 and nothing on
  // standard output.
  bad_text.root = "\xff";
  out = std::tmpfile();
  err = std::tmpfile();
  EXPECT_EQ(write_audit_outcome(bad_text, out, err), 2);
  EXPECT_EQ(text_of(out), "");
  EXPECT_THAT(text_of(err), StartsWith("Cannot serialize font audit: "));
  std::fclose(out);
  std::fclose(err);
}

TEST(AuditOutput, ExitStatusFromTheCounts) {
  const auto status = [](auto change) {
    AuditReport r;
    r.faces = 3;
    change(r);
    return audit_exit_status(r);
  };
  // Three faces with nothing else wrong pass; no face, an unsafe face, or any .notdef or fallback
  // glyph fails with 1.
  EXPECT_EQ(status([](AuditReport&) {}), 0);
  EXPECT_EQ(status([](AuditReport& r) { r.faces = 0; }), 1);
  EXPECT_EQ(status([](AuditReport& r) { r.unsafe_preview_faces = 1; }), 1);
  EXPECT_EQ(status([](AuditReport& r) { r.notdef_glyphs = 1; }), 1);
  EXPECT_EQ(status([](AuditReport& r) { r.fallback_glyphs = 1; }), 1);
  // Unavailable faces, refused lines and file problems do not fail the audit.
  EXPECT_EQ(status([](AuditReport& r) {
              r.unavailable_faces = 2;
              r.refused_samples = 5;
              r.read_failures = 1;
              r.parse_failures = 1;
            }),
            0);
}

TEST(AuditCommand, EmptyDirectoryPrintsTheReportAndExitsOne) {
  TempDir dir;
  const auto p = testing::run_audit_program(dir.path().string());
  EXPECT_EQ(p.status, 1);
  EXPECT_EQ(p.err, "");
  ASSERT_FALSE(p.out.empty());
  EXPECT_EQ(p.out.front(), '{');
  // The output is one JSON object ending in an empty issues array and a newline.
  EXPECT_THAT(p.out, ::testing::EndsWith("\n  \"issues\": []\n}\n"));
  EXPECT_THAT(p.out, HasSubstr("\n  \"files\": 0,\n"));
  EXPECT_THAT(p.out, ::testing::ContainsRegex("\n  \"elapsed_ms\": [0-9]+,\n"));
}

TEST(AuditCommand, MissingDirectoryExitsTwoWithNothingOnStandardOutput) {
  TempDir dir;
  const auto p = testing::run_audit_program((dir / "absent").string());
  // Status 2 with an empty standard output, unlike the empty directory's status 1 with a full
  // report.
  EXPECT_EQ(p.status, 2);
  EXPECT_EQ(p.out, "");
  EXPECT_EQ(
      p.err,
      "Font audit failed: Cannot discover audit fonts: font I/O: No such file or directory: " +
          (dir / "absent").string() + "\n");
}

TEST(AuditCommand, DefaultDirectoryDoesNotExistHere) {
  // With no directory after "--audit-fonts", the program audits C:/Windows/Fonts, as the error
  // text shows.
  const auto p = testing::run_audit_program(std::nullopt);
  EXPECT_EQ(p.status, 2);
  EXPECT_EQ(p.out, "");
  EXPECT_EQ(p.err,
            "Font audit failed: Cannot discover audit fonts: font I/O: No such file or directory: "
            "C:/Windows/Fonts\n");
}

TEST(AuditCommand, GoodAndBadFilesExitZero) {
  TempDir dir;
  const Bytes good = testing::latin_face();
  testing::write_font(dir / "good.ttf", good);
  // Only the first 100 bytes of the good face, so the parser refuses it.
  testing::write_font(dir / "truncated.ttf", Bytes(good.begin(), good.begin() + 100));
  testing::write_sparse_file(dir / "big.ttf", 40 << 20);
  const auto p = testing::run_audit_program(dir.path().string());
  EXPECT_EQ(p.status, 0);
  EXPECT_EQ(p.err, "");
  // One read failure, one parse failure and one good face: status 0.
  EXPECT_THAT(p.out, HasSubstr("\n  \"read_failures\": 1,\n  \"parse_failures\": 1,\n"));
}

TEST(AuditCommand, BadFilesAloneExitOne) {
  TempDir dir;
  testing::write_file(dir / "garbage.ttf", "garbage");
  testing::write_sparse_file(dir / "big.ttf", 40 << 20);
  const auto p = testing::run_audit_program(dir.path().string());
  EXPECT_EQ(p.status, 1);
  // The report is still printed, with no face found.
  EXPECT_THAT(p.out, HasSubstr("\n  \"faces\": 0,\n"));
}

TEST(AuditCommand, ReportIntoAClosedPipeExitsTwo) {
  TempDir dir;
  testing::write_font(dir / "good.ttf", testing::latin_face());
  const auto p = testing::run_audit_program(dir.path().string(), /*closed_stdout=*/true);
  // Status 2 rather than -1 means the program exits normally instead of being killed by the write
  // into the closed pipe.
  EXPECT_EQ(p.status, 2);
  EXPECT_EQ(p.err, "Cannot write font audit: Broken pipe\n");
}

}  // namespace
}  // namespace tolvane
