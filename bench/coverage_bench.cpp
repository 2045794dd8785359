// Coverage of the largest Unicode faces of the corpus: a Noto CJK face's character map, walked
// alone and turned into its coverage bitset and rows.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <vector>

#include "fontindex/cmap.h"
#include "fontindex/coverage.h"
#include "fonts/scripts.h"

namespace {

using namespace tolvane;

constexpr const char* kCjkFont = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc";

struct CjkFace {
  std::vector<std::uint8_t> bytes;
  ByteView cmap;
  std::uint16_t num_glyphs = 0;
  std::optional<CharacterMap> map;
};

// Face 0 of the collection, found through its table directory.
const CjkFace& cjk_face() {
  // The face is built on the first call and never deleted, so the reference stays valid until the
  // process exits and no static destructor runs. On a missing or short file, every read falls back
  // to 0: face0 becomes 0, no table records are read, maxp stays empty and num_glyphs stays 0, and
  // ready() then decides whether the benchmarks run.
  static const CjkFace& face = *[] {
    auto* f = new CjkFace;
    std::ifstream in(kCjkFont, std::ios::binary);
    f->bytes.assign(std::istreambuf_iterator<char>(in), {});
    const ByteView file(f->bytes.data(), f->bytes.size());
    // In a TrueType collection header, the offset of the first face's table directory sits at byte
    // 12.
    const std::uint64_t face0 = read_u32_at(file, 12).value_or(0);
    // A table directory holds its table count at offset 4, and its 16-byte records start at offset
    // 12.
    const std::uint16_t tables = read_u16_at(file, face0 + 4).value_or(0);
    ByteView maxp;
    for (std::uint32_t i = 0; i < tables; ++i) {
      // Each record is the tag, a checksum, the offset and the length; for example, record i = 2
      // starts at face0 + 44, and its offset and length are at +8 and +12.
      const std::uint64_t r = face0 + 12 + 16 * i;
      const auto tag = read_u32_at(file, r).value_or(0);
      const auto bytes = slice_range(file, read_u32_at(file, r + 8).value_or(0),
                                     read_u32_at(file, r + 12).value_or(0));
      // A record whose offset and length fall outside the file is skipped, so its table stays
      // empty.
      if (!bytes) continue;
      if (tag == 0x636D6170) f->cmap = *bytes;
      if (tag == 0x6D617870) maxp = *bytes;
    }
    // numGlyphs is the u16 at offset 4 of maxp.
    f->num_glyphs = read_u16_at(maxp, 4).value_or(0);
    f->map = select_face_cmap(f->cmap);
    return f;
  }();
  return face;
}

// Each benchmark that needs the CJK face calls this first and returns before its loop when no
// character map was selected.
bool ready(benchmark::State& state) {
  if (cjk_face().map) return true;
  state.SkipWithError("Noto Sans CJK is not installed (fonts-noto-cjk)");
  return false;
}

void BM_WalkCjkCmap(benchmark::State& state) {
  if (!ready(state)) return;
  const CharacterMap& map = *cjk_face().map;
  std::uint64_t pairs = 0;
  for (auto _ : state) {
    CmapWalk walk(map);
    std::uint64_t n = 0;
    while (const auto m = walk.next()) n += m->glyph_id != 0;
    benchmark::DoNotOptimize(n);
    pairs = n;
  }
  state.counters["pairs"] = static_cast<double>(pairs);
}
BENCHMARK(BM_WalkCjkCmap)->Unit(benchmark::kMillisecond);

// The bitset as the builder gets it: the (3, 10) format 12 subtable read directly.
void BM_CjkCoverageBitsetDirect(benchmark::State& state) {
  if (!ready(state)) return;
  const CjkFace& face = cjk_face();
  Limits limits;
  for (auto _ : state) {
    // A fresh budget for each iteration keeps the work charged in earlier iterations from adding
    // up toward the limits.
    Budget budget = start_budget(limits).value();
    auto bitset = cmap_coverage_bitset(face.cmap, *face.map, face.num_glyphs, budget);
    benchmark::DoNotOptimize(bitset);
  }
}
BENCHMARK(BM_CjkCoverageBitsetDirect)->Unit(benchmark::kMillisecond);

// The same through the character map's walk, one work item per pair.
void BM_CjkCoverageBitsetGeneral(benchmark::State& state) {
  if (!ready(state)) return;
  const CjkFace& face = cjk_face();
  Limits limits;
  for (auto _ : state) {
    Budget budget = start_budget(limits).value();
    // An empty cmap view stands in for face.cmap here, so the builder cannot read the subtable
    // itself.
    auto bitset = cmap_coverage_bitset({}, *face.map, face.num_glyphs, budget);
    benchmark::DoNotOptimize(bitset);
  }
}
BENCHMARK(BM_CjkCoverageBitsetGeneral)->Unit(benchmark::kMillisecond);

void BM_CjkScriptAndLanguageRows(benchmark::State& state) {
  if (!ready(state)) return;
  const CjkFace& face = cjk_face();
  Limits limits;
  Budget setup = start_budget(limits).value();
  // The bitset is built once, outside the timed loop, with its own budget; .value() is used here,
  // so the loop only times the two row passes.
  const auto bitset = cmap_coverage_bitset(face.cmap, *face.map, face.num_glyphs, setup).value();
  for (auto _ : state) {
    Budget budget = start_budget(limits).value();
    // Both row passes charge the same per-iteration budget.
    auto scripts = script_coverage(bitset, budget);
    auto languages = language_coverage(bitset, budget);
    benchmark::DoNotOptimize(scripts);
    benchmark::DoNotOptimize(languages);
  }
}
BENCHMARK(BM_CjkScriptAndLanguageRows)->Unit(benchmark::kMicrosecond);

void BM_BuildCoverageTables(benchmark::State& state) {
  for (auto _ : state) {
    auto tables = build_coverage_tables();
    benchmark::DoNotOptimize(tables);
  }
}
BENCHMARK(BM_BuildCoverageTables)->Unit(benchmark::kMillisecond);

void BM_DominantScriptOfALabel(benchmark::State& state) {
  // The label mixes Arabic, Latin and Han text, so the result depends on how those scripts are
  // weighed.
  const std::string_view text = "معاينة الخط Font preview 字体预览";
  for (auto _ : state) benchmark::DoNotOptimize(dominant_script(text));
}
BENCHMARK(BM_DominantScriptOfALabel);

}  // namespace

BENCHMARK_MAIN();
