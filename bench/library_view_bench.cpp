// The library view: a full rebuild of the rows (search, filter, sections and every card's
// layout) for 500 and 5,000 families, and a whole frame of the window while the grid scrolls,
// for a small and a large library.

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

#include "app/app_state.h"
#include "app/frame.h"
#include "app/library_rows.h"
#include "gui/containers.h"
#include "gui/headless.h"

namespace tolvane {
namespace {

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
    for (std::size_t i = 0; i < families; ++i) faces.push_back(bench_face(i));
    tx.send(FaceLibrary{std::move(faces), std::nullopt, 0});
    tx = Sender<WorkerMessage>();
    for (int i = 0; i < 3; ++i) frame();
  }
  void frame() {
    runner.run_frame([this](gui::Context& ctx) { update_frame(state, ctx); });
  }
  gui::HeadlessRunner runner;
  AppState state;
};

void BM_RebuildRows(benchmark::State& bench) {
  LibraryFixture f(static_cast<std::size_t>(bench.range(0)));
  for (auto _ : bench) {
    double seconds = 0.0;
    f.runner.run_frame([&](gui::Context& ctx) {
      gui::central_panel(ctx, [&](gui::Ui& ui) {
        const auto start = std::chrono::steady_clock::now();
        rebuild_library_rows(f.state, ui);
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      });
    });
    bench.SetIterationTime(seconds);
  }
  bench.counters["rows"] = static_cast<double>(f.state.grid_rows.size());
}
BENCHMARK(BM_RebuildRows)->Arg(500)->Arg(5000)->Unit(benchmark::kMillisecond)->UseManualTime();

// A whole frame of the window while the wheel scrolls the grid down and back up. One pass over
// the same band first: the faces' previews settle (here they fail, the files do not exist), and
// each settling preview marks the rows for a rebuild, which is measured above.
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
  std::uint64_t rebuilds = 0;
  for (auto _ : bench) {
    const std::uint64_t seen = f.state.preview_generation_seen;
    scroll_frame();
    if (f.state.preview_generation_seen != seen) ++rebuilds;
  }
  bench.counters["cards_in_view"] = static_cast<double>(f.state.visible_cards);
  bench.counters["rebuilds"] = static_cast<double>(rebuilds);
}
BENCHMARK(BM_ScrollingFrame)->Arg(500)->Arg(5000)->Unit(benchmark::kMillisecond)->Iterations(800);

}  // namespace
}  // namespace tolvane

BENCHMARK_MAIN();
