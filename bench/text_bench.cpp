// Interface texts, Unicode names and blocks, and bidirectional segments: the look-ups that run
// many times a frame, and the one-time parse of the embedded name table.
#include <benchmark/benchmark.h>

#include <fstream>
#include <sstream>
#include <string>

#include "dialogs/bidi_segments.h"
#include "dialogs/external_text.h"
#include "ui_text/text_table.h"
#include "unicode_data/unicode_data.h"

namespace tolvane {
namespace {

// Asks for every TextKey in order, passing true for even keys and false for odd ones; summing the
// lengths keeps the calls from being dropped, and items count one per key.
void BM_LocalizedText(benchmark::State& state) {
  std::size_t bytes = 0;
  for (auto _ : state) {
    for (std::size_t key = 0; key < kTextKeyCount; ++key)
      bytes += localized_text(static_cast<TextKey>(key), key % 2 == 0).size();
    benchmark::DoNotOptimize(bytes);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kTextKeyCount));
}
BENCHMARK(BM_LocalizedText);

// Times the name look-up for every block, each with false; items are blocks per iteration.
void BM_ArabicBlockName(benchmark::State& state) {
  const auto blocks = unicode_blocks();
  std::size_t bytes = 0;
  for (auto _ : state) {
    for (const UnicodeBlock& block : blocks) bytes += arabic_block_name(block.name, false).size();
    benchmark::DoNotOptimize(bytes);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(blocks.size()));
}
BENCHMARK(BM_ArabicBlockName);

void BM_CountText(benchmark::State& state) {
  std::uint64_t n = 0;
  // The second argument cycles 1, 2, ..., 999, 0, because n is incremented before the modulo.
  for (auto _ : state)
    benchmark::DoNotOptimize(families_styles_count_text(false, ++n % 1000, true));
}
BENCHMARK(BM_CountText);

// The first use of the name table pays for this parse; read from the source tree here.
void BM_ParseUnicodeNames(benchmark::State& state) {
  // The path is relative to the working directory; a missing file leaves text empty, which the
  // check below turns into a skip.
  std::ifstream file("data/unicode/names.txt", std::ios::binary);
  std::stringstream buffer;
  buffer << file.rdbuf();
  const std::string text = buffer.str();
  if (text.empty()) {
    state.SkipWithError("run from the source tree: data/unicode/names.txt not found");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(parse_unicode_names(text));
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_ParseUnicodeNames)->Unit(benchmark::kMillisecond);

void BM_CharNameAndBlock(benchmark::State& state) {
  // Both tables are touched before timing, so no timed look-up pays for the first-use parse.
  unicode_names();
  unicode_blocks();
  char32_t c = 0;
  for (auto _ : state) {
    // Steps by 7919 modulo 0x30000, so code points come 7919, 15838, 23757, ... and wrap past
    // 196607, spreading the look-ups instead of walking a run.
    c = (c + 7919) % 0x30000;
    benchmark::DoNotOptimize(unicode_char_name(c));
    benchmark::DoNotOptimize(unicode_block_name(c));
  }
}
BENCHMARK(BM_CharNameAndBlock);

void BM_BidiSegmentsAndOrder(benchmark::State& state) {
  // Mixes Arabic runs, a parenthesised Latin phrase, European and Arabic-Indic digits and
  // guillemet quotes; both calls get true.
  const std::string line = "مرحبا بالعالم (Hello, world) 2024 — نص عربي مع أرقام ١٢٣ و«اقتباس»";
  for (auto _ : state) {
    const auto segments = bidi_segments(line, true);
    benchmark::DoNotOptimize(bidi_visual_order(segments, true));
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(line.size()));
}
BENCHMARK(BM_BidiSegmentsAndOrder);

void BM_IsolateExternalText(benchmark::State& state) {
  // The name carries an embedded U+202E and U+202C pair amid Latin and Arabic text.
  const std::string name = "Noto Naskh Arabic UI \u202Eodd\u202C name خط النسخ";
  for (auto _ : state) benchmark::DoNotOptimize(isolate_external_text(name));
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(name.size()));
}
BENCHMARK(BM_IsolateExternalText);

}  // namespace
}  // namespace tolvane

BENCHMARK_MAIN();
