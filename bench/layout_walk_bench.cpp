// The layout walk on hostile tables and on the largest real GSUB/GPOS tables of the corpus.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "fontindex/layout_walk.h"
#include "test_support/corpus.h"
#include "test_support/layout_builder.h"
#include "test_support/sfnt_tables.h"

namespace {

using tolvane::Budget;
using tolvane::LayoutTable;
using tolvane::Limits;

// A new budget for each iteration keeps earlier walks' work from counting. The work_items counter
// reports the last iteration's count. A result whose success differs from expect_ok skips the
// benchmark.
void walk_once(benchmark::State& state, const std::vector<std::uint8_t>& table, LayoutTable kind,
               bool expect_ok) {
  const Limits limits;
  std::uint64_t work = 0;
  for (auto _ : state) {
    Budget budget = tolvane::start_budget(limits).value();
    auto result = tolvane::walk_layout_table(table, kind, budget);
    if (result.has_value() != expect_ok) state.SkipWithError("unexpected result");
    benchmark::DoNotOptimize(result);
    work = budget.work_items;
  }
  state.counters["work_items"] = static_cast<double>(work);
  state.counters["table_bytes"] = static_cast<double>(table.size());
}

void BM_HostileLookupsEndInWork(benchmark::State& state) {
  // The table is built on the first run only and kept across repetitions. This walk is expected to
  // fail.
  static const auto table = tolvane::testing::hostile_lookup_table();
  walk_once(state, table, LayoutTable::Gsub, false);
}
BENCHMARK(BM_HostileLookupsEndInWork)->Unit(benchmark::kMillisecond);

void BM_OverlappingFeatureTables(benchmark::State& state) {
  static const auto table = tolvane::testing::overlapping_features_table();
  walk_once(state, table, LayoutTable::Gpos, true);
}
BENCHMARK(BM_OverlappingFeatureTables)->Unit(benchmark::kMillisecond);

// If the font is not found, no benchmark is registered for it.
void register_font(const std::string& file, std::uint32_t face) {
  const auto path = tolvane::testing::find_corpus_font(file);
  if (!path) {
    std::fprintf(stderr, "%s is not installed; skipped\n", file.c_str());
    return;
  }
  const auto bytes =
      std::make_shared<std::vector<std::uint8_t>>(tolvane::testing::read_whole_file(*path));
  for (const LayoutTable kind : {LayoutTable::Gsub, LayoutTable::Gpos}) {
    const char* tag = kind == LayoutTable::Gsub ? "GSUB" : "GPOS";
    const auto table = tolvane::testing::find_sfnt_table(*bytes, face, tag);
    if (!table) continue;
    // Only the table is copied into shared storage that the lambda owns, so it outlives this call.
    // The whole file's bytes are freed when the function returns.
    auto copy = std::make_shared<std::vector<std::uint8_t>>(table->begin(), table->end());
    // Names come out like BM_Walk/Amiri-Regular.ttf/GSUB. A face without a given table gets no
    // benchmark for that table.
    benchmark::RegisterBenchmark(("BM_Walk/" + file + "/" + tag).c_str(), [copy, kind](
                                                                              benchmark::State& s) {
      walk_once(s, *copy, kind, true);
    })->Unit(benchmark::kMicrosecond);
  }
}

}  // namespace

int main(int argc, char** argv) {
  // Registration happens before Initialize, so --benchmark_filter also applies to these names. For
  // the .ttc collection, only face 0 is walked.
  for (const char* file : {"Amiri-Regular.ttf", "NotoNastaliqUrdu-Regular.ttf",
                           "NotoSansCJK-Regular.ttc", "NotoSans-Regular.ttf"})
    register_font(file, 0);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
