// The character map of the preview's Glyphs tab, headless: from opening the tab on a face of
// about 3,000 glyphs (Noto Sans Regular: 3,317 glyphs, 2,840 mapped) to its first page drawn,
// through the thread "ambrel-character-map"; and one frame of the map while it scrolls, pages
// arriving and leaving the cache as it goes (60 frames per second leave 16.7 ms a frame).
#include <benchmark/benchmark.h>

#include <thread>

#include "fontindex/font_file.h"
#include "glyph_map/glyph_map.h"
#include "gui/containers.h"
#include "gui/headless.h"
#include "test_support/corpus.h"

namespace {

using namespace tolvane;

std::optional<FaceRecord> installed_face(const char* name) {
  auto faces = testing::corpus_faces(name);
  if (!faces || faces->empty()) return std::nullopt;
  return faces->front();
}

// The preview panel's width at its widest, and a tall window.
constexpr gui::Vec2 kScreen{740.0f, 1000.0f};

void draw(gui::HeadlessRunner& runner, GlyphMapState& map, const FaceRecord& face) {
  runner.run_frame([&](gui::Context& ctx) {
    gui::central_panel(
        ctx, [&](gui::Ui& ui) { glyph_map_view(map, ui, face, true, 32.0f, std::nullopt); });
  });
}

void BM_GlyphsTabToFirstPage3000Glyphs(benchmark::State& state) {
  const auto face = installed_face("NotoSans-Regular.ttf");
  if (!face) {
    state.SkipWithError("NotoSans-Regular.ttf is not installed");
    return;
  }
  gui::HeadlessRunner runner({.screen_size = kScreen});
  runner.run_frame({});
  std::size_t frames = 0;
  for (auto _ : state) {
    GlyphMapState map = start_glyph_map_worker(runner.ctx());
    while (!map.textures.contains(0)) {
      draw(runner, map, *face);
      ++frames;
      if (map.error) {
        state.SkipWithError("the character map failed");
        return;
      }
      std::this_thread::yield();
    }
    draw(runner, map, *face);  // the frame that shows it
    ++frames;
  }
  state.counters["frames"] =
      benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_GlyphsTabToFirstPage3000Glyphs)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ScrollingCharacterMapFrame(benchmark::State& state) {
  const auto face = installed_face("NotoSans-Regular.ttf");
  if (!face) {
    state.SkipWithError("NotoSans-Regular.ttf is not installed");
    return;
  }
  gui::HeadlessRunner runner({.screen_size = kScreen});
  GlyphMapState map = start_glyph_map_worker(runner.ctx());
  while (!map.textures.contains(0)) {
    draw(runner, map, *face);
    std::this_thread::yield();
  }
  // Down the whole list and back, 120 px a frame (a brisk wheel), with the pointer over cells.
  float direction = -120.0f;
  std::size_t frames = 0;
  std::uint64_t shown_pages = 0;
  for (auto _ : state) {
    runner.move_pointer({300.0f, 500.0f});
    runner.push_event(gui::Event::scroll({0.0f, direction}));
    const gui::HeadlessFrame frame = runner.run_frame([&](gui::Context& ctx) {
      gui::central_panel(
          ctx, [&](gui::Ui& ui) { glyph_map_view(map, ui, *face, true, 32.0f, std::nullopt); });
    });
    benchmark::DoNotOptimize(frame.vertex_count);
    shown_pages += map.textures.size();
    ++frames;
    if (frames % 140 == 0) direction = -direction;  // about the list's length
  }
  state.counters["textures"] =
      benchmark::Counter(static_cast<double>(shown_pages), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_ScrollingCharacterMapFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
