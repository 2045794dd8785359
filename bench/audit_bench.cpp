// The font audit of every font installed under /usr/share/fonts, as "--audit-fonts
// /usr/share/fonts" runs it: its time, the peak memory of this process and of its workers, and
// what it counted; once in one process (argument 1) and once with one worker per core
// (argument 0), back to back, so that both see the same load on the machine. Target: the
// second at least 4 times faster on 8 cores, with the same report.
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
  AuditOptions options;
  options.workers = static_cast<std::size_t>(state.range(0));
  for (auto _ : state) {
    auto result = run_font_audit(root, options);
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
  ::getrusage(RUSAGE_CHILDREN, &usage);
  state.counters["worker_peak_rss_MiB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
  state.counters["worker_cpu_ms"] =
      static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
      static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
  state.counters["worker_faults"] = static_cast<double>(usage.ru_minflt + usage.ru_majflt);
  state.counters["files"] = static_cast<double>(report.files);
  state.counters["faces"] = static_cast<double>(report.faces);
  state.counters["unicode_faces"] = static_cast<double>(report.unicode_faces);
  state.counters["laid_out_lines"] = static_cast<double>(report.laid_out_lines);
  state.counters["glyph_pages"] = static_cast<double>(report.glyph_pages);
  state.counters["issues"] = static_cast<double>(report.issues.size());
}
BENCHMARK(BM_AuditInstalledFonts)
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
