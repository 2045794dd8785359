#pragma once

#include <filesystem>
#include <vector>

#include "fontindex/limits.h"

namespace tolvane {

// Every font file below `root` (into subdirectories when `recursive`), in path order. Unbounded
// and strict: the first error ends the walk, and `failed_at`, when given, names the path it met
// it at. Symbolic links are never followed.
FontResult<std::vector<std::filesystem::path>> walk_font_root(
    const std::filesystem::path& root, bool recursive, std::filesystem::path* failed_at = nullptr);

}  // namespace tolvane
