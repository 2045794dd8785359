// The preview road: from a request to the loader thread to its reply for a 500 KB face, one
// load on the calling thread, a glyph page of 64 cells, the raster preview of a face, and the
// check of a catalogue sample.
#include <benchmark/benchmark.h>

#include <condition_variable>
#include <mutex>
#include <vector>

#include "fontindex/font_file.h"
#include "glyphs/glyph_pages.h"
#include "langs/catalogue.h"
#include "previews/preview_loader.h"
#include "specimen/preview_checks.h"
#include "test_support/corpus.h"

namespace {

using namespace tolvane;

// One corpus font held in memory: its path, the whole file, and the first face parsed from it;
// view() borrows bytes, so a ByteView is only valid while this object lives.
struct Installed {
  std::filesystem::path path;
  std::vector<std::uint8_t> bytes;
  FaceRecord record;
  ByteView view() const { return ByteView(bytes.data(), bytes.size()); }
};

// Finds the named font in the test corpus, reads it whole and parses it with default Limits; on a
// missing font or a failed parse it marks the benchmark skipped and returns nullptr, so every
// caller returns at once.
const Installed* installed(const char* name, benchmark::State& state) {
  const auto path = testing::find_corpus_font(name);
  if (!path) {
    state.SkipWithError("font not installed");
    return nullptr;
  }
  auto* font = new Installed{*path, testing::read_whole_file(*path), {}};
  const auto records = parse_font_bytes(font->view(), *path, Limits{});
  if (!records) {
    state.SkipWithError("font not read");
    return nullptr;
  }
  // Only the first face is used, so other faces of a collection file are not timed.
  font->record = records->front();
  return font;
}

// Noto Sans Regular: 512,672 bytes, Latin, so the font path.
void BM_RequestToReply500KB(benchmark::State& state) {
  const Installed* font = installed("NotoSans-Regular.ttf", state);
  if (!font) return;
  std::mutex mutex;
  std::condition_variable repainted;
  int repaints = 0;
  // The repaint callback bumps a counter under the mutex and wakes the waiter; that counter is how
  // the timed loop learns a reply is ready.
  PreviewLoader loader = PreviewLoader::start(RepaintHandle([&] {
    std::lock_guard lock(mutex);
    ++repaints;
    repainted.notify_all();
  }));
  // Repaints already consumed; waiting for repaints > seen, not on a flag, means a repaint that
  // lands before wait() starts is still noticed.
  int seen = 0;
  for (auto _ : state) {
    loader.request({font->path, font->record.id, false});
    std::unique_lock lock(mutex);
    repainted.wait(lock, [&] { return repaints > seen; });
    seen = repaints;
    // The lock is dropped before take_reply so the repaint callback is not held up behind it.
    lock.unlock();
    auto reply = loader.take_reply();
    if (!reply || !std::holds_alternative<PreviewFont>(reply->load))
      state.SkipWithError("no font reply");
    benchmark::DoNotOptimize(reply);
  }
  // Throughput counts the whole file per request-to-reply round: 512,672 bytes in 2 ms reads as
  // about 256 MB/s.
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(font->bytes.size()));
}
BENCHMARK(BM_RequestToReply500KB)->Unit(benchmark::kMillisecond)->UseRealTime();

// Times a load on the calling thread; the raster flag comes from each capture, false for Amiri and
// true for DejaVu.
void BM_LoadPreviewFace(benchmark::State& state, const char* name, bool raster) {
  const Installed* font = installed(name, state);
  if (!font) return;
  for (auto _ : state) {
    PreviewLoad load = load_preview_face(font->path, font->record.id, raster);
    if (std::holds_alternative<PreviewError>(load)) state.SkipWithError("load failed");
    benchmark::DoNotOptimize(load);
  }
}
BENCHMARK_CAPTURE(BM_LoadPreviewFace, amiri_font, "Amiri-Regular.ttf", false)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LoadPreviewFace, dejavu_raster, "DejaVuSans.ttf", true)
    ->Unit(benchmark::kMillisecond);

void BM_GlyphPage64(benchmark::State& state, const char* name, char32_t from) {
  const Installed* font = installed(name, state);
  if (!font) return;
  // Enumeration runs once, outside the timed loop.
  const auto glyphs = enumerate_drawable_glyphs(font->view(), 0, font->record.glyph_count);
  std::vector<DrawableGlyph> cells;
  // Keeps the first 64 glyphs, in enumeration order, whose code point is at least from; with
  // 0x0041 every glyph below it is passed over.
  for (const DrawableGlyph& g : *glyphs)
    if (g.codepoint >= from && cells.size() < 64) cells.push_back(g);
  for (auto _ : state) {
    auto page = rasterize_glyph_page(font->view(), 0, cells, 8, 8);
    if (!page) state.SkipWithError("page refused");
    benchmark::DoNotOptimize(page);
  }
  state.SetItemsProcessed(state.iterations() * 64);
}
BENCHMARK_CAPTURE(BM_GlyphPage64, naskh_arabic, "NotoNaskhArabic-Regular.ttf", 0x0621)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_GlyphPage64, dejavu_latin, "DejaVuSans.ttf", 0x0041)
    ->Unit(benchmark::kMillisecond);

void BM_EnumerateDrawableGlyphs(benchmark::State& state) {
  const Installed* font = installed("DejaVuSans.ttf", state);
  if (!font) return;
  std::size_t count = 0;
  for (auto _ : state) {
    auto glyphs = enumerate_drawable_glyphs(font->view(), 0, font->record.glyph_count);
    count = glyphs ? glyphs->size() : 0;
    benchmark::DoNotOptimize(glyphs);
  }
  // Reports the glyph count of the last iteration, or 0 if that enumeration failed.
  state.counters["glyphs"] = static_cast<double>(count);
}
BENCHMARK(BM_EnumerateDrawableGlyphs)->Unit(benchmark::kMillisecond);

void BM_CheckArabicSample(benchmark::State& state) {
  const Installed* font = installed("Amiri-Regular.ttf", state);
  if (!font) return;
  // The sample is looked up once from the catalogue entry keyed "ar", and every timed check of it
  // must pass.
  const std::string_view sample = find_catalogue_language("ar")->sample;
  for (auto _ : state) {
    auto check = check_preview_run(font->view(), 0, sample);
    if (!check.passes()) state.SkipWithError("check failed");
    benchmark::DoNotOptimize(check);
  }
}
BENCHMARK(BM_CheckArabicSample)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
