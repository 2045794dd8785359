// Writing and reading back 20,000 face records shaped like those of an installed font library
// (about 30 MiB of JSON). Target: parse and read at least 150 MB/s; peak memory while reading
// below 3 times the text size. The memory figures come from a fresh child process that only
// reads, so nothing of the writing side counts.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "fontindex/face_json.h"
#include "test_support/face_records.h"

namespace {

using namespace tolvane;

constexpr std::size_t kFaces = 20'000;

// The records are built once, lazily, and never freed. The fixed seed makes every run write the
// same text.
const std::vector<FaceRecord>& records() {
  static const auto& all = *[] {
    auto* v = new std::vector<FaceRecord>;
    std::mt19937 rng(20240601);
    for (std::size_t i = 0; i < kFaces; ++i) v->push_back(testing::realistic_face_record(rng, i));
    return v;
  }();
  return all;
}

// With `reserve` set to the final size, the output never grows while writing, so the timed write
// leaves reallocation out. A record that fails to write aborts the whole run.
std::string write_all(const std::vector<FaceRecord>& faces, std::size_t reserve = 0) {
  std::string out;
  out.reserve(reserve);
  json::Writer w(out);
  w.begin_array();
  for (const FaceRecord& face : faces) {
    if (!write_face_record(w, face)) std::abort();
  }
  w.end_array();
  return out;
}

// The reference JSON is built once from records() and kept for the process's life, and every
// benchmark uses it for its byte count.
const std::string& text() {
  static const std::string& t = *new std::string(write_all(records()));
  return t;
}

// The text is taken by value so that json::parse can own it; callers move their copy in. When
// asked, tree_bytes estimates the parsed tree as node_count × sizeof(Node). The document, and with
// it the text, is freed on return, so a caller sees only the records.
std::vector<FaceRecord> read_all(std::string text, std::size_t* tree_bytes = nullptr) {
  auto doc = json::parse(std::move(text));
  if (!doc) std::abort();
  if (tree_bytes) *tree_bytes = doc->root().document()->node_count * sizeof(json::detail::Node);
  std::vector<FaceRecord> out;
  out.reserve(doc->root().size());
  for (json::Value v : doc->root().elements()) {
    auto r = read_face_record(v);
    if (!r) std::abort();
    out.push_back(std::move(*r));
  }
  return out;
}

void BM_WriteFaceRecords(benchmark::State& state) {
  const auto& faces = records();
  const std::size_t size = text().size();
  for (auto _ : state) {
    std::string out = write_all(faces, size);
    benchmark::DoNotOptimize(out.data());
  }
  // Throughput is counted against the reference text's size.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
}
BENCHMARK(BM_WriteFaceRecords)->Unit(benchmark::kMillisecond)->MinWarmUpTime(1);

void BM_ParseOnly(benchmark::State& state) {
  const std::string& t = text();
  for (auto _ : state) {
    // The copy happens outside the timed region because parse consumes its string.
    state.PauseTiming();
    std::string copy = t;
    state.ResumeTiming();
    auto doc = json::parse(std::move(copy));
    benchmark::DoNotOptimize(doc);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * t.size()));
}
BENCHMARK(BM_ParseOnly)->Unit(benchmark::kMillisecond)->MinWarmUpTime(1);

void BM_ParseAndReadFaceRecords(benchmark::State& state) {
  const std::string& t = text();
  for (auto _ : state) {
    state.PauseTiming();
    std::string copy = t;
    state.ResumeTiming();
    auto faces = read_all(std::move(copy));
    benchmark::DoNotOptimize(faces.data());
    // Freeing the records is left untimed. The parsed tree, however, is freed inside read_all, so
    // that cost stays timed.
    state.PauseTiming();
    faces = {};
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * t.size()));
}
BENCHMARK(BM_ParseAndReadFaceRecords)->Unit(benchmark::kMillisecond)->MinWarmUpTime(2)->MinTime(3);

// The second field of statm is resident pages; multiplying by the page size in KiB (4 for
// 4096-byte pages) gives KiB.
long resident_kib() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0, resident = 0;
  statm >> pages >> resident;
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// On Linux, ru_maxrss is the process's lifetime peak in KiB.
long peak_kib() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// Child mode: read the file, then parse and read once, in a process that did nothing else.
int measure_reading(const char* path) {
  const long base = resident_kib();
  std::ifstream in(path, std::ios::binary);
  std::ostringstream buffer;
  buffer << in.rdbuf();
  std::string t = std::move(buffer).str();
  const double mb = static_cast<double>(t.size()) / 1e6;
  const long with_text = resident_kib();
  const auto start = std::chrono::steady_clock::now();
  std::size_t tree_bytes = 0;
  std::vector<FaceRecord> faces = read_all(std::move(t), &tree_bytes);
  const double ms =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  // Differences against `base` split the peak. For 30 MB of text (text_kib ≈ 29,297), a peak
  // 92,160 KiB above base prints 90.0 MiB and 3.15 × text.
  const long records_only = resident_kib();  // text and parsed tree are freed by now
  const long peak = peak_kib();
  const double text_kib = mb * 1e6 / 1024;
  std::printf("text: %.1f MB, %zu faces\n", mb, faces.size());
  std::printf("first parse and read in a fresh process: %.0f ms, %.0f MB/s\n", ms, mb / ms * 1e3);
  std::printf("peak RSS while reading: %.1f MiB above the process start = %.2f x text\n",
              static_cast<double>(peak - base) / 1024, static_cast<double>(peak - base) / text_kib);
  std::printf("  of which the read records: %.1f MiB = %.2f x text\n",
              static_cast<double>(records_only - base) / 1024,
              static_cast<double>(records_only - base) / text_kib);
  std::printf("  text, parsed tree and reading: %.1f MiB = %.2f x text (text alone %.2f x)\n",
              static_cast<double>(peak - records_only) / 1024,
              static_cast<double>(peak - records_only) / text_kib,
              static_cast<double>(with_text - base) / text_kib);
  // This ratio uses bytes (mb × 1e6), while the lines above use KiB.
  std::printf("  parsed tree: %.1f MiB = %.2f x text\n", static_cast<double>(tree_bytes) / 1048576,
              static_cast<double>(tree_bytes) / (mb * 1e6));
  return 0;
}

void report_reading_memory(const char* self) {
  char path[] = "/tmp/tolvane-json-bench-XXXXXX";
  const int fd = mkstemp(path);
  if (fd < 0) return;
  const std::string& t = text();
  if (write(fd, t.data(), t.size()) != static_cast<ssize_t>(t.size())) std::abort();
  close(fd);
  // Flushing before fork keeps the parent's pending output ahead of the child's report.
  std::fflush(stdout);
  const pid_t pid = fork();
  if (pid == 0) {
    // Re-running this binary gives the child a fresh heap, so the records and text the parent
    // built do not count toward the child's peak. If exec fails, _exit(127) leaves without running
    // the forked copy's exit handlers.
    execl("/proc/self/exe", self, "--measure-reading", path, static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  // The temp file is removed only after the child has read it.
  unlink(path);
}

}  // namespace

int main(int argc, char** argv) {
  // Child mode is checked first, so a measuring child never runs the benchmarks.
  if (argc == 3 && std::string_view(argv[1]) == "--measure-reading")
    return measure_reading(argv[2]);
  // The report runs before benchmark flags are parsed, so it appears even when a filter selects no
  // JSON benchmark.
  report_reading_memory(argv[0]);
  // Keep freed memory in the process, so that repeated iterations measure the parser and the
  // readers rather than the kernel handing out fresh pages (the child above shows a cold run).
  mallopt(M_MMAP_THRESHOLD, 1 << 30);
  // At 1 << 30 bytes (1 GiB), both thresholds sit far above the roughly 30 MiB text.
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
