// A real scan of the installed Debian fonts with an empty home and a fresh data directory.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "test_support/corpus.h"
#include "test_support/temp_dir.h"
#include "worker/scan.h"

namespace tolvane {
namespace {

namespace fs = std::filesystem;

// Runs one scan worker until `recv` yields nothing and returns every message in arrival order.
// Callers index into that order: the last message, the one before it, and the third.
std::vector<WorkerMessage> run_scan_of(const testing::TempDir& home, const fs::path& data) {
  ScanOptions options;
  // HOME is the only variable given, so the scan sees the empty temporary home instead of the
  // caller's.
  options.env = Environment::with({{"HOME", home.path().string()}});
  auto rx = spawn_scan_worker(RepaintHandle{}, data, options);
  std::vector<WorkerMessage> out;
  while (auto m = rx.recv()) out.push_back(std::move(*m));
  return out;
}

TEST(RealScan, EveryInstalledFontIsCachedAndReusedNextTime) {
  const auto corpus = testing::corpus_font_files();
  if (corpus.empty()) GTEST_SKIP() << "no fonts installed";
  testing::TempDir home, data_root;
  const fs::path data = data_root / "data";

  // A cold run: the data directory holds no cache yet, so the final `FaceLibrary` comes from a
  // full walk.
  const auto cold = run_scan_of(home, data);
  const auto& library = std::get<FaceLibrary>(cold.back());
  EXPECT_EQ(library.warning, std::nullopt);
  EXPECT_FALSE(library.faces.empty());

  const LoadedCache loaded = load_font_cache(data);
  EXPECT_EQ(loaded.warning, std::nullopt);
  // Every corpus file, refused ones included, must have its own cache entry.
  EXPECT_EQ(loaded.cache.files.size(), corpus.size());
  for (const auto& path : corpus) EXPECT_TRUE(loaded.cache.files.contains(path)) << path;

  // The refused files: the Noto CJK collections (work limit) and the bitmap-only emoji font.
  const auto skipped = std::get<SkippedFiles>(cold[cold.size() - 2]).files;
  // Every refusal must be an invalid font from one of the named families.
  for (const auto& f : skipped) {
    EXPECT_EQ(f.reason, SkipReason::invalid_font()) << f.path;
    const std::string name = f.path.filename().string();
    EXPECT_TRUE(name.starts_with("NotoSansCJK") || name.starts_with("NotoSerifCJK") ||
                name == "NotoColorEmoji.ttf")
        << name;
  }
  // The library's skipped count must agree with the `SkippedFiles` message before it.
  EXPECT_EQ(library.skipped, skipped.size());

  const fs::path cache = data / "font-index.json";
  const std::string text = testing::read_file(cache);
  EXPECT_EQ(text.find('\n'), std::string::npos);  // compact
  EXPECT_NE(text.find("\"policy\":\"" + font_cache_policy() + "\""), std::string::npos);

  // The inode is recorded so that a rewrite by rename after the warm run would show up as a new
  // inode.
  struct stat before {};
  ASSERT_EQ(::stat(cache.c_str(), &before), 0);
  const auto warm = run_scan_of(home, data);
  // `std::get` throws if the third message is not a `FaceLibrary`, which fails the test.
  EXPECT_EQ(std::get<FaceLibrary>(warm[2]).faces, library.faces);  // the snapshot, before the walk
  EXPECT_EQ(std::get<FaceLibrary>(warm.back()).faces, library.faces);
  struct stat after {};
  ASSERT_EQ(::stat(cache.c_str(), &after), 0);
  EXPECT_EQ(before.st_ino, after.st_ino);  // everything reused, nothing written
}

}  // namespace
}  // namespace tolvane
