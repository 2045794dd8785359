#pragma once

// Where the fonts are: the candidate font directories, their canonical roots and the bounded
// walk that collects the font files below them without ever following a symbolic link.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <set>
#include <string_view>
#include <utility>
#include <vector>

#include "base/clock.h"
#include "base/environment.h"
#include "base/path_order.h"

namespace tolvane {

struct ScanLimits {
  static constexpr std::uint64_t max_directories = 10'000;
  static constexpr std::uint64_t max_directory_entries = 100'000;
  static constexpr std::uint64_t max_font_files = 20'000;
  static constexpr std::uint32_t max_depth = 32;
  static constexpr std::chrono::seconds time_budget{120};
  static constexpr std::uint64_t path_bytes_budget = 8'388'608;
};

using FontFileSet = std::set<std::filesystem::path, PathLess>;

// True for ttf, otf, ttc, otc, woff and woff2 in any ASCII letter case. The extension is the
// text after the last dot; a name whose only dot is its first character has none.
bool has_font_extension(std::string_view file_name);

struct FontDirCandidates {
  std::vector<std::filesystem::path> candidates;
  std::vector<std::filesystem::path> bad_entries;  // AMBREL_FONT_DIRS entries that gave no root
  std::uint64_t bad_font_dir_entries() const { return bad_entries.size(); }
};

// /usr/share/fonts, then ~/.local/share/fonts and ~/.fonts, then the AMBREL_FONT_DIRS entries.
FontDirCandidates candidate_font_dirs(
    const Environment& env = Environment::process(),
    const std::filesystem::path& system_fonts = "/usr/share/fonts");

// Existing real directories (no final symbolic link), made canonical, de-duplicated, in path
// order, with the roots that lie inside another root dropped.
std::vector<std::filesystem::path> collect_font_roots(
    const std::vector<std::filesystem::path>& candidates);

void drop_nested_roots(std::vector<std::filesystem::path>& roots);

// True when `path` is `root` or lies below it, by whole components.
bool path_is_under(const std::filesystem::path& path, const std::filesystem::path& root);

using WalkStack = std::vector<std::pair<std::filesystem::path, std::uint32_t>>;
WalkStack initial_walk_stack(const std::vector<std::filesystem::path>& roots);

// What the walk could not enter or read, one for each error it counts.
struct WalkError {
  // Unreadable: a folder that cannot be opened or listed, or an entry whose status cannot be
  // read. TooDeep: a folder below the depth limit. FolderLimit: a folder over the bound on
  // folders taken and waiting.
  enum class Kind : std::uint8_t { Unreadable, TooDeep, FolderLimit };
  Kind kind = Kind::Unreadable;
  std::filesystem::path path;
  bool folder = true;

  bool operator==(const WalkError&) const = default;
};

// Which of the scan's limits left something out of the library.
struct LimitsReached {
  bool font_files = false;  // more font files than one scan reads
  bool folders = false;     // more folders or entries, or longer paths, than one walk takes
  bool depth = false;       // folders below the depth limit
  bool time = false;        // the scan's time
  bool cache = false;       // the font cache's entry budget
  bool any() const { return font_files || folders || depth || time || cache; }
  bool operator==(const LimitsReached&) const = default;
};

struct WalkResult {
  FontFileSet files;
  std::vector<WalkError> unentered;
  // Font files found once the file limit was reached: not indexed, but named, so that the
  // user learns which and how many were left out.
  std::vector<std::filesystem::path> over_file_limit;
  LimitsReached limits;
  std::uint64_t errors() const { return unentered.size(); }
  bool limit_reached() const { return limits.any(); }
};

// The scan clock started at `scan_started`; the walk ends once it shows more than 120 s. Past
// the file limit it goes on under its other bounds only to list the font files it leaves out.
WalkResult walk_font_directories(const std::vector<std::filesystem::path>& roots,
                                 MonoTime scan_started,
                                 const MonotonicClock& clock = system_monotonic_clock());

}  // namespace tolvane
