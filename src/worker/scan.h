#pragma once

// The font scan on its own "ambrel-index" thread: start-up data, the cached snapshot, the
// bounded walk, reuse or parse of every font file, the saved cache and the final library, all
// sent to the interface as index messages over one bounded channel.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/channel.h"
#include "base/clock.h"
#include "base/environment.h"
#include "base/repaint.h"
#include "base/thread.h"
#include "fontindex/face_record.h"
#include "langs/detection.h"
#include "langs/profile.h"
#include "worker/data_files.h"
#include "worker/font_cache.h"
#include "worker/font_walk.h"

namespace tolvane {

struct StartupData {
  Profile profile;
  DetectedLanguages detected;
  std::optional<std::filesystem::path> data_dir;
  std::optional<std::string> notice;
};

struct Progress {
  std::uint64_t processed = 0;
  std::uint64_t total = 0;
  std::uint64_t skipped = 0;

  bool operator==(const Progress&) const = default;
};

// The final library's warning when a limit of the scan left fonts out.
inline constexpr std::string_view kScanLimitWarning =
    "The font scan reached its time, count, or metadata limit; some fonts were skipped";

// Which limits left fonts out and how much they left out, all of it listed among the skipped
// files, so that the window can say so in its own words.
struct ScanLimitReport {
  LimitsReached reached;
  std::uint64_t files_left_out = 0;    // font files not indexed
  std::uint64_t folders_left_out = 0;  // folders not searched
  bool operator==(const ScanLimitReport&) const = default;
};

struct FaceLibrary {
  std::vector<FaceRecord> faces;
  std::optional<std::string> warning;
  std::uint64_t skipped = 0;
  // Set on a scan's final library when its faces are exactly those of the cached snapshot the
  // same scan sent first (the library did not change): what was built from it still holds.
  bool unchanged = false;
  // On a final library, exactly when the warning holds kScanLimitWarning.
  std::optional<ScanLimitReport> limits;
};

struct SkipReason {
  // PathNotUtf8: the file's path is not UTF-8, so the cache cannot record it; the file is not
  // parsed. LeftOut: a file or folder the scan did not index because the library reached one of
  // its limits (`limit` says which).
  // UnreadableFile, UnreadableFolder: what the scan could not read or open (moved away, no
  // permission, an AMBREL_FONT_DIRS entry that is no folder). FolderTooDeep: a folder below the
  // walk's depth limit, not searched. FaceOverCacheLimit: a font with a face larger than the
  // font cache can hold (axes, named instances or names), left out of the library and the cache.
  enum class Kind : std::uint8_t {
    TooLarge,
    InvalidFont,
    PathNotUtf8,
    LeftOut,
    UnreadableFile,
    UnreadableFolder,
    FolderTooDeep,
    FaceOverCacheLimit,
  };
  // The limit that left a file or folder out: the number of font files one scan reads, the
  // folders and entries it looks through, its time, or the font cache's budget.
  enum class Limit : std::uint8_t { None, FontFiles, Folders, Time, CacheBudget };
  Kind kind = Kind::InvalidFont;
  std::uint64_t limit_bytes = 0;  // TooLarge only
  Limit limit = Limit::None;      // LeftOut only

  static SkipReason too_large(std::uint64_t limit) { return {Kind::TooLarge, limit}; }
  static SkipReason invalid_font() { return {Kind::InvalidFont, 0}; }
  static SkipReason path_not_utf8() { return {Kind::PathNotUtf8, 0}; }
  static SkipReason left_out(Limit limit) { return {Kind::LeftOut, 0, limit}; }
  static SkipReason of(Kind kind) { return {kind, 0}; }
  bool operator==(const SkipReason&) const = default;
};

// "TooLarge { limit_bytes: 33554432 }", or the bare name of any other kind ("InvalidFont",
// "FolderTooDeep", ...): the interface's trace prints it.
std::string skip_reason_debug_text(const SkipReason& reason);

struct SkippedFile {
  SkipReason reason;
  std::filesystem::path path;
  std::uint64_t bytes = 0;

  bool operator==(const SkippedFile&) const = default;
};

struct SkippedFiles {
  std::vector<SkippedFile> files;
};

// Sent by the interface thread itself when the scan thread cannot start.
struct ScanFailed {
  std::string text;
};

using WorkerMessage = std::variant<StartupData, Progress, FaceLibrary, SkippedFiles, ScanFailed>;

// What a scan reads from outside, with the production values as defaults.
struct ScanOptions {
  Environment env = Environment::process();
  std::filesystem::path system_fonts = "/usr/share/fonts";
  const MonotonicClock* clock = &system_monotonic_clock();
  std::function<Result<void, IoError>(const std::string&, std::function<void()>)> spawn =
      spawn_detached;
  // For a receiver that shows only the latest progress: a progress still waiting in a full
  // channel is replaced by the next one instead of holding the scan up.
  bool latest_progress_only = false;
};

inline constexpr const char* kScanThreadName = "ambrel-index";
inline constexpr std::size_t kIndexChannelCapacity = 8;

// Starts one scan; its messages arrive on the returned receiver, which replaces any earlier
// one (an earlier scan ends at its next send).
Receiver<WorkerMessage> spawn_scan_worker(RepaintHandle repaint, DataDir data_dir,
                                          ScanOptions options = {});

void scan_thread_main(DataDir data_dir, Sender<WorkerMessage> sender, RepaintHandle repaint,
                      ScanOptions options);

// One whole run; returns at its end or at the first send that fails.
void run_scan(const RepaintHandle& repaint, Sender<WorkerMessage>& sender, const DataDir& data_dir,
              const ScanOptions& options);

// The faces of every entry in path order, each FaceId once (the first path wins).
std::vector<FaceRecord> collect_cached_faces(const CachedFiles& files);

// Entries without faces. The first form (the old cache, before the walk) keeps only entries
// under one of the roots whose file still has the stored stamp.
std::vector<SkippedFile> collect_skipped_files(const CachedFiles& files,
                                               const std::vector<std::filesystem::path>& roots);
std::vector<SkippedFile> collect_skipped_files(const CachedFiles& files);

std::optional<std::string> join_warnings(std::optional<std::string> first,
                                         std::optional<std::string> second);

// Replaces the language rows cut at 32 missing characters by their complete lists, from the
// file read again; fails (and the file's records must be dropped) when the file changed.
bool complete_missing_lists(const std::filesystem::path& path, std::vector<FaceRecord>& records);

}  // namespace tolvane
