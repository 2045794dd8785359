#pragma once

#include <filesystem>
#include <string_view>

namespace tolvane {

// Orders paths by their components, each compared as unsigned bytes, so that "r/a/z.ttf"
// sorts before "r/a-b.ttf". Repeated separators and interior "." components are ignored; a
// root sorts before "." and "..", which sort before ordinary names. The one path order of
// the system: caches, scans and lists all use it.
int compare_paths(std::string_view a, std::string_view b) noexcept;

inline int compare_paths(const std::filesystem::path& a, const std::filesystem::path& b) noexcept {
  return compare_paths(std::string_view(a.native()), std::string_view(b.native()));
}

struct PathLess {
  using is_transparent = void;
  bool operator()(const std::filesystem::path& a, const std::filesystem::path& b) const noexcept {
    return compare_paths(a, b) < 0;
  }
};

}  // namespace tolvane
