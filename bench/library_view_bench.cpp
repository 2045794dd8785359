// The library view: a rebuild of the rows (search, filter, sections and every card's layout, or
// the cards kept as a search keeps them) for 500 and 5,000 families; a whole frame of the window
// while its grid scrolls; the frames in which previews arrive (target: at most 16 ms at 5,000
// families); a keystroke in the search box until the screen has settled, its previews in
// (target: within 100 ms at 5,000 families); and the double click that opens a preview until its
// panel is drawn (target: at most 50 ms at 20,000 families).
//
// The families are synthetic ones whose font files do not exist, so that their previews fail at
// once, unless TOLVANE_BENCH_LIBRARY names a folder of font files such as bench/make_library
// builds (N at least 8,000 for 5,000 families): then the families are those of its files, and
// their previews are real fonts, loaded by the window's own loader.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unordered_set>
#include <vector>

#include "app/library/library_rows.h"
#include "app/shell/app_state.h"
#include "app/shell/frame.h"
#include "base/parallel.h"
#include "fontindex/font_file.h"
#include "gui/containers.h"
#include "gui/headless.h"
#include "model/library.h"

namespace tolvane {
namespace {

using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

FaceRecord bench_face(std::size_t i) {
  static const char* const kCodes[][2] = {{"en", "Latn"}, {"ar", "Arab"}, {"fr", "Latn"},
                                          {"de", "Latn"}, {"fa", "Arab"}, {"ru", "Cyrl"}};
  FaceRecord r;
  r.names.family = "Family " + std::to_string(i);
  r.names.subfamily = "Regular";
  r.id.sha256[0] = static_cast<std::uint8_t>(i);
  r.id.sha256[1] = static_cast<std::uint8_t>(i >> 8);
  r.id.sha256[2] = static_cast<std::uint8_t>(i >> 16);
  r.path = "/nonexistent/" + std::to_string(i) + ".ttf";
  for (std::size_t k = 0; k < 3; ++k) {
    const auto& code = kCodes[(i + k) % 6];
    r.languages.push_back({code[0], k == 2 ? Grade::Partial : Grade::Full, {}});
    r.scripts.push_back({code[1], 10, 10, Grade::Full});
  }
  return r;
}

// The faces of the font files of TOLVANE_BENCH_LIBRARY, in path order, as many files as give
// `families` families (parsed on all cores, a batch at a time).
std::vector<FaceRecord> library_faces(const std::filesystem::path& root, std::size_t families) {
  std::vector<std::filesystem::path> paths;
  std::error_code ec;
  for (auto it = std::filesystem::recursive_directory_iterator(root, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
    if (it->is_regular_file(ec)) paths.push_back(it->path());
  std::sort(paths.begin(), paths.end());
  std::vector<FaceRecord> faces;
  constexpr std::size_t kBatch = 1024;
  for (std::size_t first = 0; first < paths.size(); first += kBatch) {
    const std::size_t last = std::min(paths.size(), first + kBatch);
    std::vector<std::vector<FaceRecord>> parsed(last - first);
    parallel_ranges(last - first, 16, [&](std::size_t a, std::size_t b) {
      for (std::size_t k = a; k < b; ++k)
        if (auto records = parse_font_file(paths[first + k], Limits{}))
          parsed[k] = std::move(*records);
    });
    for (auto& records : parsed)
      for (auto& r : records) faces.push_back(std::move(r));
    if (build_families(faces, false).size() >= families) break;
  }
  return faces;
}

const char* real_library() {
  const char* dir = std::getenv("TOLVANE_BENCH_LIBRARY");
  return dir != nullptr && *dir != '\0' ? dir : nullptr;
}

// A window state holding a library of `families` families, its scan over.
struct LibraryFixture {
  explicit LibraryFixture(std::size_t families)
      : runner(gui::HeadlessOptions{.screen_size = {1280.0f, 800.0f}}) {
    auto [tx, rx] = make_unbounded_channel<WorkerMessage>();
    AppOptions options;
    options.env = Environment::with({{"WEXO_NO_SPLASH", "1"}});
    options.err = [](std::string_view) {};
    state = init_app_state(runner.ctx(), std::move(rx), options.clock->now(), options);
    StartupData data;
    for (const char* code : {"ar", "en"}) {
      data.profile.entries.push_back({code, LanguageSource::added()});
    }
    tx.send(std::move(data));
    std::vector<FaceRecord> faces;
    if (const char* dir = real_library()) {
      faces = library_faces(dir, families);
    } else {
      for (std::size_t i = 0; i < families; ++i) faces.push_back(bench_face(i));
    }
    tx.send(FaceLibrary{std::move(faces), std::nullopt, 0});
    tx = Sender<WorkerMessage>();
    for (int i = 0; i < 3; ++i) frame();
  }
  void frame() {
    runner.run_frame([this](gui::Context& ctx) { update_frame(state, ctx); });
  }
  // Every drawn face's preview is in (installed, a raster, or failed) and nothing waits.
  bool settled() const {
    const PreviewFonts& p = state.preview.preview_fonts;
    if (state.library.rows_dirty || state.library.cards_stale || !p.pending.empty() ||
        p.fonts_dirty)
      return false;
    return std::all_of(p.visible.begin(), p.visible.end(), [&](const FaceId& id) {
      return p.installed.contains(id) || p.rasters.contains(id) || p.failed.contains(id) ||
             p.over_budget.contains(id);
    });
  }
  // Frames until settled (at most `limit`), with the time of each.
  std::vector<double> frames_until_settled(int limit = 2000) {
    std::vector<double> times;
    while (static_cast<int>(times.size()) < limit) {
      const auto start = Clock::now();
      frame();
      times.push_back(ms_since(start));
      if (settled()) break;
    }
    return times;
  }
  gui::HeadlessRunner runner;
  AppState state;
};

void BM_RebuildRows(benchmark::State& bench) {
  LibraryFixture f(static_cast<std::size_t>(bench.range(0)));
  const bool cards_kept = bench.range(1) != 0;
  for (auto _ : bench) {
    double seconds = 0.0;
    if (!cards_kept) f.state.library.cards_laid_out_for.reset();  // every card laid out again
    f.runner.run_frame([&](gui::Context& ctx) {
      gui::central_panel(ctx, [&](gui::Ui& ui) {
        const auto start = Clock::now();
        rebuild_library_rows(ui, f.state);
        seconds = std::chrono::duration<double>(Clock::now() - start).count();
      });
    });
    bench.SetIterationTime(seconds);
  }
  bench.counters["rows"] = static_cast<double>(f.state.library.grid_rows.size());
  bench.counters["families"] = static_cast<double>(f.state.library.families.size());
}
BENCHMARK(BM_RebuildRows)
    ->ArgNames({"families", "cards_kept"})
    ->Args({500, 0})
    ->Args({5000, 0})
    ->Args({5000, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();

// A whole frame of the window while the wheel scrolls the grid down and back up. One pass over
// the same band first: the faces' previews settle, and each settling preview lays out again the
// cards that show it, which is measured below.
void BM_ScrollingFrame(benchmark::State& bench) {
  LibraryFixture f(static_cast<std::size_t>(bench.range(0)));
  int step = 0;
  const auto scroll_frame = [&] {
    const float dy = (step++ / 200) % 2 == 0 ? -60.0f : 60.0f;
    f.runner.move_pointer({700.0f, 500.0f});
    f.runner.push_event(gui::Event::scroll({0.0f, dy}));
    f.frame();
  };
  for (int i = 0; i < 400; ++i) scroll_frame();
  std::uint64_t arrivals = 0;
  for (auto _ : bench) {
    const std::uint64_t seen = f.state.preview.preview_generation_seen;
    scroll_frame();
    if (f.state.preview.preview_generation_seen != seen) ++arrivals;
  }
  bench.counters["cards_in_view"] = static_cast<double>(f.state.library.visible_cards);
  bench.counters["preview_changes"] = static_cast<double>(arrivals);
}
BENCHMARK(BM_ScrollingFrame)->Arg(500)->Arg(5000)->Unit(benchmark::kMillisecond)->Iterations(800);

// The frames in which previews arrive: the grid jumps to cards not seen yet, and every frame is
// timed until their previews are in. Each iteration's time is its slowest frame.
void BM_PreviewArrivalFrames(benchmark::State& bench) {
  LibraryFixture f(static_cast<std::size_t>(bench.range(0)));
  double slowest = 0.0, total = 0.0;
  std::size_t frames = 0;
  for (auto _ : bench) {
    // A new band of cards, past the ones loaded before.
    f.runner.move_pointer({700.0f, 500.0f});
    f.runner.push_event(gui::Event::scroll({0.0f, -2000.0f}));
    const std::vector<double> times = f.frames_until_settled();
    const double worst = *std::max_element(times.begin(), times.end());
    slowest = std::max(slowest, worst);
    for (const double t : times) total += t;
    frames += times.size();
    bench.SetIterationTime(worst / 1e3);
  }
  bench.counters["slowest_frame_ms"] = slowest;
  bench.counters["mean_frame_ms"] = frames ? total / static_cast<double>(frames) : 0.0;
  bench.counters["frames_per_jump"] =
      static_cast<double>(frames) / static_cast<double>(bench.iterations());
  bench.counters["families"] = static_cast<double>(f.state.library.families.size());
}
BENCHMARK(BM_PreviewArrivalFrames)
    ->Arg(5000)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(20);

// A keystroke in the search box (focused with Ctrl+F) at the end of the word typed so far, and
// the frames until the screen has settled with the new results' previews in. Each iteration's
// time is from the keystroke to the settled frame; the word is cleared between iterations.
void BM_SearchKeystroke(benchmark::State& bench) {
  LibraryFixture f(static_cast<std::size_t>(bench.range(0)));
  const std::string word = real_library() ? "notosans" : "family 12";
  f.runner.key(gui::Key::F, gui::Modifiers::ctrl_only());
  f.frames_until_settled();
  double keystroke_frame = 0.0;
  std::size_t typed = 0;
  for (auto _ : bench) {
    if (typed == word.size()) {
      bench.PauseTiming();
      f.state.library.search_query.clear();
      f.state.library.rows_dirty = true;
      f.frames_until_settled();
      typed = 0;
      bench.ResumeTiming();
    }
    const auto start = Clock::now();
    f.runner.type_text(std::string(1, word[typed++]));
    const std::vector<double> times = f.frames_until_settled();
    keystroke_frame = std::max(keystroke_frame, times.front());
    bench.SetIterationTime(ms_since(start) / 1e3);
  }
  bench.counters["slowest_keystroke_frame_ms"] = keystroke_frame;
  bench.counters["families"] = static_cast<double>(f.state.library.families.size());
}
BENCHMARK(BM_SearchKeystroke)
    ->Arg(5000)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(24);

// A double click on a card in view, as the window gets it, and the frames until the preview
// panel is drawn: the click's frame opens the preview, the next one draws the panel beside a
// narrower grid. Each iteration's time is those frames together; Escape closes the preview
// between iterations, outside the time (its frame, which widens the grid again, is counted
// apart).
void BM_OpenPreview(benchmark::State& bench) {
  LibraryFixture f(static_cast<std::size_t>(bench.range(0)));
  f.frames_until_settled();
  std::unordered_set<std::string> names;
  for (const Family& family : f.state.library.families) names.insert(family.name);
  const auto panel_drawn = [&] {
    return f.runner.ctx().find_access(gui::Role::Button, "Close") != nullptr;
  };
  double slowest = 0.0, slowest_close = 0.0;
  for (auto _ : bench) {
    // A card near the middle of those drawn in the last frame.
    std::vector<gui::Rect> cards;
    for (const gui::AccessNode& n : f.runner.ctx().access_log()) {
      if (n.role == gui::Role::Button && names.contains(n.label)) cards.push_back(n.rect);
    }
    if (cards.empty()) {
      bench.SkipWithError("no card in view");
      break;
    }
    const gui::Vec2 at = cards[cards.size() / 2].center();
    f.runner.advance_time(1.0);
    f.runner.click(at);
    f.frame();
    f.runner.advance_time(0.1);
    f.runner.click(at);
    const auto start = Clock::now();
    for (int i = 0; i < 10; ++i) {
      f.frame();
      if (f.state.preview.preview && panel_drawn()) break;
    }
    const double ms = ms_since(start);
    if (!f.state.preview.preview || !panel_drawn()) {
      bench.SkipWithError("the double click opened no preview");
      break;
    }
    slowest = std::max(slowest, ms);
    bench.SetIterationTime(ms / 1e3);
    f.runner.key(gui::Key::Escape);
    const auto close = Clock::now();
    f.frame();
    slowest_close = std::max(slowest_close, ms_since(close));
    f.frames_until_settled();
  }
  bench.counters["slowest_ms"] = slowest;
  bench.counters["slowest_close_frame_ms"] = slowest_close;
  bench.counters["families"] = static_cast<double>(f.state.library.families.size());
}
BENCHMARK(BM_OpenPreview)
    ->Arg(20000)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(20);

}  // namespace
}  // namespace tolvane

BENCHMARK_MAIN();
