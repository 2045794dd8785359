// Parses every font file under a directory (default /usr/share/fonts) on one thread and prints
// the files, faces, bytes and seconds; refused files are listed with their error.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "base/path_order.h"
#include "fontindex/font_file.h"

int main(int argc, char** argv) {
  const std::filesystem::path root = argc > 1 ? argv[1] : "/usr/share/fonts";
  std::vector<std::filesystem::path> files;
  std::error_code ec;
  for (auto it = std::filesystem::recursive_directory_iterator(root, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    if (!it->is_regular_file(ec)) continue;
    std::string ext = it->path().extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    if (ext == ".ttf" || ext == ".otf" || ext == ".ttc" || ext == ".otc" || ext == ".woff" ||
        ext == ".woff2")
      files.push_back(it->path());
  }
  std::sort(files.begin(), files.end(), tolvane::PathLess{});

  const tolvane::Limits limits;
  std::size_t faces = 0, refused = 0;
  std::uint64_t bytes = 0;
  double slowest = 0;
  std::string slowest_file;
  const auto start = std::chrono::steady_clock::now();
  for (const auto& f : files) {
    const auto t0 = std::chrono::steady_clock::now();
    const auto r = tolvane::parse_font_file(f, limits);
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    if (s > slowest) {
      slowest = s;
      slowest_file = f.string();
    }
    bytes += std::filesystem::file_size(f, ec);
    if (r) {
      faces += r->size();
    } else {
      ++refused;
      std::printf("refused %s: %s\n", f.c_str(), tolvane::font_index_error_text(r.error()).c_str());
    }
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("files %zu, faces %zu, refused %zu, bytes %llu, seconds %.3f\n", files.size(), faces,
              refused, static_cast<unsigned long long>(bytes), seconds);
  std::printf("slowest file %.3f s: %s\n", slowest, slowest_file.c_str());
  return 0;
}
