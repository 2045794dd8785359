// The font audit of every font installed under /usr/share/fonts, in one process, as
// "--audit-fonts /usr/share/fonts" runs it: its time, the process's peak memory and what it
// counted.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <filesystem>

#include "audit/font_audit.h"

namespace {

using namespace tolvane;

void BM_AuditInstalledFonts(benchmark::State& state) {
  const std::filesystem::path root = "/usr/share/fonts";
  if (!std::filesystem::is_directory(root)) {
    state.SkipWithError("no installed fonts");
    return;
  }
  AuditReport report;
  for (auto _ : state) {
    auto result = run_font_audit(root);
    if (!result) {
      state.SkipWithError(result.error().c_str());
      return;
    }
    report = std::move(*result);
    benchmark::DoNotOptimize(report);
  }
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  state.counters["peak_rss_MiB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
  state.counters["files"] = static_cast<double>(report.files);
  state.counters["faces"] = static_cast<double>(report.faces);
  state.counters["unicode_faces"] = static_cast<double>(report.unicode_faces);
  state.counters["laid_out_lines"] = static_cast<double>(report.laid_out_lines);
  state.counters["glyph_pages"] = static_cast<double>(report.glyph_pages);
  state.counters["issues"] = static_cast<double>(report.issues.size());
}
BENCHMARK(BM_AuditInstalledFonts)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
