#pragma once

// The data directory and the safe reading and writing of the program's own files.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "base/environment.h"
#include "base/io_error.h"
#include "base/result.h"

namespace tolvane {

// The data directory, or the text saying why there is none.
using DataDir = Result<std::filesystem::path, std::string>;

inline constexpr std::uint64_t kFontCacheReadLimit = 33'554'432;
inline constexpr std::uint64_t kProfileReadLimit = 262'144;
inline constexpr std::uint64_t kPreferencesReadLimit = 4'096;

inline constexpr const char* kFontCacheFileName = "font-index.json";
inline constexpr const char* kProfileFileName = "profile.json";
inline constexpr const char* kPreferencesFileName = "preferences.json";

// AMBREL_DATA_DIR when set and not empty; else Tolvane/Ambrel below XDG_DATA_HOME (when
// absolute) or below .local/share in the home directory.
DataDir resolve_data_dir(const Environment& env = Environment::process());

inline bool is_not_found(const IoError& e) {
  return e.errnum == ENOENT;
}

// The whole file as UTF-8 text, refusing a file of more than `limit` bytes without reading it.
Result<std::string, IoError> read_limited_text(const std::filesystem::path& path,
                                               std::uint64_t limit);

// The steps of an atomic write, for injecting failures in tests.
enum class AtomicWriteStep { Create, Write, Sync, Rename };

// Returns an errno value to make that step fail, or 0 to let it run.
using AtomicWriteFaults = std::function<int(AtomicWriteStep)>;

// Writes `bytes` to a new temporary sibling, syncs it and renames it over `target`, so the
// target holds either its old content or exactly `bytes`. A temporary name that is taken is
// left alone and the next number tried. On failure the temporary this call made is removed.
Result<void, IoError> write_atomically(const std::filesystem::path& target, std::string_view bytes,
                                       const AtomicWriteFaults& faults = {});

// The temporary name used for write number `n` of this process.
std::string pending_file_name(std::string_view target_name, long pid, std::uint64_t n);

// A temporary file of the atomic writer is left behind only by a write that was killed before
// its rename. A write holds its temporary locked from creation to rename, so the ages only
// guard the moment between creation and lock, and file systems without locks.
inline constexpr std::chrono::minutes kStalePendingAge{10};
// The age from which a temporary file whose process id no longer runs here is a leftover.
// Another machine's or container's process may share the id, so it is not enough alone.
inline constexpr std::chrono::minutes kDeadWriterPendingAge{1};

// Removes from `dir` the temporary files of the atomic writer (".{data file}-{pid}-{n}.pending"
// for the three data files, regular files only) that are stale at `now`: not locked by a write
// in progress, and last written kStalePendingAge ago, or kDeadWriterPendingAge ago when no
// process of their id is running. Returns how many were removed.
std::size_t remove_stale_pending_files(
    const std::filesystem::path& dir,
    std::chrono::system_clock::time_point now = std::chrono::system_clock::now());

// Moves an unreadable "profile.json" to the first free "profile.corrupt-{n}.json", n < 100.
Result<void, std::string> preserve_unreadable_profile(const std::filesystem::path& profile_path);

std::string profile_save_error_text(const IoError& error);

// Creates the directory with all missing parents (mode 0777 before the umask).
Result<void, IoError> create_data_directory(const std::filesystem::path& dir);

}  // namespace tolvane
