// Parses every font file under a directory (default /usr/share/fonts) on one thread and prints
// the files, faces, bytes and seconds, the slowest file and the refused ones. When fc-scan is
// installed, it then scans the same files, one run after the other, for comparison: three
// rounds, and the best time of each.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/path_order.h"
#include "fontindex/font_file.h"

namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// The per-file slowest time with its path, the face total, and each refused file with its error
// text.
struct Run {
  double seconds = 0;
  std::size_t faces = 0;
  double slowest = 0;
  std::string slowest_file;
  std::vector<std::string> refused;
};

// Parses in the given order on the calling thread with default limits, timing each file and the
// whole pass.
Run parse_all(const std::vector<std::filesystem::path>& files) {
  const tolvane::Limits limits;
  Run run;
  const auto start = Clock::now();
  for (const auto& f : files) {
    const auto t0 = Clock::now();
    const auto r = tolvane::parse_font_file(f, limits);
    const double s = seconds_since(t0);
    // Strictly greater, so on a tie the earlier file stays the slowest.
    if (s > run.slowest) {
      run.slowest = s;
      run.slowest_file = f.string();
    }
    if (r)
      run.faces += r->size();
    else
      run.refused.push_back(f.string() + ": " + tolvane::font_index_error_text(r.error()));
  }
  run.seconds = seconds_since(start);
  return run;
}

// fc-scan over the same files (NUL-separated through xargs); nothing when it is not installed.
std::optional<double> fc_scan_all(const std::vector<std::filesystem::path>& files) {
  // A nonzero shell status means fc-scan was not found.
  if (std::system("command -v fc-scan >/dev/null 2>&1") != 0) return std::nullopt;
  const auto start = Clock::now();
  // The timed span includes starting xargs and each fc-scan process it runs.
  FILE* pipe = popen("xargs -0 fc-scan --format '' >/dev/null 2>&1", "w");
  if (!pipe) return std::nullopt;
  // Writes size + 1 bytes so each path's terminating NUL goes too, the separator xargs -0 expects.
  for (const auto& f : files) std::fwrite(f.c_str(), 1, f.native().size() + 1, pipe);
  // A failing run gives no time for that round.
  if (pclose(pipe) != 0) return std::nullopt;
  return seconds_since(start);
}

}  // namespace

int main(int argc, char** argv) {
  const std::filesystem::path root = argc > 1 ? argv[1] : "/usr/share/fonts";
  std::vector<std::filesystem::path> files;
  std::uint64_t bytes = 0;
  std::error_code ec;
  // An error ends the walk; files found before it are kept.
  for (auto it = std::filesystem::recursive_directory_iterator(root, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    if (!it->is_regular_file(ec)) continue;
    // Lowercased so ".TTF" matches as ".ttf".
    std::string ext = it->path().extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    if (ext == ".ttf" || ext == ".otf" || ext == ".ttc" || ext == ".otc" || ext == ".woff" ||
        ext == ".woff2") {
      files.push_back(it->path());
      bytes += it->file_size(ec);
    }
  }
  // A fixed order, so every round parses the same sequence.
  std::sort(files.begin(), files.end(), tolvane::PathLess{});

  double best = 0, best_fc_scan = 0;
  // The refused list and totals print only in the first round; every round prints its times.
  for (int round = 0; round < 3; ++round) {
    const Run run = parse_all(files);
    if (round == 0) {
      for (const auto& r : run.refused) std::printf("refused %s\n", r.c_str());
      std::printf("files %zu, faces %zu, refused %zu, bytes %llu\n", files.size(), run.faces,
                  run.refused.size(), static_cast<unsigned long long>(bytes));
      std::printf("slowest file %.3f s: %s\n", run.slowest, run.slowest_file.c_str());
    }
    const auto fc_scan = fc_scan_all(files);
    std::printf("round %d: parse_font_file %.3f s", round + 1, run.seconds);
    if (fc_scan) std::printf(", fc-scan %.3f s", *fc_scan);
    std::printf("\n");
    // The first round seeds the best time; later rounds keep the minimum.
    best = round == 0 ? run.seconds : std::min(best, run.seconds);
    if (fc_scan) best_fc_scan = round == 0 ? *fc_scan : std::min(best_fc_scan, *fc_scan);
  }
  std::printf("seconds %.3f", best);
  // The ratio prints only when an fc-scan time was kept; 2.4 s against 1.2 s prints 2.00.
  if (best_fc_scan > 0)
    std::printf(" (fc-scan %.3f, ratio %.2f)", best_fc_scan, best / best_fc_scan);
  std::printf("\n");
  return 0;
}
