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
#include "fontindex/face_json.h"
#include "fontindex/face_record.h"
#include "json/json.h"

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

// The same count, stopping once it passes `limit` (the result is then limit + 1).
std::uint64_t json_node_count(std::string_view text, std::uint64_t limit);

PartialMissing collect_partial_missing(const std::vector<FaceRecord>& faces);

// Puts the complete missing lists back into the Partial rows they belong to.
void restore_partial_missing(CachedFiles& files);

// ---- The file ----

void write_stamp_json(json::Writer& out, const Stamp& stamp);
// Fails when a face record cannot be written (the writer carries the error).
void write_cached_file_json(json::Writer& out, const CachedFile& entry);
// The whole file: schema, policy and the entries in path order. Entries are written only while
// the text stays within the loader's node bound, so a saved cache always loads again; an entry
// whose path is not UTF-8 cannot be written and is left out. The entries left out are found
// again by the next scan.
json::JsonResult<std::string> write_cache_json(const CachedFiles& files);

Result<Cache, std::string> cache_from_value(json::Value value);

// The entry's size as the budget counts it: its compact JSON with encoded_size 0, plus 64.
std::uint64_t measure_cached_file(const CachedFile& entry);

struct LoadedCache {
  Cache cache;  // empty (current policy, no files) when the file was missing or refused
  std::optional<std::string> warning;
};
LoadedCache load_font_cache(const std::filesystem::path& data_dir);
// The checks and the reading that follow the file's read, on its text.
LoadedCache font_cache_from_text(std::string text);

// Writes "font-index.json" unless nothing changed and a regular file is already there.
std::optional<std::string> save_font_cache(const std::filesystem::path& data_dir,
                                           const Cache& cache);

// The byte and face totals of the new cache of one scan.
struct EntryBudget {
  std::uint64_t bytes = CacheLimits::kEntryBudgetStart;
  std::uint64_t faces = 0;
};

// Accepts the entry when it fits in what is left of the budget, and charges it.
bool admit_cache_entry(EntryBudget& budget, const std::filesystem::path& path,
                       const CachedFile& entry);

}  // namespace tolvane

namespace tolvane::json {

template <>
struct Record<Stamp> {
  static constexpr std::string_view name = "Stamp";
  static constexpr auto fields =
      std::tuple{field("size", &Stamp::size), field("modified_secs", &Stamp::modified_secs),
                 field("modified_nanos", &Stamp::modified_nanos)};
};

template <>
struct Record<CachedFile> {
  static constexpr std::string_view name = "CachedFile";
  static constexpr auto fields =
      std::tuple{field("stamp", &CachedFile::stamp), field("faces", &CachedFile::faces),
                 field("partial_missing", &CachedFile::partial_missing),
                 field("encoded_size", &CachedFile::encoded_size)};
};

// The files map, read from an object keyed by path (written by write_cache_json).
template <>
struct Codec<CachedFiles> {
  static JsonResult<CachedFiles> read(Value value, const ReadOptions& options);
};

template <>
struct Record<Cache> {
  static constexpr std::string_view name = "Cache";
  static constexpr auto fields =
      std::tuple{field("schema", &Cache::schema), field("policy", &Cache::policy),
                 field("files", &Cache::files)};
};

}  // namespace tolvane::json
