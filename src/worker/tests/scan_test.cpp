#include "worker/scan.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <thread>

#include "base/utf8.h"
#include "fontindex/coverage.h"
#include "fontindex/font_file.h"
#include "test_support/sfnt_builder.h"
#include "test_support/temp_dir.h"
#include "test_support/unprivileged.h"

namespace tolvane {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::TempDir;

// A clock that moves by `step` every time it is read.
class SteppingClock final : public MonotonicClock {
 public:
  explicit SteppingClock(MonoDuration step) : step_(step) {}
  MonoTime now() const override {
    return MonoTime(MonoDuration(now_.fetch_add(step_.count()) + step_.count()));
  }

 private:
  MonoDuration step_;
  mutable std::atomic<MonoDuration::rep> now_{0};
};

// Fonts under `fonts`, an empty home and a data directory, all in one temporary folder.
struct ScanSetup {
  TempDir dir;
  fs::path fonts = dir / "fonts";
  fs::path home = dir / "home";
  fs::path data = dir / "data";
  std::string extra_font_dirs;
  const MonotonicClock* clock = nullptr;
  ManualClock still;

  ScanSetup() {
    fs::create_directories(fonts);
    fs::create_directories(home);
  }

  ScanOptions options() const {
    ScanOptions o;
    Environment::Variables vars = {{"HOME", home.string()}, {"LANG", "fr_FR.UTF-8"}};
    if (!extra_font_dirs.empty()) vars["AMBREL_FONT_DIRS"] = extra_font_dirs;
    o.env = Environment::with(vars);
    o.system_fonts = fonts;
    o.clock = clock ? clock : &still;
    return o;
  }

  std::vector<WorkerMessage> run() const {
    auto rx = spawn_scan_worker(RepaintHandle{}, data, options());
    std::vector<WorkerMessage> out;
    while (auto m = rx.recv()) out.push_back(std::move(*m));
    return out;
  }
};

void add_font(const fs::path& path, const std::string& family,
              std::map<std::uint32_t, std::uint16_t> cmap = {{'A', 1}, {'B', 2}}) {
  testing::MinimalFont f;
  f.family = family;
  f.cmap_map = std::move(cmap);
  const auto bytes = testing::build_sfnt(testing::minimal_font_tables(f));
  fs::create_directories(path.parent_path());
  testing::write_file(path, std::string(bytes.begin(), bytes.end()));
}

// The kinds of the messages, in order: S(tartup), K(skipped files), L(ibrary), P(rogress).
std::string shape(const std::vector<WorkerMessage>& messages) {
  std::string s;
  for (const auto& m : messages) s += "SPLKF"[m.index()];
  return s;
}

template <class T>
std::vector<T> all_of(const std::vector<WorkerMessage>& messages) {
  std::vector<T> out;
  for (const auto& m : messages)
    if (auto* p = std::get_if<T>(&m)) out.push_back(*p);
  return out;
}

TEST(ScanWorker, EmptySetup) {
  ScanSetup s;
  s.extra_font_dirs = (s.dir / "missing-1").string() + ":" + (s.dir / "missing-2").string();
  const auto messages = s.run();
  EXPECT_EQ(shape(messages), "SKPPKL");
  const auto& startup = std::get<StartupData>(messages[0]);
  EXPECT_EQ(startup.data_dir, s.data);
  EXPECT_EQ(startup.notice, std::nullopt);
  ASSERT_FALSE(startup.profile.entries.empty());
  EXPECT_EQ(startup.profile.entries[0].code, "fr");
  EXPECT_EQ(std::get<Progress>(messages[2]), (Progress{0, 0, 2}));
  EXPECT_EQ(std::get<Progress>(messages[3]), (Progress{0, 0, 2}));
  // The font folders that gave nothing are listed as they are counted, in both lists.
  const std::vector<SkippedFile> bad_dirs = {
      {SkipReason::of(SkipReason::Kind::UnreadableFolder), s.dir / "missing-1", 0},
      {SkipReason::of(SkipReason::Kind::UnreadableFolder), s.dir / "missing-2", 0}};
  EXPECT_EQ(std::get<SkippedFiles>(messages[1]).files, bad_dirs);
  EXPECT_EQ(std::get<SkippedFiles>(messages[4]).files, bad_dirs);
  const auto& library = std::get<FaceLibrary>(messages[5]);
  EXPECT_TRUE(library.faces.empty());
  EXPECT_EQ(library.warning, std::nullopt);
  EXPECT_EQ(library.limits, std::nullopt);
  EXPECT_EQ(library.skipped, 2u);
  EXPECT_TRUE(fs::exists(s.data / "font-index.json"));  // saved although empty
  EXPECT_TRUE(fs::exists(s.data / "profile.json"));
}

TEST(ScanWorker, AskForARepaintOnceTheChannelIsClosed) {
  // One repaint after each message, and one more after the sender is gone: the frame that
  // follows it sees the closed channel, however early the frame of the last message ran.
  ScanSetup s;
  add_font(s.fonts / "a.ttf", "Alpha");
  std::atomic<int> repaints{0};
  auto rx = spawn_scan_worker(RepaintHandle([&] { ++repaints; }), s.data, s.options());
  int messages = 0;
  while (rx.recv()) ++messages;
  for (int i = 0; i < 500 && repaints.load() < messages + 1; ++i) std::this_thread::sleep_for(10ms);
  EXPECT_EQ(repaints.load(), messages + 1);
}

TEST(ScanWorker, NoDataDirectory) {
  ScanSetup s;
  add_font(s.fonts / "a.ttf", "Alpha");
  auto rx = spawn_scan_worker(RepaintHandle{}, fail(std::string("AMBREL_DATA_DIR is empty")),
                              s.options());
  std::vector<WorkerMessage> messages;
  while (auto m = rx.recv()) messages.push_back(std::move(*m));
  const auto& startup = std::get<StartupData>(messages.at(0));
  EXPECT_EQ(startup.notice, "AMBREL_DATA_DIR is empty");
  EXPECT_EQ(startup.data_dir, std::nullopt);
  EXPECT_EQ(std::get<FaceLibrary>(messages.back()).faces.size(), 1u);
}

TEST(ScanWorker, WarmRunSendsTheSnapshotFirstAndDoesNotRewriteTheCache) {
  ScanSetup s;
  add_font(s.fonts / "a.ttf", "Alpha");
  add_font(s.fonts / "sub/b.ttf", "Beta");
  const auto cold = s.run();
  EXPECT_EQ(shape(cold), "SKPLPKL");  // the first library comes with the first progress
  const auto cold_library = std::get<FaceLibrary>(cold.back());
  ASSERT_EQ(cold_library.faces.size(), 2u);

  const fs::path cache = s.data / "font-index.json";
  struct stat before {};
  ASSERT_EQ(::stat(cache.c_str(), &before), 0);
  const std::string bytes = testing::read_file(cache);

  const auto warm = s.run();
  EXPECT_EQ(shape(warm), "SKLPPKL");  // the snapshot comes before any progress
  EXPECT_EQ(std::get<FaceLibrary>(warm[2]).faces, cold_library.faces);
  EXPECT_EQ(std::get<FaceLibrary>(warm.back()).faces, cold_library.faces);
  struct stat after {};
  ASSERT_EQ(::stat(cache.c_str(), &after), 0);
  EXPECT_EQ(before.st_ino, after.st_ino);
  EXPECT_EQ(testing::read_file(cache), bytes);

  // A touched font is parsed again and the cache rewritten.
  const timespec times[2] = {{1'000'000, 0}, {1'000'000, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, (s.fonts / "a.ttf").c_str(), times, 0), 0);
  s.run();
  struct stat touched {};
  ASSERT_EQ(::stat(cache.c_str(), &touched), 0);
  EXPECT_NE(touched.st_ino, after.st_ino);
  const LoadedCache loaded = load_font_cache(s.data);
  EXPECT_EQ(loaded.cache.files.at(s.fonts / "a.ttf").stamp.modified_secs, 1'000'000u);

  // A deleted font drops out of the next cache.
  fs::remove(s.fonts / "sub/b.ttf");
  const auto after_delete = s.run();
  EXPECT_EQ(std::get<FaceLibrary>(after_delete.back()).faces.size(), 1u);
  EXPECT_EQ(load_font_cache(s.data).cache.files.size(), 1u);
}

TEST(ScanWorker, OnlyAWarmRunOverAnUnchangedLibrarySaysItsFinalLibraryIsUnchanged) {
  // A copy of a font in a second folder, which the snapshot and the final library both show
  // once, kept every warm start "changed".
  for (const bool copy : {false, true}) {
    ScanSetup s;
    add_font(s.fonts / "a.ttf", "Alpha");
    add_font(s.fonts / "b.ttf", "Beta");
    if (copy) {
      add_font(s.dir / "more/b.ttf", "Beta");
      s.extra_font_dirs = (s.dir / "more").string();
    }
    const auto final_of = [](const std::vector<WorkerMessage>& m) {
      return std::get<FaceLibrary>(m.back());
    };
    EXPECT_FALSE(final_of(s.run()).unchanged) << copy;  // cold: no snapshot
    const auto warm = s.run();
    EXPECT_FALSE(std::get<FaceLibrary>(warm[2]).unchanged) << copy;  // the snapshot itself
    EXPECT_TRUE(final_of(warm).unchanged) << copy;
    EXPECT_EQ(final_of(warm).faces, std::get<FaceLibrary>(warm[2]).faces) << copy;
    EXPECT_EQ(final_of(warm).faces.size(), 2u) << copy;
    add_font(s.fonts / "c.ttf", "Gamma");  // a new file
    EXPECT_FALSE(final_of(s.run()).unchanged) << copy;
    fs::remove(s.fonts / "c.ttf");  // a cached file gone
    EXPECT_FALSE(final_of(s.run()).unchanged) << copy;
    EXPECT_TRUE(final_of(s.run()).unchanged) << copy;
  }
}

TEST(ScanWorker, AFontBackBeforeItsIndexingIsInTheWindowsLibrary) {
  // A file whose stamp could not be read for the snapshot (moved away, a stalled mount) and
  // reads again when it is indexed is reused from the cache without a change to the file; the
  // final library holds it, and must not say it is the snapshot's.
  ScanSetup s;
  add_font(s.fonts / "a.ttf", "Alpha");
  add_font(s.fonts / "b.ttf", "Beta");
  s.run();
  const fs::path cache = s.data / "font-index.json";
  struct stat before {};
  ASSERT_EQ(::stat(cache.c_str(), &before), 0);
  fs::rename(s.fonts / "b.ttf", s.dir / "b.ttf");
  int repaints = 0;
  // The third repaint follows the snapshot, on the scan's thread, before the walk.
  const RepaintHandle repaint([&] {
    if (++repaints == 3) fs::rename(s.dir / "b.ttf", s.fonts / "b.ttf");
  });
  auto rx = spawn_scan_worker(repaint, s.data, s.options());
  std::vector<WorkerMessage> warm;
  while (auto m = rx.recv()) warm.push_back(std::move(*m));
  ASSERT_EQ(shape(warm), "SKLPPKL");
  EXPECT_EQ(std::get<FaceLibrary>(warm[2]).faces.size(), 1u);
  const auto& final_library = std::get<FaceLibrary>(warm.back());
  EXPECT_EQ(final_library.faces.size(), 2u);
  EXPECT_FALSE(final_library.unchanged);
  // The file already holds both: it is left as it is.
  struct stat after {};
  ASSERT_EQ(::stat(cache.c_str(), &after), 0);
  EXPECT_EQ(before.st_ino, after.st_ino);
}

TEST(ScanWorker, AWarmRunGivesTheFacesItLentToItsFirstLibraryBackWhole) {
  // The snapshot's entries lend their faces to the run's first library; whatever happens then,
  // the final library and the saved cache hold every face, as a cold scan of the library does.
  struct Case {
    std::string name;
    std::function<void(ScanSetup&)> change;  // between the cold and the warm run
    bool remove_cache_before_save = false;
  };
  const timespec touched[2] = {{1'000'000, 0}, {1'000'000, 0}};
  const std::vector<Case> cases = {
      {"nothing changed", [](ScanSetup&) {}},
      {"a file touched",
       [&](ScanSetup& s) { utimensat(AT_FDCWD, (s.fonts / "b.ttf").c_str(), touched, 0); }},
      {"a file added", [](ScanSetup& s) { add_font(s.fonts / "c.ttf", "Gamma"); }},
      {"a file removed", [](ScanSetup& s) { fs::remove(s.fonts / "a.ttf"); }},
      {"the cache file gone before the save", [](ScanSetup&) {}, true},
  };
  for (const bool copies : {false, true}) {
    for (const auto& c : cases) {
      ScanSetup s;
      add_font(s.fonts / "a.ttf", "Alpha");
      add_font(s.fonts / "b.ttf", "Beta");
      if (copies) add_font(s.fonts / "d/b.ttf", "Beta");  // the same face twice
      s.run();
      c.change(s);
      // The repaint that follows the third message (the snapshot) comes after the cache was
      // read and before it is saved, on the scan's own thread.
      int repaints = 0;
      const RepaintHandle repaint([&] {
        if (++repaints == 3 && c.remove_cache_before_save) fs::remove(s.data / "font-index.json");
      });
      auto rx = spawn_scan_worker(repaint, s.data, s.options());
      std::vector<WorkerMessage> warm;
      while (auto m = rx.recv()) warm.push_back(std::move(*m));

      const fs::path cold_data = s.dir / "cold";
      auto cold_rx = spawn_scan_worker(RepaintHandle{}, cold_data, s.options());
      std::vector<WorkerMessage> cold;
      while (auto m = cold_rx.recv()) cold.push_back(std::move(*m));

      const std::string name = c.name + (copies ? " (with a copy)" : "");
      ASSERT_FALSE(warm.empty()) << name;
      EXPECT_EQ(std::get<FaceLibrary>(warm.back()).faces, std::get<FaceLibrary>(cold.back()).faces)
          << name;
      EXPECT_EQ(all_of<SkippedFiles>(warm).back().files.size(),
                all_of<SkippedFiles>(cold).back().files.size())
          << name;
      const LoadedCache saved = load_font_cache(s.data);
      EXPECT_EQ(saved.warning, std::nullopt) << name;
      EXPECT_EQ(saved.cache.files, load_font_cache(cold_data).cache.files) << name;
    }
  }
}

TEST(ScanWorker, TooLargeAndInvalidFilesAreCachedWithoutFaces) {
  ScanSetup s;
  const fs::path big = s.fonts / "big.ttf";
  const int fd = ::open(big.c_str(), O_CREAT | O_WRONLY, 0644);
  ASSERT_EQ(::ftruncate(fd, 40'000'000), 0);
  ::close(fd);
  testing::write_file(s.fonts / "junk.otf", "not a font");
  ASSERT_EQ(mkfifo((s.fonts / "pipe.ttf").c_str(), 0600), 0);  // never opened, never blocks
  const auto messages = s.run();
  const auto skipped = all_of<SkippedFiles>(messages).back().files;
  ASSERT_EQ(skipped.size(), 2u);
  EXPECT_EQ(skipped[0], (SkippedFile{SkipReason::too_large(33'554'432), big, 40'000'000}));
  EXPECT_EQ(skip_reason_debug_text(skipped[0].reason), "TooLarge { limit_bytes: 33554432 }");
  EXPECT_EQ(skipped[1].reason, SkipReason::invalid_font());
  EXPECT_EQ(skip_reason_debug_text(skipped[1].reason), "InvalidFont");
  EXPECT_EQ(std::get<FaceLibrary>(messages.back()).skipped, 2u);

  // The next run lists them from the cache before the walk.
  const auto warm = s.run();
  EXPECT_EQ(std::get<SkippedFiles>(warm[1]).files, skipped);
}

TEST(ScanWorker, AFileNameThatIsNotUtf8NeverStopsTheCache) {
  // The faceless entry of a junk file named bad\xff.ttf failed every save of the cache, so
  // every start was cold; a valid font under such a name was counted as skipped but never
  // listed. Both are listed now, with the reason for the second, and the rest is cached.
  ScanSetup s;
  add_font(s.fonts / "good.ttf", "Good");
  testing::write_file(s.fonts / "bad\xff.ttf", "junk");
  add_font(s.fonts / "hidden\xfe.ttf", "Hidden");
  const auto cold = s.run();
  const auto& library = std::get<FaceLibrary>(cold.back());
  EXPECT_EQ(library.warning, std::nullopt);
  ASSERT_EQ(library.faces.size(), 1u);
  EXPECT_EQ(library.faces[0].path, s.fonts / "good.ttf");
  const auto skipped = all_of<SkippedFiles>(cold).back().files;
  ASSERT_EQ(skipped.size(), 2u);
  EXPECT_EQ(skipped[0], (SkippedFile{SkipReason::path_not_utf8(), s.fonts / "bad\xff.ttf", 4}));
  EXPECT_EQ(skipped[1], (SkippedFile{SkipReason::path_not_utf8(), s.fonts / "hidden\xfe.ttf",
                                     fs::file_size(s.fonts / "hidden\xfe.ttf")}));
  EXPECT_EQ(skip_reason_debug_text(skipped[1].reason), "PathNotUtf8");
  EXPECT_EQ(library.skipped, skipped.size());

  const fs::path cache = s.data / "font-index.json";
  const LoadedCache loaded = load_font_cache(s.data);
  EXPECT_EQ(loaded.warning, std::nullopt);
  ASSERT_EQ(loaded.cache.files.size(), 1u);
  EXPECT_EQ(loaded.cache.files.begin()->first, s.fonts / "good.ttf");
  struct stat before {};
  ASSERT_EQ(::stat(cache.c_str(), &before), 0);

  // The next start is warm and leaves the cache as it is.
  const auto warm = s.run();
  EXPECT_EQ(shape(warm), "SKLPPKL");
  EXPECT_EQ(std::get<FaceLibrary>(warm[2]).faces, library.faces);
  EXPECT_EQ(all_of<SkippedFiles>(warm).back().files, skipped);
  EXPECT_EQ(std::get<FaceLibrary>(warm.back()).skipped, skipped.size());
  struct stat after {};
  ASSERT_EQ(::stat(cache.c_str(), &after), 0);
  EXPECT_EQ(before.st_ino, after.st_ino);
}

// An fvar table of one weight axis and `count` named instances.
testing::Bytes fvar_with_instances(std::uint16_t count) {
  testing::ByteWriter w;
  w.u16(1).u16(0).u16(16).u16(2).u16(1).u16(20).u16(count).u16(8);
  w.tag("wght").fixed(100).fixed(400).fixed(900).u16(0).u16(2);
  for (std::uint16_t i = 0; i < count; ++i) w.u16(2).u16(0).fixed(400);
  return w.take();
}

// A name table whose ten name fields each hold the same 60,000 Macintosh bytes, each of which
// decodes to three UTF-8 bytes: the packed form stores the text once, its names decode to
// 3.6 MB.
testing::Bytes names_of_3_6_megabytes() {
  std::vector<testing::NameRecord> records = {testing::win_name(1, "Heavy Names"),
                                              testing::win_name(2, "Regular")};
  const std::string dagger_run(60'000, '\xA0');
  for (const std::uint16_t id : {0, 3, 5, 7, 8, 9, 10, 11, 12, 13})
    records.push_back(testing::mac_name(id, dagger_run));
  return testing::name_table(records);
}

TEST(ScanWorker, AFaceOverTheCachesBoundsIsListedAndTheRestIsSavedAndLoadedWhole) {
  // The loader refuses a whole cache for one face over its bounds: every start then warned
  // that the cache was inconsistent, scanned cold and wrote it again.
  struct Case {
    std::string name;
    std::function<void(std::vector<testing::Table>&)> change;
  };
  const std::vector<Case> cases = {
      {"257 named instances",
       [](auto& tables) { testing::set_table(tables, "fvar", fvar_with_instances(257)); }},
      {"3.6 MB of names",
       [](auto& tables) { testing::set_table(tables, "name", names_of_3_6_megabytes()); }},
  };
  for (const Case& c : cases) {
    ScanSetup s;
    add_font(s.fonts / "good.ttf", "Good");
    std::vector<testing::Table> tables = testing::minimal_font_tables();
    c.change(tables);
    const auto bytes = testing::build_sfnt(tables);
    const fs::path heavy = s.fonts / "heavy.ttf";
    testing::write_file(heavy, std::string(bytes.begin(), bytes.end()));
    ASSERT_TRUE(parse_font_file(heavy, Limits{}).has_value()) << c.name;

    const auto cold = s.run();
    const auto& library = std::get<FaceLibrary>(cold.back());
    ASSERT_EQ(library.faces.size(), 1u) << c.name;
    EXPECT_EQ(library.faces[0].path, s.fonts / "good.ttf") << c.name;
    EXPECT_EQ(library.warning, std::nullopt) << c.name;
    const auto skipped = all_of<SkippedFiles>(cold).back().files;
    const std::vector<SkippedFile> expected = {
        {SkipReason::of(SkipReason::Kind::FaceOverCacheLimit), heavy, fs::file_size(heavy)}};
    EXPECT_EQ(skipped, expected) << c.name;
    EXPECT_EQ(skip_reason_debug_text(skipped.at(0).reason), "FaceOverCacheLimit");
    EXPECT_EQ(library.skipped, skipped.size()) << c.name;

    const LoadedCache loaded = load_font_cache(s.data);
    EXPECT_EQ(loaded.warning, std::nullopt) << c.name;
    EXPECT_EQ(loaded.cache.files.size(), 1u) << c.name;

    // Warm from then on: the file is left as it is and the font listed again.
    const fs::path cache = s.data / "font-index.json";
    struct stat before {};
    ASSERT_EQ(::stat(cache.c_str(), &before), 0);
    const auto warm = s.run();
    EXPECT_EQ(shape(warm), "SKLPPKL") << c.name;
    EXPECT_EQ(all_of<SkippedFiles>(warm).back().files, expected) << c.name;
    EXPECT_TRUE(std::get<FaceLibrary>(warm.back()).unchanged) << c.name;
    struct stat after {};
    ASSERT_EQ(::stat(cache.c_str(), &after), 0);
    EXPECT_EQ(before.st_ino, after.st_ino) << c.name;
  }
}

TEST(ScanWorker, FoldersTheWalkCannotEnterAreListedAndTheCacheIsNotWrittenForThem) {
  // Such folders were counted but not listed (the status bar said one more than the list),
  // and the limit flag of a deep folder wrote the same cache again at every start.
  ScanSetup s;
  add_font(s.fonts / "a.ttf", "Alpha");
  fs::path deep = s.fonts;
  for (int depth = 1; depth <= 40; ++depth) deep /= "d";
  fs::create_directories(deep);
  add_font(deep / "deep.ttf", "Deep");
  add_font(s.fonts / "closed/inside.ttf", "Inside");
  fs::path too_deep = s.fonts;
  for (int depth = 1; depth <= 33; ++depth) too_deep /= "d";
  ASSERT_EQ(::chmod(s.dir.path().c_str(), 0755), 0);
  const auto seen = testing::run_unprivileged(s.dir.path(), [&] {
    if (::chmod((s.fonts / "closed").c_str(), 0) != 0) return std::string("chmod failed");
    std::string out;
    struct stat before {};
    const fs::path cache = s.data / "font-index.json";
    for (const char* run : {"cold", "warm"}) {
      const auto messages = s.run();
      const auto& library = std::get<FaceLibrary>(messages.back());
      const auto listed = all_of<SkippedFiles>(messages).back().files;
      out += fmt::format(
          "{}: faces={} skipped={} listed={} unchanged={} warned={} depth={} folders_left_out={}",
          run, library.faces.size(), library.skipped, listed.size(), library.unchanged,
          library.warning.has_value(), library.limits && library.limits->reached.depth,
          library.limits ? library.limits->folders_left_out : 0);
      for (const SkippedFile& file : listed)
        out += fmt::format(
            " {}:{}:{}", skip_reason_debug_text(file.reason),
            file.path == too_deep ? "too_deep" : file.path.lexically_relative(s.fonts).string(),
            file.bytes);
      struct stat now {};
      if (::stat(cache.c_str(), &now) != 0) return out + " no cache";
      if (std::string_view(run) == "warm")
        out += fmt::format(" same_file={} same_time={}", now.st_ino == before.st_ino,
                           now.st_mtim.tv_sec == before.st_mtim.tv_sec &&
                               now.st_mtim.tv_nsec == before.st_mtim.tv_nsec);
      before = now;
      out += "\n";
    }
    return out;
  });
  ASSERT_TRUE(seen.has_value());
  EXPECT_EQ(*seen,
            "cold: faces=1 skipped=2 listed=2 unchanged=false warned=true depth=true "
            "folders_left_out=1 UnreadableFolder:closed:0 FolderTooDeep:too_deep:0\n"
            "warm: faces=1 skipped=2 listed=2 unchanged=true warned=true depth=true "
            "folders_left_out=1 "
            "UnreadableFolder:closed:0 FolderTooDeep:too_deep:0 same_file=true same_time=true\n");
}

TEST(ScanWorker, LeftoversOfKilledSavesAreRemovedAtStart) {
  ScanSetup s;
  fs::create_directories(s.data);
  const pid_t gone = fork();
  ASSERT_GE(gone, 0);
  if (gone == 0) _exit(0);
  ASSERT_EQ(waitpid(gone, nullptr, 0), gone);
  const fs::path leftover = s.data / pending_file_name("font-index.json", gone, 0);
  const fs::path running = s.data / pending_file_name("font-index.json", ::getpid(), 0);
  const timespec old_times[2] = {{1'000'000, 0}, {1'000'000, 0}};
  for (const fs::path& p : {leftover, running}) {
    testing::write_file(p, "partial");
    ASSERT_EQ(utimensat(AT_FDCWD, p.c_str(), old_times, 0), 0);
  }
  testing::write_file(s.data / pending_file_name("profile.json", gone, 1), "recent");
  s.run();
  EXPECT_FALSE(fs::exists(leftover));
  EXPECT_FALSE(fs::exists(running));  // far older than any save
  EXPECT_TRUE(fs::exists(s.data / pending_file_name("profile.json", gone, 1)));
  EXPECT_TRUE(fs::exists(s.data / "font-index.json"));
}

TEST(ScanWorker, ProgressRules) {
  struct Case {
    int files;
    MonoDuration clock_step;
    std::vector<Progress> expected;
    int early_libraries;
  };
  const std::vector<Case> cases = {
      // 31 single-face files: more than 15 faces makes the first progress due at the 16th file.
      {31, 0ms, {{0, 0, 0}, {16, 31, 0}, {31, 31, 0}}, 1},
      // 64 files: then every 32nd.
      {64, 0ms, {{0, 0, 0}, {16, 64, 0}, {32, 64, 0}, {64, 64, 0}, {64, 64, 0}}, 1},
      // 10 files: nothing is due by count; only the end (which brings the first library).
      {10, 0ms, {{0, 0, 0}, {10, 10, 0}}, 1},
      // A clock that moves 100 ms per reading makes the timer rule fire after every file.
      {3, 100ms, {{0, 0, 0}, {1, 3, 0}, {2, 3, 0}, {3, 3, 0}, {3, 3, 0}}, 1},
  };
  for (const auto& c : cases) {
    ScanSetup s;
    SteppingClock clock(c.clock_step);
    if (c.clock_step.count() != 0) s.clock = &clock;
    for (int i = 0; i < c.files; ++i)
      add_font(s.fonts / fmt::format("f{:03}.ttf", i), fmt::format("Family {}", i));
    const auto messages = s.run();
    EXPECT_EQ(all_of<Progress>(messages), c.expected) << c.files;
    // At most one library before the final one, always right before a progress.
    const auto libraries = all_of<FaceLibrary>(messages);
    EXPECT_EQ(static_cast<int>(libraries.size()) - 1, c.early_libraries) << c.files;
    EXPECT_EQ(libraries.back().faces.size(), static_cast<std::size_t>(c.files));
  }
}

// Reads 0 s for its first `still_reads` readings, then 121 s.
class JumpingClock final : public MonotonicClock {
 public:
  explicit JumpingClock(int still_reads) : left_(still_reads) {}
  MonoTime now() const override {
    return MonoTime(left_.fetch_sub(1) > 0 ? MonoDuration(0) : MonoDuration(121s));
  }

 private:
  mutable std::atomic<int> left_;
};

TEST(ScanWorker, TimeLimitSkipsTheRest) {
  ScanSetup s;
  for (int i = 0; i < 3; ++i) add_font(s.fonts / fmt::format("f{}.ttf", i), "F");
  // Six readings cover the scan start, the walk (one directory, three entries) and the
  // progress timer; the first file of the indexing then sees the time run out.
  JumpingClock clock(6);
  s.clock = &clock;
  const auto messages = s.run();
  const auto& library = std::get<FaceLibrary>(messages.back());
  EXPECT_EQ(library.warning,
            "The font scan reached its time, count, or metadata limit; some fonts were skipped");
  EXPECT_EQ(library.skipped, 3u);
  EXPECT_EQ(library.limits, (ScanLimitReport{{.time = true}, 3, 0}));
  EXPECT_TRUE(library.faces.empty());
  // A progress counts what is listed; the 3 come with their list, before the final library.
  EXPECT_EQ(all_of<Progress>(messages).back(), (Progress{3, 3, 0}));
  EXPECT_EQ(all_of<SkippedFiles>(messages).back().files.size(), 3u);
}

TEST(ScanWorker, TimeLimitListsTheFilesNotHandled) {
  ScanSetup s;
  for (int i = 0; i < 3; ++i) add_font(s.fonts / fmt::format("f{}.ttf", i), "F");
  JumpingClock clock(6);  // as above: the time runs out at the first file
  s.clock = &clock;
  const auto messages = s.run();
  const auto skipped = all_of<SkippedFiles>(messages).back().files;
  ASSERT_EQ(skipped.size(), 3u);
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(skipped[i], (SkippedFile{SkipReason::left_out(SkipReason::Limit::Time),
                                       s.fonts / fmt::format("f{}.ttf", i),
                                       fs::file_size(s.fonts / fmt::format("f{}.ttf", i))}));
}

TEST(ScanWorker, FilesLeftOutAtALimitAreListedAndCountedOnce) {
  ScanSetup s;
  add_font(s.fonts / "a.ttf", "Alpha");
  add_font(s.fonts / "b.ttf", "Beta");
  testing::write_file(s.fonts / "c.otf", "not a font");
  s.run();
  // Cached entries are reused with their stored sizes: two that no budget takes.
  LoadedCache loaded = load_font_cache(s.data);
  ASSERT_EQ(loaded.cache.files.size(), 3u);
  for (const char* name : {"a.ttf", "c.otf"})
    loaded.cache.files.at(s.fonts / name).encoded_size = CacheLimits::kEntryBudgetLimit;
  testing::write_file(s.data / "font-index.json", write_cache_json(loaded.cache.files).value());

  const auto messages = s.run();
  const auto& library = std::get<FaceLibrary>(messages.back());
  ASSERT_EQ(library.faces.size(), 1u);
  EXPECT_EQ(*library.faces[0].names.family, "Beta");
  EXPECT_EQ(library.warning,
            "The font scan reached its time, count, or metadata limit; some fonts were skipped");
  const auto skipped = all_of<SkippedFiles>(messages).back().files;
  ASSERT_EQ(skipped.size(), 2u);
  const SkipReason over_budget = SkipReason::left_out(SkipReason::Limit::CacheBudget);
  EXPECT_EQ(skipped[0],
            (SkippedFile{over_budget, s.fonts / "a.ttf", fs::file_size(s.fonts / "a.ttf")}));
  EXPECT_EQ(skipped[1], (SkippedFile{over_budget, s.fonts / "c.otf", 10}));
  EXPECT_EQ(skip_reason_debug_text(skipped[0].reason), "LeftOut");
  EXPECT_EQ(library.skipped, skipped.size());
  EXPECT_EQ(library.limits, (ScanLimitReport{{.cache = true}, 2, 0}));
  // Not saved: the next scan parses them again.
  EXPECT_EQ(load_font_cache(s.data).cache.files.size(), 1u);
}

TEST(ScanWorker, DuplicateFilesShowTheFirstPathOnly) {
  ScanSetup s;
  add_font(s.fonts / "a/copy.ttf", "Same");
  add_font(s.fonts / "b/copy.ttf", "Same");
  const auto messages = s.run();
  const auto& library = std::get<FaceLibrary>(messages.back());
  ASSERT_EQ(library.faces.size(), 1u);
  EXPECT_EQ(library.faces[0].path, s.fonts / "a/copy.ttf");
  EXPECT_EQ(load_font_cache(s.data).cache.files.size(), 2u);
}

TEST(ScanWorker, EndsAtTheFirstFailedSendWithNothingSaved) {
  ScanSetup s;
  add_font(s.fonts / "a.ttf", "Alpha");
  auto channel = make_bounded_channel<WorkerMessage>(kIndexChannelCapacity);
  Receiver<WorkerMessage>& rx = channel.second;
  // The whole run fits in the channel, so the interface goes away at a fixed point: on the
  // repaint that follows the first message, on the scan's own thread.
  int repaints = 0;
  const RepaintHandle repaint([&] {
    if (++repaints == 1) rx.close();
  });
  const ScanOptions options = s.options();
  std::thread run([&, tx = std::move(channel.first)]() mutable {
    run_scan(repaint, tx, DataDir(s.data), options);
  });
  run.join();
  EXPECT_EQ(repaints, 1);
  EXPECT_FALSE(fs::exists(s.data / "font-index.json"));
}

TEST(ScanWorker, AFailedStartSendsScanFailed) {
  ScanSetup s;
  ScanOptions options = s.options();
  options.spawn = [](const std::string&, std::function<void()>) -> Result<void, IoError> {
    return fail(io_error_from_errno(EAGAIN));
  };
  std::atomic<int> repaints{0};
  auto rx = spawn_scan_worker(RepaintHandle([&] { ++repaints; }), s.data, options);
  const auto m = rx.recv();
  ASSERT_TRUE(m.has_value());
  EXPECT_EQ(std::get<ScanFailed>(*m).text,
            "Cannot start the font scan: Resource temporarily unavailable");
  EXPECT_FALSE(rx.recv().has_value());
  EXPECT_EQ(repaints.load(), 1);
}

TEST(ScanWorker, LongMissingListsAreCompletedAndCached) {
  ScanSetup s;
  // One Arabic letter only: the "ar" row misses every other exemplar character.
  add_font(s.fonts / "arabic.ttf", "Partial Arabic", {{0x0627, 1}, {'A', 2}});
  const auto messages = s.run();
  const auto& faces = std::get<FaceLibrary>(messages.back()).faces;
  ASSERT_EQ(faces.size(), 1u);
  const auto& ar = faces[0].languages[0];
  ASSERT_EQ(ar.code, "ar");
  std::size_t exemplars = 0;
  for_each_code_point(find_exemplar_row("ar")->characters, [&](char32_t) { ++exemplars; });
  EXPECT_EQ(ar.missing.size(), exemplars - 1);
  const LoadedCache loaded = load_font_cache(s.data);
  EXPECT_EQ(loaded.cache.files.begin()->second.faces[0].languages[0], ar);
}

TEST(ScanWorker, ACacheOfAnEarlierCoverageRuleIsRebuilt) {
  // Under each earlier rule, a face with no letter of a language was still partial in it.
  const struct {
    const char* policy_head;
    std::map<std::uint32_t, std::uint16_t> cmap;
    std::string code;
  } cases[] = {
      // Tifinagh letters and the combining acute of Dutch.
      {"ambrel-app-6-preview-metrics", {{0x2D30, 1}, {0x2D31, 2}, {0x0301, 3}}, "nl"},
      // Thai letters and the Ukrainian apostrophe, of the Common script.
      {"ambrel-app-7-letter-coverage", {{0x0E01, 1}, {0x0E02, 2}, {0x02BC, 3}}, "uk"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.policy_head);
    ScanSetup s;
    add_font(s.fonts / "face.ttf", "Face", c.cmap);
    s.run();
    LoadedCache loaded = load_font_cache(s.data);
    ASSERT_EQ(loaded.cache.files.size(), 1u);
    auto& languages = loaded.cache.files.begin()->second.faces[0].languages;
    const auto row = std::find_if(languages.begin(), languages.end(),
                                  [&](const LanguageCoverage& l) { return l.code == c.code; });
    ASSERT_NE(row, languages.end());
    ASSERT_EQ(*row, (LanguageCoverage{c.code, Grade::None, {}}));
    // The same file as the release before wrote it, with its policy text and its row.
    row->grade = Grade::Partial;
    row->missing = {U'a', U'b'};
    std::string text = write_cache_json(loaded.cache.files).value();
    const std::string policy = font_cache_policy();
    text.replace(text.find(policy), policy.size(),
                 std::string(c.policy_head) +
                     ":wexo-fontindex-0.1.0:cldr-48.2:schema-2:" + limits_debug_text(Limits{}));
    testing::write_file(s.data / "font-index.json", text);

    const auto messages = s.run();
    const auto& faces = std::get<FaceLibrary>(messages.back()).faces;
    ASSERT_EQ(faces.size(), 1u);
    for (const auto& l : faces[0].languages)
      if (l.code == c.code) EXPECT_EQ(l, (LanguageCoverage{c.code, Grade::None, {}}));
    EXPECT_EQ(load_font_cache(s.data).cache.files.begin()->second.faces, faces);
  }
}

TEST(ScanWorker, CompletionFailsWhenTheFileChanged) {
  TempDir t;
  add_font(t / "a.ttf", "Partial Arabic", {{0x0627, 1}});
  auto records = parse_font_file(t / "a.ttf", Limits{}).value();
  add_font(t / "a.ttf", "Other Arabic", {{0x0627, 1}});
  EXPECT_FALSE(complete_missing_lists(t / "a.ttf", records));
}

TEST(ScanWorker, JoinWarnings) {
  EXPECT_EQ(join_warnings("a", "b"), "a\nb");
  EXPECT_EQ(join_warnings(std::nullopt, "b"), "b");
  EXPECT_EQ(join_warnings("a", std::nullopt), "a");
  EXPECT_EQ(join_warnings(std::nullopt, std::nullopt), std::nullopt);
}

}  // namespace
}  // namespace tolvane
