#pragma once

// The font cache "font-index.json": its records, its policy, and the loading checks, the
// entry budget and the saving that keep it bounded and tied to the parser that made it.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <span>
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
  // Never stored: the JSON nodes the loader counts for this entry, its key and comma included
  // (set when the entry is measured or loaded).
  std::uint64_t encoded_nodes = 0;
  // Never stored: while a scan lends the entry's faces to the library it shows first, where
  // they are in its list of lent faces; `faces` is empty meanwhile.
  struct Lent {
    std::size_t at = 0;
    std::size_t count = 0;
  };
  std::optional<Lent> lent;

  // The stored fields only.
  bool operator==(const CachedFile& o) const {
    return stamp == o.stamp && faces == o.faces && partial_missing == o.partial_missing &&
           encoded_size == o.encoded_size;
  }
};

using CachedFiles = std::map<std::filesystem::path, CachedFile, PathLess>;

struct Cache {
  std::uint32_t schema = 2;
  std::string policy;
  CachedFiles files;
  bool dirty = false;  // never stored: the cache differs from the file
};

// The cache holds a whole library of the walk's file limit (20,000 files). Its totals follow
// from that limit and the entries of real fonts: the Debian fonts give about 3.7 KB, 680 JSON
// nodes and 2.3 KB of decoded names an entry on average, at most 25 KB a face, 4.3 bytes a node
// and 1.9 decoded name bytes a byte. So 20,000 entries of 6.7 KB (128 MiB) are allowed, with a
// node and a decoded-name total that any text of that size made of real entries stays within.
// The entry budget charges every total, so what one scan saves the next one loads.
struct CacheLimits {
  static constexpr std::uint64_t kFileBytes = 134'217'728;
  static constexpr std::uint64_t kNodes = 33'554'432;
  static constexpr std::uint64_t kLocalizedNamesPerFace = 8'192;
  static constexpr std::uint64_t kDecodedNameBytesPerFace = 1'048'576;
  static constexpr std::uint64_t kDecodedNameBytes = 268'435'456;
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
  static constexpr std::uint64_t kEntryBudgetLimit = kFileBytes;
  // The nodes of the file's envelope around the entries, with room to spare.
  static constexpr std::uint64_t kEnvelopeNodes = 16;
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
// The whole file: schema, policy and every entry in path order but those whose path is not
// UTF-8, which cannot be a key and are left out (found again by the next scan). The entry budget
// keeps the text within the loader's bounds.
json::JsonResult<std::string> write_cache_json(const CachedFiles& files);

Result<Cache, std::string> cache_from_value(json::Value value);

// The entry's size as the budget counts it: its compact JSON with encoded_size 0, plus 64.
std::uint64_t measure_cached_file(const CachedFile& entry);

// The entry's encoded_size and encoded_nodes, from one writing of it.
struct EntryMeasure {
  std::uint64_t encoded_size = 0;
  std::uint64_t encoded_nodes = 0;
};
EntryMeasure measure_cache_entry(const CachedFile& entry);

// The bytes of the names a face's packed form expands to, as the loader counts them.
std::uint64_t decoded_name_bytes(const FaceNames& names);

struct LoadedCache {
  Cache cache;  // empty (current policy, no files) when the file was missing or refused
  std::optional<std::string> warning;
};
LoadedCache load_font_cache(const std::filesystem::path& data_dir);
// The checks and the reading that follow the file's read, on its text.
LoadedCache font_cache_from_text(std::string text);
// The same reading, by parsing the whole text at once.
LoadedCache font_cache_from_whole_text(std::string text);
// The same cache as the whole reading gives, read on all cores, for a text in the form the save
// writes; nothing for any other text, or when the whole reading would refuse it.
std::optional<LoadedCache> font_cache_from_saved_text(std::string_view text);

// Writes "font-index.json" unless nothing changed and a regular file is already there.
std::optional<std::string> save_font_cache(const std::filesystem::path& data_dir,
                                           const Cache& cache);
// The two steps of the save: whether it writes, and the writing itself.
bool font_cache_save_needed(const std::filesystem::path& data_dir, const Cache& cache);
std::optional<std::string> write_font_cache(const std::filesystem::path& data_dir,
                                            const Cache& cache);

// The totals of the new cache of one scan, each bounded as the loader bounds the file.
struct EntryBudget {
  std::uint64_t bytes = CacheLimits::kEntryBudgetStart;
  std::uint64_t faces = 0;
  std::uint64_t nodes = CacheLimits::kEnvelopeNodes;
  std::uint64_t name_bytes = 0;
};

// Whether the entry keeps within every bound the loader checks of one entry and its faces (faces,
// tables, glyphs, names, language rows, scripts, axes, instances, missing lists), so that a
// cache holding it loads. `faces` are the entry's faces, wherever they are held.
bool cache_entry_within_bounds(const CachedFile& entry, std::span<const FaceRecord> faces);

// Accepts the entry when it keeps within the loader's bounds (cache_entry_within_bounds) and fits
// in what is left of every total of the budget, and charges it.
bool admit_cache_entry(EntryBudget& budget, const std::filesystem::path& path,
                       const CachedFile& entry);
// The same, with `faces` charged as the entry's faces (a scan may hold them elsewhere).
bool admit_cache_entry(EntryBudget& budget, const std::filesystem::path& path,
                       const CachedFile& entry, std::span<const FaceRecord> faces);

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
