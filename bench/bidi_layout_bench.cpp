// The bidirectional layout of interface texts, which every label, button and title runs each
// frame: a short English and a short Arabic label, a mixed line, a wrapped paragraph, the merge
// into one laid-out text, and a frame of 100 labels without a window. The text engine's cache
// is warm, as it is from the second frame on.
#include <benchmark/benchmark.h>

#include <limits>
#include <string>

#include "gui/containers.h"
#include "gui/headless.h"
#include "ui_text/bidi_layout.h"
#include "ui_text/bidi_widgets.h"

namespace tolvane {
namespace {

constexpr float kNoWrap = std::numeric_limits<float>::infinity();

const char* const kEnglish = "International only";
const char* const kArabic = "الخطوط الدولية فقط";
const char* const kMixed =
    "الخط Noto Naskh Arabic بنسخة 2.004 (٣ أنماط) — Regular, Bold «عادي، عريض» 12 pt";

std::string paragraph() {
  std::string s;
  for (int i = 0; i < 8; ++i) s += "تعرض المكتبة جميع الخطوط المثبتة على هذا الحاسوب Fonts 2024 ";
  return s;
}

void layout_case(benchmark::State& state, const std::string& text, bool rtl, float wrap) {
  gui::HeadlessRunner h;
  const gui::TextFormat format{gui::FontId{13.0f}};
  benchmark::DoNotOptimize(layout_bidi_text(h.ctx(), text, rtl, format, wrap));
  for (auto _ : state) {
    BidiLayout l = layout_bidi_text(h.ctx(), text, rtl, format, wrap);
    benchmark::DoNotOptimize(l.width);
  }
}

void BM_LayoutEnglishLabel(benchmark::State& state) {
  layout_case(state, kEnglish, false, kNoWrap);
}
BENCHMARK(BM_LayoutEnglishLabel);

void BM_LayoutArabicLabel(benchmark::State& state) {
  layout_case(state, kArabic, true, kNoWrap);
}
BENCHMARK(BM_LayoutArabicLabel);

void BM_LayoutMixedLine(benchmark::State& state) {
  layout_case(state, kMixed, true, kNoWrap);
}
BENCHMARK(BM_LayoutMixedLine);

void BM_LayoutWrappedParagraph(benchmark::State& state) {
  layout_case(state, paragraph(), true, 300.0f);
}
BENCHMARK(BM_LayoutWrappedParagraph);

void BM_MergeMixedLine(benchmark::State& state) {
  gui::HeadlessRunner h;
  const BidiLayout l = layout_bidi_text(h.ctx(), kMixed, true, gui::TextFormat{gui::FontId{13.0f}});
  for (auto _ : state) benchmark::DoNotOptimize(merge_bidi_layout(l, h.ctx()));
}
BENCHMARK(BM_MergeMixedLine);

// A headless frame of 100 labels and buttons in both directions.
void BM_FrameOf100Widgets(benchmark::State& state) {
  gui::HeadlessRunner h({.screen_size = {1600.0f, 1200.0f}});
  auto body = [](gui::Context& ctx) {
    gui::central_panel(ctx, [&](gui::Ui& ui) {
      for (int i = 0; i < 25; ++i) {
        bidi_label(ui, kEnglish, false, {gui::FontId{13.0f}, TextRole::Normal, TextAlign::Left});
        bidi_label(ui, kArabic, true, {gui::FontId{13.0f}, TextRole::Weak, TextAlign::Right});
        bidi_button(ui, kEnglish, false, BidiButtonKind::Plain);
        bidi_button(ui, kMixed, true, BidiButtonKind::Unselected);
      }
    });
  };
  h.run_frame(body);
  for (auto _ : state) benchmark::DoNotOptimize(h.run_frame(body).vertex_count);
}
BENCHMARK(BM_FrameOf100Widgets);

}  // namespace
}  // namespace tolvane

BENCHMARK_MAIN();
