// Loading and checking a font cache at the node bound (about 2,000,000 JSON nodes of real-shaped
// face records), or the cache of the data directory in TOLVANE_BENCH_CACHE_DIR. Target: under
// 0.2 s, and peak memory under 4 times the file size. The memory figure comes from a fresh child
// process that only loads.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

#include "test_support/face_records.h"
#include "worker/font_cache.h"

namespace {

using namespace tolvane;

const std::filesystem::path& cache_dir() {
  static const std::filesystem::path& dir = *[] {
    // A real data directory to load instead, e.g. one that bench/large_library left behind.
    if (const char* given = std::getenv("TOLVANE_BENCH_CACHE_DIR"))
      return new std::filesystem::path(given);
    char name[] = "/tmp/tolvane-cache-bench-XXXXXX";
    auto* p = new std::filesystem::path(mkdtemp(name));
    std::mt19937 rng(5);
    Cache cache;
    cache.dirty = true;
    for (int i = 0; i < 5000; ++i) {
      const std::string path = "/usr/share/fonts/truetype/f" + std::to_string(100000 + i) + ".ttf";
      CachedFile e;
      e.stamp = {1000, 1'700'000'000, 0};
      FaceRecord f = testing::realistic_face_record(rng, static_cast<std::size_t>(i));
      f.path = path;
      f.file_size = 1000;
      f.id.index = 0;
      e.faces.push_back(std::move(f));
      e.partial_missing = collect_partial_missing(e.faces);
      e.encoded_size = measure_cached_file(e);
      cache.files.emplace(path, std::move(e));
    }
    if (auto err = save_font_cache(*p, cache)) std::fprintf(stderr, "save: %s\n", err->c_str());
    return p;
  }();
  return dir;
}

void BM_LoadFontCacheAtNodeBound(benchmark::State& state) {
  const auto& dir = cache_dir();
  const auto bytes = std::filesystem::file_size(dir / "font-index.json");
  std::size_t files = 0;
  for (auto _ : state) {
    LoadedCache loaded = load_font_cache(dir);
    if (loaded.warning) state.SkipWithError(loaded.warning->c_str());
    files = loaded.cache.files.size();
    benchmark::DoNotOptimize(loaded);
  }
  state.counters["file_MB"] = static_cast<double>(bytes) / 1e6;
  state.counters["entries"] = static_cast<double>(files);

  const pid_t child = fork();
  if (child == 0) {
    rusage before{};
    getrusage(RUSAGE_SELF, &before);
    LoadedCache loaded = load_font_cache(dir);
    rusage after{};
    getrusage(RUSAGE_SELF, &after);
    std::printf("peak RSS growth while loading: %.2f MB = %.2f x the file (%zu entries)\n",
                static_cast<double>(after.ru_maxrss - before.ru_maxrss) / 1024.0,
                static_cast<double>(after.ru_maxrss - before.ru_maxrss) * 1024.0 /
                    static_cast<double>(bytes),
                loaded.cache.files.size());
    std::fflush(stdout);
    _exit(0);
  }
  int status = 0;
  waitpid(child, &status, 0);
}
BENCHMARK(BM_LoadFontCacheAtNodeBound)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
