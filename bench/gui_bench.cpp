// The GUI layer's speed: a frame of 100 lines of mixed English/Arabic text in a real window on
// Mesa (run under Xvfb by bench/run when there is no display), the same frame built without a
// window, a cache hit of a laid-out text, and shaping a 200-character mixed line.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "gui/containers.h"
#include "gui/headless.h"
#include "gui/runner.h"

namespace {

using namespace tolvane::gui;

std::string line_text(int i) {
  return "Line " + std::to_string(i) +
         ": Noto Naskh Arabic \u2014 \u062E\u0637 \u0627\u0644\u0646\u0633\u062E";
}

std::string mixed_200() {
  std::string s;
  const std::string words[] = {"Font", "\u062E\u0637", "library",
                               "\u0627\u0644\u0639\u0631\u0628\u064A\u0629", "sample"};
  std::size_t chars = 0;
  for (int i = 0; chars < 200; ++i) {
    const std::string& w = words[i % 5];
    TextIndex ix(w);
    if (chars + ix.char_count() + 1 > 200) {
      s += std::string(200 - chars, 'x');
      break;
    }
    s += w;
    s += ' ';
    chars += ix.char_count() + 1;
  }
  return s;
}

void draw_lines(Context& ctx) {
  central_panel(ctx, [&](Ui& ui) {
    Painter p = ui.painter();
    for (int i = 0; i < 100; ++i) {
      const TextRef t = ctx.layout(line_text(i), FontId{13.0f});
      p.text({ui.max_rect().min.x + (i % 2) * 400.0f, ui.max_rect().min.y + (i / 2) * 16.0f}, *t,
             Color::rgb(239, 234, 244));
    }
  });
}

class FrameTimer final : public App {
 public:
  FrameTimer(std::vector<double>& times, bool text) : times_(times), text_(text) {}
  void update(Context& ctx) override {
    const auto now = std::chrono::steady_clock::now();
    if (frames_ > 10) times_.push_back(std::chrono::duration<double>(now - last_).count());
    last_ = now;
    if (text_) {
      draw_lines(ctx);
    } else {
      central_panel(ctx, [](Ui&) {});
    }
    if (++frames_ > 310) ctx.close();
    ctx.request_repaint();
  }

 private:
  std::vector<double>& times_;
  bool text_;
  std::chrono::steady_clock::time_point last_;
  int frames_ = 0;
};

// Whole frames (build, render, swap) with vsync off; the time between frame starts. Argument
// 1: 100 lines of text; 0: the same window with only the panel's fill (the floor that the
// renderer and the copy to the display cost).
void BM_FrameWindow(benchmark::State& state) {
  if (std::getenv("DISPLAY") == nullptr) {
    state.SkipWithError("no display: run through bench/run (Xvfb)");
    for (auto _ : state) {
    }
    return;
  }
  std::vector<double> times;
  NativeOptions o;
  o.title = "Tolvane Font bench";
  o.inner_size = {1280, 840};
  o.vsync = false;
  auto r = run_native("Tolvane Font bench", o, [&](CreationContext&) {
    return std::make_unique<FrameTimer>(times, state.range(0) != 0);
  });
  if (!r || times.empty()) {
    state.SkipWithError(r ? "no frames" : r.error().message.c_str());
    for (auto _ : state) {
    }
    return;
  }
  std::size_t i = 0;
  for (auto _ : state) {
    state.SetIterationTime(times[i++ % times.size()]);
  }
}
BENCHMARK(BM_FrameWindow)
    ->Arg(1)
    ->Arg(0)
    ->UseManualTime()
    ->Iterations(300)
    ->Unit(benchmark::kMillisecond);

// Building the same frame without a window (layout from the cache, quads, ImGui's frame).
void BM_Frame100LinesBuild(benchmark::State& state) {
  HeadlessRunner h;
  h.run_frame(draw_lines);
  for (auto _ : state) h.run_frame(draw_lines);
}
BENCHMARK(BM_Frame100LinesBuild)->Unit(benchmark::kMicrosecond);

void BM_LayoutCacheHit(benchmark::State& state) {
  Context ctx;
  const std::string text = line_text(7);
  const TextFormat f{FontId{13.0f}, std::nullopt, false, false};
  ctx.layout(text, f);
  for (auto _ : state) benchmark::DoNotOptimize(ctx.layout(text, f));
}
BENCHMARK(BM_LayoutCacheHit);

void BM_Shape200MixedLine(benchmark::State& state) {
  Context ctx;
  const std::string text = mixed_200();
  const TextFormat f{FontId{16.0f}, std::nullopt, false, false};
  ctx.layout_uncached(text, f);
  for (auto _ : state) benchmark::DoNotOptimize(ctx.layout_uncached(text, f));
}
BENCHMARK(BM_Shape200MixedLine)->Unit(benchmark::kMicrosecond);

void BM_Shape200MixedLineBidi(benchmark::State& state) {
  Context ctx;
  const std::string text = mixed_200();
  const TextFormat f{FontId{16.0f}, std::nullopt, true, true};
  for (auto _ : state) benchmark::DoNotOptimize(ctx.layout_uncached(text, f));
}
BENCHMARK(BM_Shape200MixedLineBidi)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
