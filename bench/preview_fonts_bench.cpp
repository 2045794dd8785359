// Previews in the interface: from a request to a font the text engine draws with, through the
// loader thread, the reply, the font sync and the next frame; and a scrolling grid of cards that
// ask for new faces at 60 frames per second, headless, with what one frame costs.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

#include "fontindex/font_file.h"
#include "gui/containers.h"
#include "gui/headless.h"
#include "langs/catalogue.h"
#include "model/languages.h"
#include "previews/preview_fonts.h"
#include "specimen/specimen_layout.h"
#include "test_support/corpus.h"

namespace {

using namespace tolvane;

std::optional<FaceRecord> installed_face(const char* name) {
  auto faces = testing::corpus_faces(name);
  if (!faces || faces->empty()) return std::nullopt;
  return faces->front();
}

// Noto Sans Regular, 512,672 bytes: requested, loaded by "ambrel-previews", taken, installed by
// the sync and laid out in the next frame.
void BM_RequestToInstalledFont500KB(benchmark::State& state) {
  const auto face = installed_face("NotoSans-Regular.ttf");
  if (!face) {
    state.SkipWithError("NotoSans-Regular.ttf is not installed");
    return;
  }
  gui::HeadlessRunner runner;
  PreviewFonts fonts = init_preview_fonts(runner.ctx());
  runner.run_frame({});
  for (auto _ : state) {
    request_preview(fonts, *face);
    while (!fonts.fonts.contains(face->id)) {
      drain_preview_replies(fonts, runner.ctx());
      if (!fonts.failed.empty()) {
        state.SkipWithError("the load failed");
        return;
      }
      std::this_thread::yield();
    }
    runner.run_frame([&](gui::Context& ctx) { sync_preview_fonts(fonts, ctx); });
    runner.run_frame([&](gui::Context& ctx) {
      const auto family = preview_family(fonts, face->id);
      if (!family) state.SkipWithError("not installed");
      benchmark::DoNotOptimize(ctx.layout("Preview", gui::FontId{24, *family}));
    });

    state.PauseTiming();
    fonts.fonts.erase(face->id);
    std::erase(fonts.lru, face->id);
    fonts.fonts_dirty = true;
    runner.run_frame([&](gui::Context& ctx) { sync_preview_fonts(fonts, ctx); });
    state.ResumeTiming();
  }
}
BENCHMARK(BM_RequestToInstalledFont500KB)->Unit(benchmark::kMillisecond)->UseRealTime();

// Faces of the Debian font packages (files up to 2 MB, as most fonts are), in path order.
const std::vector<FaceRecord>& grid_faces() {
  static const auto& faces = *[] {
    auto* out = new std::vector<FaceRecord>;
    for (const auto& path : testing::corpus_font_files()) {
      std::error_code ec;
      if (std::filesystem::file_size(path, ec) > 2'000'000 || ec) continue;
      auto records = parse_font_file(path, Limits{});
      if (!records) continue;
      for (FaceRecord& r : *records) out->push_back(std::move(r));
      if (out->size() >= 600) break;
    }
    return out;
  }();
  return faces;
}

// A grid of 4 x 6 cards, each the face's name line and a specimen of its preview language,
// scrolled down one row every 4 frames, so that 4 new faces are asked for 15 times a second.
// Frames are paced at 60 per second; the time is what the interface thread spends per frame.
void BM_ScrollingGridAt60Fps(benchmark::State& state) {
  const auto& faces = grid_faces();
  if (faces.size() < 100) {
    state.SkipWithError("too few installed fonts");
    return;
  }
  constexpr int kColumns = 4, kRows = 6;
  constexpr float kCardWidth = 300, kCardHeight = 110;
  gui::HeadlessRunner runner({.screen_size = {1280, 800}});
  PreviewFonts fonts = init_preview_fonts(runner.ctx());
  std::size_t frame = 0;
  std::uint64_t drawn_as_font = 0, drawn_as_raster = 0, drawn_loading = 0, drawn_cards = 0;
  const auto body = [&](gui::Context& ctx) {
    drain_preview_replies(fonts, ctx);
    fonts.requested.clear();
    const std::size_t first_row = frame / 4;
    gui::central_panel(ctx, [&](gui::Ui& ui) {
      for (int row = 0; row < kRows; ++row) {
        for (int col = 0; col < kColumns; ++col) {
          const FaceRecord& face = faces[((first_row + static_cast<std::size_t>(row)) * kColumns +
                                          static_cast<std::size_t>(col)) %
                                         faces.size()];
          const gui::Rect card = gui::Rect::from_min_size(
              {10 + col * (kCardWidth + 10), 10 + row * (kCardHeight + 10)},
              {kCardWidth, kCardHeight});
          ui.painter().rect_filled(card, 6, gui::palette::kSurface);
          request_preview(fonts, face);
          ++drawn_cards;
          const CatalogueLanguage* language = preview_language_for_scripts(face);
          const gui::Rect line{{card.min.x + 8, card.min.y + 30}, {card.max.x - 8, card.max.y - 8}};
          if (const auto family = preview_family(fonts, face.id); family && language) {
            const float size = script_preview_size(ctx, face, *family, language->script, 18);
            card_specimen(ui, line, language->sample, *family, size, language->right_to_left,
                          gui::Color::white());
            ++drawn_as_font;
          } else if (const RasterPreview* raster = preview_raster(fonts, face.id)) {
            ui.painter().image(raster->texture, line, {{0, 0}, {1, 1}}, gui::Color::white());
            ++drawn_as_raster;
          } else {
            if (!preview_failed(fonts, face.id)) ++drawn_loading;
            const auto message =
                ctx.layout(preview_failed(fonts, face.id) ? "Cannot render this font"
                                                          : "Loading preview\u2026",
                           gui::FontId{12});
            ui.painter().text(line.min, *message, gui::Color::gray(180));
          }
          const auto name = ctx.layout(face.names.family.value_or("?"), gui::FontId{13});
          ui.painter().text({card.min.x + 8, card.min.y + 8}, *name, gui::Color::white());
        }
      }
    });
    sync_preview_fonts(fonts, ctx);
  };
  auto next = std::chrono::steady_clock::now();
  for (auto _ : state) {
    runner.run_frame(body);
    ++frame;
    state.PauseTiming();
    next += std::chrono::microseconds(16'667);
    std::this_thread::sleep_until(next);
    state.ResumeTiming();
  }
  state.counters["faces_loaded"] = static_cast<double>(fonts.fonts.size() + fonts.rasters.size());
  state.counters["failed"] = static_cast<double>(fonts.failed.size());
  state.counters["generation"] = static_cast<double>(fonts.generation);
  const auto percent = [&](std::uint64_t n) {
    return drawn_cards ? 100.0 * static_cast<double>(n) / static_cast<double>(drawn_cards) : 0.0;
  };
  state.counters["font_%"] = percent(drawn_as_font);
  state.counters["raster_%"] = percent(drawn_as_raster);
  state.counters["loading_%"] = percent(drawn_loading);
}
BENCHMARK(BM_ScrollingGridAt60Fps)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(600);

}  // namespace

BENCHMARK_MAIN();
