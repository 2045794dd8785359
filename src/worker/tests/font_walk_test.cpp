/*
 * Tests for choosing font directories and walking them. candidate_font_dirs turns the environment
 * into a list of directories, and collect_font_roots reduces that list to canonical, outermost
 * roots. walk_font_directories then walks those roots under depth, file-count, entry and time
 * bounds and reports what it kept out. The walks run on real temporary trees with links, FIFOs and
 * unreadable folders. The time bound is driven by a ManualClock passed in with the start time.
 * read_stamp and the audit walk's walk_font_root are checked on the same kind of trees.
 */
#include "worker/font_walk.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "test_support/temp_dir.h"
#include "test_support/unprivileged.h"
#include "worker/audit_walk.h"
#include "worker/font_cache.h"

namespace tolvane {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;
using testing::write_file;

// Paths are made relative to root so they are easy to compare; they keep the set's own order,
// which the expected lists show as byte order, uppercase first.
std::vector<std::string> names_of(const FontFileSet& files, const fs::path& root) {
  std::vector<std::string> out;
  for (const auto& f : files) out.push_back(f.lexically_relative(root).string());
  return out;
}

// The clock moves only when told to, so a walk through this helper never reaches the time bound.
WalkResult walk(const std::vector<fs::path>& roots) {
  ManualClock clock;
  return walk_font_directories(roots, clock.now(), clock);
}

TEST(FontDirs, CandidatesAndBadEntries) {
  TempDir t;
  const fs::path sys = canonical(t.path());
  fs::create_directories(sys / "home/.fonts");
  const Environment env = Environment::with(
      {{"HOME", (sys / "home").string()},
       {"AMBREL_FONT_DIRS", ":" + (sys / "missing").string() + "::" + sys.string()}});
  const FontDirCandidates c = candidate_font_dirs(env, sys);
  EXPECT_EQ(c.bad_font_dir_entries(), 1u);
  EXPECT_EQ(c.bad_entries, std::vector<fs::path>{sys / "missing"});
  // The order is the system directory, the two home font folders, then the environment entries.
  // The home folders are listed even where they do not exist, and only environment entries are
  // reported as bad.
  const std::vector<fs::path> expected = {sys, sys / "home/.local/share/fonts", sys / "home/.fonts",
                                          sys};
  EXPECT_EQ(c.candidates, expected);
  // The system directory is a root once; the home font folder lies inside it.
  EXPECT_EQ(collect_font_roots(c.candidates), std::vector<fs::path>{sys});
}

TEST(FontDirs, RootsAreCanonicalDistinctAndOutermost) {
  TempDir t;
  const fs::path base = canonical(t.path());
  fs::create_directories(base / "a/b");
  fs::create_directories(base / "ab");
  fs::create_directory_symlink(base / "ab", base / "link");
  // a/b lies under a, a/../a and link resolve to a and ab, and none does not exist, so two roots
  // remain.
  const auto roots = collect_font_roots(
      {base / "a/b", base / "ab", base / "a", base / "a/../a", base / "link", base / "none"});
  const std::vector<fs::path> expected = {base / "a", base / "ab"};
  EXPECT_EQ(roots, expected);
  EXPECT_TRUE(path_is_under(base / "a/b/c.ttf", base / "a"));
  // The check works by path component, so ab is not under a although its text starts with a.
  EXPECT_FALSE(path_is_under(base / "ab/c.ttf", base / "a"));
}

TEST(FontWalk, FindsFontFilesByExtensionAndNeverFollowsLinks) {
  TempDir t;
  const fs::path root = canonical(t.path());
  // Extensions match without regard to case. A file named only .ttf is not a font, and neither is
  // a longer suffix such as .ttf.bak or a shorter one such as .tt.
  for (const char* name : {"X.TTF", "y.WoFf2", "z.ttf", ".ttf", "a.ttf.bak", "a.tt", "sub/c.otc"}) {
    fs::create_directories((root / name).parent_path());
    write_file(root / name, "");
  }
  // A directory with a font extension is entered like any folder, not reported as a font.
  fs::create_directories(root / "fonts.ttf");
  write_file(root / "fonts.ttf/inner.otf", "");
  TempDir other;
  write_file(other / "outside.ttf", "");
  fs::create_directory_symlink(other.path(), root / "linked-dir");
  fs::create_symlink(other / "outside.ttf", root / "linked.ttf");
  fs::create_directory_symlink(root, root / "loop");
  ASSERT_EQ(mkfifo((root / "pipe.ttf").c_str(), 0600), 0);

  const WalkResult r = walk({root});
  const std::vector<std::string> expected = {"X.TTF", "fonts.ttf/inner.otf", "sub/c.otc", "y.WoFf2",
                                             "z.ttf"};
  EXPECT_EQ(names_of(r.files, root), expected);
  // The links to a folder, to a file and to the root itself, and the FIFO, are all left out
  // without counting as errors.
  EXPECT_EQ(r.errors(), 0u);
  EXPECT_FALSE(r.limit_reached());
}

TEST(FontWalk, DepthBound) {
  TempDir t;
  const fs::path root = canonical(t.path());
  fs::path dir = root;
  for (int depth = 1; depth <= 40; ++depth) {
    dir /= "d";
    fs::create_directory(dir);
    write_file(dir / ("f" + std::to_string(depth) + ".ttf"), "");
  }
  const WalkResult r = walk({root});
  // The directory at depth k holds fk.ttf, so depths 1 to 32 give 32 files; the folder at depth 33
  // is not entered and becomes the single error.
  EXPECT_EQ(r.files.size(), 32u);  // directories at depth 32 are listed, deeper ones not
  EXPECT_EQ(r.errors(), 1u);
  EXPECT_EQ(r.limits, LimitsReached{.depth = true});
  // The error names the folder it kept out: the one at depth 33.
  fs::path deepest = root;
  for (int depth = 1; depth <= 33; ++depth) deepest /= "d";
  EXPECT_EQ(r.unentered, (std::vector<WalkError>{{WalkError::Kind::TooDeep, deepest, true}}));
}

TEST(FontWalk, AFolderThatCannotBeOpenedIsNamedWithItsError) {
  TempDir t;
  const fs::path root = canonical(t.path());
  fs::create_directories(root / "closed");
  fs::create_directories(root / "open");
  write_file(root / "a.ttf", "");
  write_file(root / "closed/inside.ttf", "");
  write_file(root / "open/b.ttf", "");
  // The temporary directory is opened to others so that the unprivileged child can reach root; a
  // privileged process would read a folder of mode 0 anyway.
  ASSERT_EQ(::chmod(t.path().c_str(), 0755), 0);
  const auto seen = testing::run_unprivileged(root, [&] {
    if (::chmod((root / "closed").c_str(), 0) != 0) return std::string("chmod failed");
    const WalkResult r = walk({root});
    // The result is flattened into one string: the error count, the limit flag, each unentered
    // folder as kind:path:folder, then the files found.
    std::string out = std::to_string(r.errors()) + " " + std::to_string(r.limit_reached());
    for (const auto& e : r.unentered)
      out += " " + std::to_string(static_cast<int>(e.kind)) + ":" +
             e.path.lexically_relative(root).string() + ":" + std::to_string(e.folder);
    for (const auto& f : names_of(r.files, root)) out += " " + f;
    return out;
  });
  ASSERT_TRUE(seen.has_value());
  // One error, the unreadable folder, which is no reason to stop (no limit); the rest found.
  EXPECT_EQ(*seen, "1 0 0:closed:1 a.ttf open/b.ttf");
}

TEST(FontWalk, FontFileBoundNamesTheFilesItLeavesOut) {
  TempDir t;
  const fs::path root = canonical(t.path());
  // 20,005 top-level fonts pass the file bound by five, and later/a.otf adds a sixth, so the
  // over-limit list holds six paths ending with it; notes.txt is not a font and stays out.
  for (int i = 0; i < 20'005; ++i) write_file(root / (std::to_string(i) + ".ttf"), "");
  // Walked after the folder that reaches the bound: still searched, for the list.
  fs::create_directory(root / "later");
  write_file(root / "later/a.otf", "");
  write_file(root / "later/notes.txt", "");
  const WalkResult r = walk({root});
  EXPECT_EQ(r.files.size(), 20'000u);
  EXPECT_EQ(r.limits, LimitsReached{.font_files = true});
  ASSERT_EQ(r.over_file_limit.size(), 6u);
  EXPECT_EQ(r.over_file_limit.back(), root / "later/a.otf");
  for (const fs::path& p : r.over_file_limit) EXPECT_FALSE(r.files.contains(p));
  EXPECT_EQ(r.errors(), 0u);
}

TEST(FontWalk, EntryBound) {
  TempDir t;
  const fs::path root = canonical(t.path());
  // None of these entries is a font, so no file is found; only their number trips the folder
  // bound.
  for (int i = 0; i < 100'010; ++i) write_file(root / std::to_string(i), "");
  const WalkResult r = walk({root});
  EXPECT_EQ(r.limits, LimitsReached{.folders = true});
  EXPECT_TRUE(r.files.empty());
}

TEST(FontWalk, TimeBudgetEndsTheWalkWithWhatWasFound) {
  TempDir t;
  const fs::path root = canonical(t.path());
  write_file(root / "a.ttf", "");
  ManualClock clock;
  const MonoTime start = clock.now();
  // The walk reads the clock 121 seconds after its start, past the budget, so it stops before
  // finding anything.
  clock.advance(std::chrono::seconds(121));
  const WalkResult r = walk_font_directories({root}, start, clock);
  EXPECT_EQ(r.limits, LimitsReached{.time = true});
  EXPECT_TRUE(r.files.empty());
  // The boundary is inclusive: 120 seconds after the start is still within the time.
  clock.set(start + std::chrono::seconds(120));  // exactly 120 s is still in time
  EXPECT_FALSE(walk_font_directories({root}, start, clock).limit_reached());
}

TEST(ReadStamp, RegularFilesOnly) {
  TempDir t;
  write_file(t / "a.ttf", "12345");
  struct stat st {};
  ASSERT_EQ(::stat((t / "a.ttf").c_str(), &st), 0);
  // The stamp holds the size and the modification time in seconds and nanoseconds, exactly as stat
  // gives them.
  const auto s = read_stamp(t / "a.ttf");
  ASSERT_TRUE(s.has_value());
  EXPECT_EQ(s->size, 5u);
  EXPECT_EQ(s->modified_secs, static_cast<std::uint64_t>(st.st_mtim.tv_sec));
  EXPECT_EQ(s->modified_nanos, static_cast<std::uint32_t>(st.st_mtim.tv_nsec));

  fs::create_symlink(t / "a.ttf", t / "link.ttf");
  // A symlink is refused even when it points at a regular file, and so is a directory.
  EXPECT_EQ(read_stamp(t / "link.ttf").error().text, "Not an ordinary font file");
  EXPECT_EQ(read_stamp(t.path()).error().text, "Not an ordinary font file");
  EXPECT_EQ(read_stamp(t / "none").error().errnum, ENOENT);

  // Both times are set ten seconds before the epoch; an unsigned second count cannot hold that, so
  // no stamp is returned.
  const timespec old_times[2] = {{-10, 0}, {-10, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, (t / "a.ttf").c_str(), old_times, 0), 0);
  EXPECT_FALSE(read_stamp(t / "a.ttf").has_value());
}

TEST(AuditWalk, SortedStrictAndLinkFree) {
  TempDir t;
  const fs::path r = t / "r";
  for (const char* name : {"A.TTF", "b.Woff2", "c.otc", "d.pfb", "e.ttf.bak", "f.ttf~", ".ttf",
                           "a/z.ttf", "a-b.ttf", "sub/deep/x.otf"}) {
    fs::create_directories((r / name).parent_path());
    write_file(r / name, "");
  }
  fs::create_symlink(r / "A.TTF", r / "g.ttf");

  // With true the walk descends into subfolders. Entries come in name order with a folder's
  // contents at the folder's own place, so a/z.ttf precedes a-b.ttf although '-' sorts before '/'
  // as bytes.
  const auto all = walk_font_root(r, true);
  ASSERT_TRUE(all.has_value());
  std::vector<std::string> got;
  for (const auto& p : *all) got.push_back(p.lexically_relative(r).string());
  // .pfb is not taken as a font extension, the .bak and tilde names are not fonts, and the symlink
  // g.ttf is left out.
  const std::vector<std::string> expected = {"A.TTF",   "a/z.ttf", "a-b.ttf",
                                             "b.Woff2", "c.otc",   "sub/deep/x.otf"};
  EXPECT_EQ(got, expected);
  EXPECT_EQ(walk_font_root(r, true), all);  // same tree, same list
  // Without descending, only the four fonts directly in r are listed.
  EXPECT_EQ(walk_font_root(r, false)->size(), 4u);

  fs::create_directories(t / "empty");
  EXPECT_TRUE(walk_font_root(t / "empty", true)->empty());
  EXPECT_EQ(walk_font_root(t / "none", true).error().os_error, ENOENT);
  fs::create_directory_symlink(r, t / "rlink");
  // A regular file and a symlink to a directory are both refused as roots, with the same text.
  for (const auto& bad : {r / "A.TTF", t / "rlink"})
    EXPECT_EQ(font_index_error_text(walk_font_root(bad, true).error()),
              "invalid font index: scan root must be an ordinary directory");
}

}  // namespace
}  // namespace tolvane
