/*
 * Lists font files below a root, using a stack of directories and lstat, so symbolic links are
 * neither followed nor listed. Any failure of lstat, opendir or readdir returns at once and names
 * the path where it happened.
 */
#include "worker/audit_walk.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

#include "base/path_order.h"
#include "worker/font_walk.h"

namespace tolvane {

FontResult<std::vector<std::filesystem::path>> walk_font_root(const std::filesystem::path& root,
                                                              bool recursive,
                                                              std::filesystem::path* failed_at) {
  const auto failure = [&](const std::filesystem::path& at, FontIndexError error) {
    if (failed_at != nullptr) *failed_at = at;
    return fail(std::move(error));
  };
  struct stat st {};
  if (::lstat(root.c_str(), &st) != 0) return failure(root, FontIndexError::io(errno));
  if (!S_ISDIR(st.st_mode))
    return failure(root, FontIndexError::invalid_index("scan root must be an ordinary directory"));

  std::vector<std::filesystem::path> stack = {root};
  std::vector<std::filesystem::path> found;
  while (!stack.empty()) {
    const std::filesystem::path dir = std::move(stack.back());
    stack.pop_back();
    DIR* listing = ::opendir(dir.c_str());
    if (!listing) return failure(dir, FontIndexError::io(errno));
    std::vector<std::filesystem::path> entries;
    int read_error = 0;
    while (true) {
      // readdir returns null both at the end and on an error, so errno is cleared first to tell
      // the two apart.
      errno = 0;
      const dirent* e = ::readdir(listing);
      if (!e) {
        read_error = errno;
        break;
      }
      const std::string_view name = e->d_name;
      if (name == "." || name == "..") continue;
      entries.push_back(dir / std::string(name));
    }
    ::closedir(listing);
    if (read_error != 0) return failure(dir, FontIndexError::io(read_error));
    // Entries are sorted before they are examined, so both the order of checks and the first error
    // met stay the same for the same tree.
    std::sort(entries.begin(), entries.end(), PathLess{});
    for (auto& entry : entries) {
      if (::lstat(entry.c_str(), &st) != 0) return failure(entry, FontIndexError::io(errno));
      if (S_ISDIR(st.st_mode)) {
        if (recursive) stack.push_back(std::move(entry));
      } else if (S_ISREG(st.st_mode)) {
        if (has_font_extension(entry.filename().native())) found.push_back(std::move(entry));
      }
    }
  }
  // The stack is last-in first-out, so this sort makes the output follow path order and not the
  // order of the walk.
  std::sort(found.begin(), found.end(), PathLess{});
  return found;
}

}  // namespace tolvane
