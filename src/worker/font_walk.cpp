/*
 * Finds the font files below a set of directories. candidate_font_dirs gathers the system
 * directory, two directories under the home directory and the colon-separated AMBREL_FONT_DIRS
 * entries, and collect_font_roots turns them into canonical, de-duplicated, non-nested roots.
 * walk_font_directories then walks those roots depth-first with an explicit stack, opening each
 * directory component by component from its root without following links. The walk stops or skips
 * on bounds for directories, entries, path bytes, depth, time and font files, and records in its
 * result what it left out.
 */
#include "worker/font_walk.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>

#include "base/files.h"
#include "base/utf8.h"
#include "fontindex/limits.h"

namespace tolvane {
namespace {

constexpr std::array<std::string_view, 6> kFontExtensions = {"ttf", "otf",  "ttc",
                                                             "otc", "woff", "woff2"};

// Only ASCII A–Z is folded, so other bytes must match exactly: "TTF" equals "ttf", and names of
// different lengths never match.
bool equals_ascii_nocase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

// O_NOFOLLOW makes the open fail when the last component is a symbolic link, and O_DIRECTORY makes
// it fail on anything that is not a directory.
constexpr int kDirFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// Opens `dir` (at or below the canonical `root`) one component at a time, each relative to
// its parent and never through a symbolic link, so a directory swapped for a link between
// listing and opening is not followed.
UniqueFd open_directory_below(const std::filesystem::path& root, const std::filesystem::path& dir) {
  UniqueFd fd(::open(root.c_str(), kDirFlags));
  // On any failure the invalid descriptor itself is returned, which the walk turns into an
  // Unreadable error.
  if (fd.get() < 0) return fd;
  // For root /r and dir /r/a/b this gives "a" then "b", each opened from the previous descriptor.
  // For dir equal to root it gives ".", which is skipped.
  const std::filesystem::path rel = dir.lexically_relative(root);
  for (const auto& part : rel) {
    if (part == ".") continue;
    UniqueFd next(::openat(fd.get(), part.c_str(), kDirFlags));
    if (next.get() < 0) return next;
    fd = std::move(next);
  }
  return fd;
}

// The file type a directory listing gives (its d_type), as the type bits of a status; 0 when
// the listing does not say.
mode_t listed_type(unsigned char d_type) {
  // DT_UNKNOWN and any other value fall to 0, which makes the walk read the entry's status
  // instead.
  switch (d_type) {
    case DT_REG: return S_IFREG;
    case DT_DIR: return S_IFDIR;
    case DT_LNK: return S_IFLNK;
    case DT_FIFO: return S_IFIFO;
    case DT_SOCK: return S_IFSOCK;
    case DT_CHR: return S_IFCHR;
    case DT_BLK: return S_IFBLK;
    default: return 0;
  }
}

}  // namespace

bool has_font_extension(std::string_view name) {
  const auto dot = name.rfind('.');
  // The last dot decides, so "x.tar.ttf" has the extension "ttf". A name ending in a dot has an
  // empty extension, which matches nothing.
  if (dot == std::string_view::npos || dot == 0) return false;
  const std::string_view ext = name.substr(dot + 1);
  if (ext.size() > 15 || !is_valid_utf8(ext)) return false;
  for (auto known : kFontExtensions)
    if (equals_ascii_nocase(ext, known)) return true;
  return false;
}

FontDirCandidates candidate_font_dirs(const Environment& env,
                                      const std::filesystem::path& system_fonts) {
  FontDirCandidates out;
  out.candidates.push_back(system_fonts);
  std::optional<std::string> home = env.get("HOME");
  // An unset or empty HOME falls back to the password database. If that also gives nothing,
  // neither home directory is a candidate.
  if (!home || home->empty()) home = password_database_home();
  if (home) {
    out.candidates.push_back(std::filesystem::path(*home) / ".local/share/fonts");
    out.candidates.push_back(std::filesystem::path(*home) / ".fonts");
  }
  // Only these entries are checked one by one, so that an entry that gives no root can be
  // reported. A missing system or home directory is dropped later without a report.
  if (auto extra = env.get("AMBREL_FONT_DIRS")) {
    std::string_view rest = *extra;
    while (true) {
      const auto colon = rest.find(':');
      const std::string_view entry = rest.substr(0, colon);
      if (!entry.empty()) {
        const std::filesystem::path p{std::string(entry)};
        if (collect_font_roots({p}).empty())
          out.bad_entries.push_back(p);
        else
          out.candidates.push_back(p);
      }
      // The last piece has no colon: find gives npos, and substr keeps the rest. "/a::/b" yields
      // "/a", an empty piece that is skipped, then "/b".
      if (colon == std::string_view::npos) break;
      rest.remove_prefix(colon + 1);
    }
  }
  return out;
}

// Components are compared whole and empty ones are skipped, so "/fonts/x" is under "/fonts/" but
// "/fontsx" is not under "/fonts". A path equal to the root also counts as under it.
bool path_is_under(const std::filesystem::path& path, const std::filesystem::path& root) {
  auto p = path.begin();
  for (auto r = root.begin(); r != root.end(); ++r) {
    if (r->empty()) continue;  // a trailing separator
    while (p != path.end() && p->empty()) ++p;
    if (p == path.end() || *p != *r) return false;
    ++p;
  }
  return true;
}

void drop_nested_roots(std::vector<std::filesystem::path>& roots) {
  // Every root is checked against the original list, because erase_if changes `roots`. For /a,
  // /a/b and /a/b/c only /a remains, and compare_paths keeps a root from removing itself.
  const std::vector<std::filesystem::path> before = roots;
  std::erase_if(roots, [&](const std::filesystem::path& root) {
    for (const auto& other : before)
      if (compare_paths(other, root) != 0 && path_is_under(root, other)) return true;
    return false;
  });
}

std::vector<std::filesystem::path> collect_font_roots(
    const std::vector<std::filesystem::path>& candidates) {
  std::set<std::filesystem::path, PathLess> set;
  for (const auto& c : candidates) {
    struct stat st {};
    // lstat does not follow the final link, so a candidate that is a link to a directory is
    // skipped.
    if (::lstat(c.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) continue;
    std::error_code ec;
    // Canonical form resolves links in earlier components, so two candidates that reach the same
    // directory collapse into one set entry.
    auto canonical = std::filesystem::canonical(c, ec);
    if (ec) continue;
    set.insert(std::move(canonical));
  }
  std::vector<std::filesystem::path> roots(set.begin(), set.end());
  drop_nested_roots(roots);
  return roots;
}

WalkStack initial_walk_stack(const std::vector<std::filesystem::path>& roots) {
  WalkStack stack;
  for (const auto& r : roots) stack.emplace_back(r, 0);
  return stack;
}

WalkResult walk_font_directories(const std::vector<std::filesystem::path>& roots,
                                 MonoTime scan_started, const MonotonicClock& clock) {
  WalkResult result;
  // Each pending directory remembers its root, so it is opened from there link-free.
  WalkStack stack = initial_walk_stack(roots);
  // root_of runs parallel to the stack: the same length, and each element is the index of the root
  // that entry's directory lies under.
  std::vector<std::size_t> root_of;
  for (std::size_t i = 0; i < roots.size(); ++i) root_of.push_back(i);
  std::uint64_t taken = 0;
  std::uint64_t examined = 0;
  std::uint64_t path_bytes = 0;
  auto out_of_time = [&] { return clock.now() - scan_started > ScanLimits::time_budget; };
  // Every error names what it kept out of the library, so a count of them can be listed.
  auto error = [&](WalkError::Kind kind, std::filesystem::path path, bool folder) {
    result.unentered.push_back({kind, std::move(path), folder});
  };

  // The stack is LIFO, so the walk is depth-first and starts with the last root.
  while (!stack.empty()) {
    auto [dir, depth] = std::move(stack.back());
    const std::size_t root = root_of.back();
    stack.pop_back();
    root_of.pop_back();
    // The count covers directories taken, including those that then fail to open.
    if (taken >= ScanLimits::max_directories) {
      result.limits.folders = true;
      break;
    }
    ++taken;
    if (out_of_time()) {
      result.limits.time = true;
      break;
    }
    UniqueFd fd = open_directory_below(roots[root], dir);
    DIR* listing = fd.get() >= 0 ? ::fdopendir(fd.get()) : nullptr;
    if (!listing) {
      error(WalkError::Kind::Unreadable, std::move(dir), true);
      continue;
    }
    const int dir_fd = fd.release();  // owned by `listing` now
    bool stop = false;
    while (true) {
      // errno is cleared so that a null readdir result can be told apart: with errno still 0 it is
      // the end of the listing, otherwise it is a read error.
      errno = 0;
      const dirent* entry = ::readdir(listing);
      if (!entry && errno == 0) break;
      // "." and ".." are skipped before any limit check, so they are never charged to the entry
      // count.
      if (entry &&
          (std::string_view(entry->d_name) == "." || std::string_view(entry->d_name) == ".."))
        continue;  // not entries of the directory
      const bool late = out_of_time();
      if (late || examined >= ScanLimits::max_directory_entries) {
        (late ? result.limits.time : result.limits.folders) = true;
        stop = true;
        break;
      }
      ++examined;
      if (!entry) {
        error(WalkError::Kind::Unreadable, dir, true);
        break;  // a failing listing would report the same error again
      }
      const std::string_view name = entry->d_name;
      // The listing gives the entry's type on most file systems; its status is read only where
      // it does not.
      mode_t type = listed_type(entry->d_type);
      if (type == 0) {
        struct stat st {};
        if (::fstatat(dir_fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
          error(WalkError::Kind::Unreadable, dir / std::string(name), false);
          continue;
        }
        type = st.st_mode & S_IFMT;
      }
      if (S_ISLNK(type)) continue;
      std::filesystem::path full = dir / std::string(name);
      const std::uint64_t len = full.native().size();
      // Each kept entry is charged four times its path length, saturating. A 40-byte path costs
      // 160, so the 8 MiB budget covers about 52,000 such paths.
      path_bytes = saturating_add(path_bytes, len > UINT64_MAX / 4 ? UINT64_MAX : len * 4);
      if (path_bytes > ScanLimits::path_bytes_budget) {
        result.limits.folders = true;
        break;
      }
      if (S_ISDIR(type)) {
        // Roots are depth 0, so folders down to depth 32 are listed. Their subfolders are recorded
        // as TooDeep.
        if (depth >= ScanLimits::max_depth) {
          error(WalkError::Kind::TooDeep, std::move(full), true);
          result.limits.depth = true;
        } else if (taken + stack.size() >= ScanLimits::max_directories) {
          error(WalkError::Kind::FolderLimit, std::move(full), true);
          result.limits.folders = true;
        } else {
          stack.emplace_back(std::move(full), depth + 1);
          root_of.push_back(root);
        }
      } else if (S_ISREG(type) && has_font_extension(name)) {
        // Past the limit the walk goes on, but only to name the files it leaves out.
        if (result.files.size() < ScanLimits::max_font_files) {
          result.files.insert(std::move(full));
        } else {
          result.over_file_limit.push_back(std::move(full));
          result.limits.font_files = true;
        }
      }
    }
    ::closedir(listing);
    if (stop) break;
  }
  return result;
}

}  // namespace tolvane
