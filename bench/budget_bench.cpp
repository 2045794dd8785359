// Charging a work item must cost an increment and a comparison.
#include <benchmark/benchmark.h>

#include "fontindex/limits.h"

namespace {

void BM_ChargeWork10M(benchmark::State& state) {
  tolvane::Limits limits;
  limits.max_work_items = 20'000'000;
  for (auto _ : state) {
    auto budget = tolvane::start_budget(limits).value();
    for (int i = 0; i < 10'000'000; ++i) {
      auto r = tolvane::charge_work(budget);
      if (!r) [[unlikely]]
        state.SkipWithError("charge failed");
    }
    benchmark::DoNotOptimize(budget.work_items);
  }
}
BENCHMARK(BM_ChargeWork10M)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
