// The warm start as the window sees it: a fresh process spawns the scan over the installed fonts
// with an unchanged cache, and takes the cached and the final face library. Each run is a new
// process (this program started again with --warm-run), so the heap, the page tables and the
// process-wide tables start cold as they do for the window. `fc-list` over the same fonts runs
// beside it, also one process per run.
//
// Targets: the cached library within 30 ms of the spawn, the final one within 50 ms, at most 3
// times what fc-list takes. Reported per run: the milliseconds from the spawn to each library,
// the page faults and CPU time of the whole process and of the scan alone, the faces.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <variant>
#include <vector>

#include "worker/scan.h"

namespace {

using namespace tolvane;
using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double cpu_ms(const rusage& u) {
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
}

long faults(const rusage& u) {
  return u.ru_minflt + u.ru_majflt;
}

// One scan in this process, as the window starts it. Prints one line for the parent:
// cached_ms final_ms scan_faults scan_cpu_ms faces written
int warm_run(const char* home, const char* data) {
  ScanOptions options;
  options.env = Environment::with({{"HOME", home}});
  rusage before{};
  getrusage(RUSAGE_SELF, &before);
  const auto start = Clock::now();
  auto rx = spawn_scan_worker(RepaintHandle{}, std::filesystem::path(data), options);
  double cached_ms = -1, final_ms = -1;
  std::size_t faces = 0;
  bool first = true;
  while (auto m = rx.recv()) {
    if (auto* library = std::get_if<FaceLibrary>(&*m)) {
      final_ms = ms_since(start);
      if (first) cached_ms = final_ms;
      first = false;
      faces = library->faces.size();
    }
  }
  rusage after{};
  getrusage(RUSAGE_SELF, &after);
  std::printf("%.3f %.3f %ld %.3f %zu\n", cached_ms, final_ms, faults(after) - faults(before),
              cpu_ms(after) - cpu_ms(before), faces);
  std::fflush(stdout);
  return 0;
}

struct Child {
  double wall_ms = 0;
  rusage usage{};
  std::string out;
  bool ok = false;
};

// Runs a program in a fresh process with the given HOME; its standard output is kept.
Child run_child(const std::vector<std::string>& argv, const std::string& home) {
  Child c;
  int fds[2];
  if (pipe(fds) != 0) return c;
  const auto start = Clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(fds[1], 1);
    close(fds[0]);
    close(fds[1]);
    const int null = open("/dev/null", O_WRONLY);
    if (null >= 0) dup2(null, 2);
    setenv("HOME", home.c_str(), 1);
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
  }
  close(fds[1]);
  char buf[4096];
  ssize_t n;
  while ((n = read(fds[0], buf, sizeof buf)) > 0) c.out.append(buf, static_cast<std::size_t>(n));
  close(fds[0]);
  int status = 0;
  wait4(pid, &status, 0, &c.usage);
  c.wall_ms = ms_since(start);
  c.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return c;
}

// The averages of the last runs, for the summary line.
struct Summary {
  double cached = 0, final = 0, faults = 0, scan_faults = 0, cpu = 0, scan_cpu = 0, fc_list = 0,
         fc_list_faults = 0, fc_list_cpu = 0;
};
Summary& summary() {
  static Summary s;
  return s;
}

struct Setup {
  std::filesystem::path root, home, data;
  std::string self;
};

const Setup& setup() {
  static const Setup& s = *[] {
    auto* s = new Setup;
    char name[] = "/tmp/tolvane-warm-bench-XXXXXX";
    s->root = mkdtemp(name);
    s->home = s->root / "home";
    s->data = s->root / "data";
    std::filesystem::create_directories(s->home);
    s->self = std::filesystem::read_symlink("/proc/self/exe").string();
    // The cold scan that writes the cache the warm runs read.
    const Child cold = run_child({s->self, "--warm-run", s->home, s->data}, s->home);
    if (!cold.ok) std::fprintf(stderr, "the cold scan failed\n");
    std::atexit([] { std::filesystem::remove_all(setup().root); });
    return s;
  }();
  return s;
}

void BM_WarmStartFreshProcess(benchmark::State& state) {
  const Setup& s = setup();
  const auto cache = s.data / "font-index.json";
  const auto written = std::filesystem::last_write_time(cache);
  double cached = 0, final = 0, scan_faults = 0, scan_cpu = 0, proc_faults = 0, proc_cpu = 0,
         proc_wall = 0, faces = 0;
  for (auto _ : state) {
    const Child c = run_child({s.self, "--warm-run", s.home, s.data}, s.home);
    double v[4] = {};
    std::size_t f = 0;
    if (!c.ok ||
        std::sscanf(c.out.c_str(), "%lf %lf %lf %lf %zu", &v[0], &v[1], &v[2], &v[3], &f) != 5) {
      state.SkipWithError("the warm run failed");
      return;
    }
    state.SetIterationTime(v[1] / 1e3);
    cached += v[0];
    final += v[1];
    scan_faults += v[2];
    scan_cpu += v[3];
    faces = static_cast<double>(f);
    proc_faults += static_cast<double>(faults(c.usage));
    proc_cpu += cpu_ms(c.usage);
    proc_wall += c.wall_ms;
  }
  if (std::filesystem::last_write_time(cache) != written)
    state.SkipWithError("a warm run wrote the cache again");
  const auto avg = [&](double total) {
    return benchmark::Counter(total / static_cast<double>(state.iterations()));
  };
  const double n = static_cast<double>(state.iterations());
  summary().cached = cached / n;
  summary().final = final / n;
  summary().faults = proc_faults / n;
  summary().scan_faults = scan_faults / n;
  summary().cpu = proc_cpu / n;
  summary().scan_cpu = scan_cpu / n;
  state.counters["cached_ms"] = avg(cached);
  state.counters["final_ms"] = avg(final);
  state.counters["scan_faults"] = avg(scan_faults);
  state.counters["scan_cpu_ms"] = avg(scan_cpu);
  state.counters["proc_faults"] = avg(proc_faults);
  state.counters["proc_cpu_ms"] = avg(proc_cpu);
  state.counters["proc_wall_ms"] = avg(proc_wall);
  state.counters["faces"] = faces;
}
BENCHMARK(BM_WarmStartFreshProcess)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_FcListSameFonts(benchmark::State& state) {
  const Setup& s = setup();
  double wall = 0, proc_faults = 0, proc_cpu = 0;
  for (auto _ : state) {
    const Child c = run_child({"fc-list"}, s.home);
    if (!c.ok) {
      state.SkipWithError("fc-list failed");
      return;
    }
    state.SetIterationTime(c.wall_ms / 1e3);
    wall += c.wall_ms;
    proc_faults += static_cast<double>(faults(c.usage));
    proc_cpu += cpu_ms(c.usage);
  }
  const auto avg = [&](double total) {
    return benchmark::Counter(total / static_cast<double>(state.iterations()));
  };
  const double n = static_cast<double>(state.iterations());
  summary().fc_list = wall / n;
  summary().fc_list_faults = proc_faults / n;
  summary().fc_list_cpu = proc_cpu / n;
  state.counters["proc_faults"] = avg(proc_faults);
  state.counters["proc_cpu_ms"] = avg(proc_cpu);
}
BENCHMARK(BM_FcListSameFonts)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "--warm-run") == 0) return warm_run(argv[2], argv[3]);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  const Summary& m = summary();
  if (m.cached > 0 && m.fc_list > 0) {
    std::printf(
        "warm start, average of fresh processes: cached library %.1f ms, final %.1f ms after the "
        "spawn (targets 30 and 50 ms); fc-list %.1f ms for the whole process, so %.1fx and "
        "%.1fx of it (target at most 3x)\n"
        "page faults %.0f (%.0f in the scan), fc-list %.0f; CPU %.1f ms (%.1f in the scan), "
        "fc-list %.1f ms\n",
        m.cached, m.final, m.fc_list, m.cached / m.fc_list, m.final / m.fc_list, m.faults,
        m.scan_faults, m.fc_list_faults, m.cpu, m.scan_cpu, m.fc_list_cpu);
  }
  return 0;
}
