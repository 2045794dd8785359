#pragma once

// The font cache "font-index.json": its records, its policy, and the loading checks, the
// entry budget and the saving that keep it bounded and tied to the parser that made it.

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/io_error.h"
#include "base/path_order.h"
#include "base/result.h"
#include "fontindex/face_record.h"

namespace tolvane {

struct Stamp {
  std::uint64_t size = 0;
  std::uint64_t modified_secs = 0;
  std::uint32_t modified_nanos = 0;

  bool operator==(const Stamp&) const = default;
};

// For each language row whose complete missing list has more than 32 characters: the row's
// code and all its missing characters as one text.
using PartialMissing = std::vector<std::vector<std::pair<std::string, std::string>>>;

// The file's size and modification time, read without following a final symbolic link.
// Anything but a regular file, or a time before 1970, is an error.
Result<Stamp, IoError> read_stamp(const std::filesystem::path& path);

struct CachedFile {
  Stamp stamp;
  std::vector<FaceRecord> faces;
  PartialMissing partial_missing;  // one list per face
  std::uint64_t encoded_size = 0;

  bool operator==(const CachedFile&) const = default;
};

using CachedFiles = std::map<std::filesystem::path, CachedFile, PathLess>;

struct Cache {
  std::uint32_t schema = 2;
  std::string policy;
  CachedFiles files;
  bool dirty = false;  // never stored: the cache differs from the file
};

struct CacheLimits {
  static constexpr std::uint64_t kFileBytes = 33'554'432;
  static constexpr std::uint64_t kNodes = 2'000'000;
  static constexpr std::uint64_t kLocalizedNamesPerFace = 8'192;
  static constexpr std::uint64_t kDecodedNameBytesPerFace = 1'048'576;
  static constexpr std::uint64_t kDecodedNameBytes = 16'777'216;
  static constexpr std::uint64_t kFiles = 20'000;
  static constexpr std::uint64_t kFaces = 20'000;
  static constexpr std::uint64_t kPartialPairsPerFace = 31;
  static constexpr std::uint64_t kLanguageCodeBytes = 16;
  static constexpr std::uint64_t kMissingPerList = 15'000;
  static constexpr std::uint64_t kLanguageRowsPerFace = 31;
  static constexpr std::uint64_t kScriptsPerFace = 64;
  static constexpr std::uint64_t kAxesPerFace = 64;
  static constexpr std::uint64_t kInstancesPerFace = 256;
  static constexpr std::uint64_t kEntryBudgetStart = 1'024;
  static constexpr std::uint64_t kEntryBudgetLimit = 33'554'432;
};

inline constexpr std::uint32_t kCacheSchema = 2;

// The text that ties a cache to the parser version, rules and limits that made its records.
std::string font_cache_policy();

// Counts JSON nodes the cheap way, before parsing: every string, array, object and comma.
// Stops as soon as the count passes `limit` and returns false then.
bool json_node_count_within(std::string_view text, std::uint64_t limit);

PartialMissing collect_partial_missing(const std::vector<FaceRecord>& faces);

// Puts the complete missing lists back into the Partial rows they belong to.
void restore_partial_missing(CachedFiles& files);

// The byte and face totals of the new cache of one scan.
struct EntryBudget {
  std::uint64_t bytes = CacheLimits::kEntryBudgetStart;
  std::uint64_t faces = 0;
};

// Accepts the entry when it fits in what is left of the budget, and charges it.
bool admit_cache_entry(EntryBudget& budget, const std::filesystem::path& path,
                       const CachedFile& entry);

}  // namespace tolvane
