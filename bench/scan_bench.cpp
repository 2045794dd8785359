// A scan of the installed fonts from spawn to the final face library, cold (fresh cache) and
// warm (unchanged library). Compare the warm figure with `fc-list` and the cold one with
// tolvane_parse_fonts_bench.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <variant>

#include "worker/scan.h"

namespace {

using namespace tolvane;

struct Timed {
  double seconds = 0;
  std::size_t faces = 0;
};

Timed scan_once(const std::filesystem::path& home, const std::filesystem::path& data) {
  ScanOptions options;
  options.env = Environment::with({{"HOME", home.string()}});
  const auto start = std::chrono::steady_clock::now();
  auto rx = spawn_scan_worker(RepaintHandle{}, data, options);
  Timed t;
  while (auto m = rx.recv())
    if (auto* library = std::get_if<FaceLibrary>(&*m)) t.faces = library->faces.size();
  t.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return t;
}

}  // namespace

int main() {
  char name[] = "/tmp/tolvane-scan-bench-XXXXXX";
  const std::filesystem::path root = mkdtemp(name);
  const auto home = root / "home";
  std::filesystem::create_directories(home);
  double best_cold = 1e9, best_warm = 1e9;
  std::size_t faces = 0;
  for (int round = 0; round < 3; ++round) {
    const auto data = root / ("data-" + std::to_string(round));
    const Timed cold = scan_once(home, data);
    best_cold = std::min(best_cold, cold.seconds);
    for (int i = 0; i < 3; ++i) best_warm = std::min(best_warm, scan_once(home, data).seconds);
    faces = cold.faces;
  }
  std::printf("scan of /usr/share/fonts: %zu faces; cold %.3f s, warm %.3f s (best of 3)\n", faces,
              best_cold, best_warm);
  std::filesystem::remove_all(root);
  return 0;
}
