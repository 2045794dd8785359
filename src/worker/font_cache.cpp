#include "worker/font_cache.h"

#include <fmt/format.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>

#include "base/memory.h"
#include "base/parallel.h"
#include "base/utf8.h"
#include "fontindex/limits.h"
#include "worker/data_files.h"

namespace tolvane {

Result<Stamp, IoError> read_stamp(const std::filesystem::path& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return fail(last_io_error());
  if (!S_ISREG(st.st_mode)) return fail(io_error_with_text("Not an ordinary font file", EINVAL));
  if (st.st_mtim.tv_sec < 0 || st.st_mtim.tv_nsec < 0 || st.st_mtim.tv_nsec > 999'999'999)
    return fail(io_error_with_text("modification time before 1970", EINVAL));
  return Stamp{static_cast<std::uint64_t>(st.st_size),
               static_cast<std::uint64_t>(st.st_mtim.tv_sec),
               static_cast<std::uint32_t>(st.st_mtim.tv_nsec)};
}

// The first part names the release whose records last changed meaning; a new one rebuilds every
// cache that the releases before it wrote.
std::string font_cache_policy() {
  return fmt::format("ambrel-app-8-own-script-letters:wexo-fontindex-0.1.0:cldr-{}:schema-{}:{}",
                     "48.2", kCacheSchema, limits_debug_text(Limits{}));
}

bool json_node_count_within(std::string_view text, std::uint64_t limit) {
  return json_node_count(text, limit) <= limit;
}

std::uint64_t json_node_count(std::string_view text, std::uint64_t limit) {
  std::uint64_t count = 0;
  const char* p = text.data();
  const char* const end = p + text.size();
  while (p < end) {
    const char c = *p++;
    if (c == '"') {
      // To the closing quote; a backslash takes the byte after it along.
      for (;;) {
        if (p == end) return count;
        const char d = *p++;
        if (d == '"') break;
        if (d == '\\') {
          if (p == end) return count;
          ++p;
        }
      }
    } else if (c != '[' && c != '{' && c != ',') {
      continue;
    }
    if (++count > limit) return count;
  }
  return count;
}

PartialMissing collect_partial_missing(const std::vector<FaceRecord>& faces) {
  PartialMissing out;
  out.reserve(faces.size());
  for (const auto& face : faces) {
    auto& pairs = out.emplace_back();
    for (const auto& row : face.languages) {
      if (row.missing.size() <= 32) continue;
      std::string text;
      for (const char32_t c : row.missing) append_utf8(text, c);
      pairs.emplace_back(row.code, std::move(text));
    }
  }
  return out;
}

void restore_partial_missing(CachedFiles& files) {
  for (auto& [path, entry] : files) {
    const std::size_t n = std::min(entry.faces.size(), entry.partial_missing.size());
    for (std::size_t k = 0; k < n; ++k) {
      for (const auto& [code, text] : entry.partial_missing[k]) {
        for (auto& row : entry.faces[k].languages) {
          if (row.code != code || row.grade != Grade::Partial) continue;
          row.missing.clear();
          for_each_code_point(text, [&](char32_t c) { row.missing.push_back(c); });
          break;
        }
      }
    }
  }
}

std::uint64_t decoded_name_bytes(const FaceNames& names) {
  std::uint64_t total = 0;
  for (const auto field : kNameFields)
    if (const auto& text = names.*field) total = saturating_add(total, text->size());
  for (const LocalizedName& entry : names.localized)
    total = saturating_add(total, saturating_add(entry.language.size(), entry.value.size()));
  return total;
}

namespace {

std::uint64_t scalar_count(std::string_view text) {
  std::uint64_t n = 0;
  for_each_code_point(text, [&](char32_t) { ++n; });
  return n;
}

// The bounds of one face's record that the loader checks after reading it.
bool face_record_within_bounds(const FaceRecord& face) {
  const Limits limits;
  if (face.tables.size() > limits.max_tables || face.glyph_count > limits.max_glyphs ||
      face.names.localized.size() > CacheLimits::kLocalizedNamesPerFace ||
      face.languages.size() > CacheLimits::kLanguageRowsPerFace ||
      face.scripts.size() > CacheLimits::kScriptsPerFace ||
      face.axes.size() > CacheLimits::kAxesPerFace ||
      face.instances.size() > CacheLimits::kInstancesPerFace)
    return false;
  return std::all_of(face.languages.begin(), face.languages.end(), [](const LanguageCoverage& row) {
    return row.missing.size() <= CacheLimits::kMissingPerList;
  });
}

// The bounds of an entry's complete missing lists that the loader checks.
bool partial_missing_within_bounds(const PartialMissing& partial_missing) {
  for (const auto& pairs : partial_missing) {
    if (pairs.size() > CacheLimits::kPartialPairsPerFace) return false;
    for (const auto& [code, text] : pairs)
      if (code.size() > CacheLimits::kLanguageCodeBytes ||
          scalar_count(text) > CacheLimits::kMissingPerList)
        return false;
  }
  return true;
}

// The decoded name bytes of the entry's faces in all, when the entry keeps within the loader's
// bounds; the names are counted once for the bound of each face and the budget's total.
std::optional<std::uint64_t> name_bytes_within_bounds(const CachedFile& entry,
                                                      std::span<const FaceRecord> faces) {
  if (faces.size() > Limits{}.max_faces || entry.encoded_size > CacheLimits::kFileBytes ||
      entry.partial_missing.size() != faces.size() ||
      !partial_missing_within_bounds(entry.partial_missing))
    return std::nullopt;
  std::uint64_t total = 0;
  for (const FaceRecord& face : faces) {
    const std::uint64_t bytes = decoded_name_bytes(face.names);
    if (!face_record_within_bounds(face) || bytes > CacheLimits::kDecodedNameBytesPerFace)
      return std::nullopt;
    total = saturating_add(total, bytes);
  }
  return total;
}

}  // namespace

bool cache_entry_within_bounds(const CachedFile& entry, std::span<const FaceRecord> faces) {
  return name_bytes_within_bounds(entry, faces).has_value();
}

bool admit_cache_entry(EntryBudget& budget, const std::filesystem::path& path,
                       const CachedFile& entry) {
  return admit_cache_entry(budget, path, entry, entry.faces);
}

bool admit_cache_entry(EntryBudget& budget, const std::filesystem::path& path,
                       const CachedFile& entry, std::span<const FaceRecord> faces) {
  const std::uint64_t path_bytes = path.native().size();
  const std::uint64_t six_per_byte = path_bytes > UINT64_MAX / 6 ? UINT64_MAX : path_bytes * 6;
  const std::uint64_t cost = saturating_add(saturating_add(entry.encoded_size, six_per_byte), 16);
  const std::uint64_t bytes = saturating_add(budget.bytes, cost);
  const std::uint64_t face_count = saturating_add(budget.faces, faces.size());
  const std::uint64_t nodes = saturating_add(budget.nodes, entry.encoded_nodes);
  const auto entry_name_bytes = name_bytes_within_bounds(entry, faces);
  if (!entry_name_bytes) return false;
  const std::uint64_t name_bytes = saturating_add(budget.name_bytes, *entry_name_bytes);
  if (bytes > CacheLimits::kEntryBudgetLimit || face_count > CacheLimits::kFaces ||
      nodes > CacheLimits::kNodes || name_bytes > CacheLimits::kDecodedNameBytes)
    return false;
  budget.bytes = bytes;
  budget.faces = face_count;
  budget.nodes = nodes;
  budget.name_bytes = name_bytes;
  return true;
}

namespace {

Cache empty_cache() {
  Cache c;
  c.policy = font_cache_policy();
  return c;
}

LoadedCache refused(std::string warning) {
  return {empty_cache(), std::move(warning)};
}

// A record's field where the readers will find it: the member `key` of the object form, or
// element `index` (its place in declaration order) of the array form.
std::optional<json::Value> record_field(json::Value record, std::string_view key,
                                        std::size_t index) {
  if (record.is_object()) return record.find(key);
  if (!record.is_array() || index >= record.size()) return std::nullopt;
  auto it = record.elements().begin();
  for (std::size_t i = 0; i < index; ++i) ++it;
  return *it;
}

constexpr const char* kNameRecordWarning =
    "The font cache exceeds its name-record limit; rebuilding it";
constexpr const char* kDecodedNameWarning =
    "The font cache exceeds its decoded-name limit; rebuilding it";

struct NameCount {
  std::uint64_t bytes = 0;
  bool too_many_records = false;
};

// What one face's packed names expand to.
NameCount face_name_count(json::Value face) {
  NameCount out;
  const auto names = record_field(face, "names", 4);
  if (!names) return out;
  const auto strings = record_field(*names, "strings", 0);
  if (!strings || !strings->is_array()) return out;
  // Index the strings once so each lookup is direct.
  std::vector<std::uint64_t> lengths;
  lengths.reserve(strings->size());
  for (const json::Value s : strings->elements())
    lengths.push_back(s.is_string() ? s.as_string().size() : 0);
  auto length_of = [&](json::Value n) -> std::uint64_t {
    if (n.kind() != json::Kind::UInt || n.as_uint() >= lengths.size()) return 0;
    return lengths[n.as_uint()];
  };
  if (const auto fields = record_field(*names, "fields", 1); fields && fields->is_array())
    for (const json::Value n : fields->elements())
      out.bytes = saturating_add(out.bytes, length_of(n));
  if (const auto localized = record_field(*names, "localized", 2);
      localized && localized->is_array()) {
    if (localized->size() > CacheLimits::kLocalizedNamesPerFace) {
      out.too_many_records = true;
      return out;
    }
    for (const json::Value row : localized->elements()) {
      if (!row.is_array() || row.size() == 0) continue;
      std::size_t k = 0;
      for (const json::Value e : row.elements()) {
        if (k == 0 || k == 2) out.bytes = saturating_add(out.bytes, length_of(e));
        if (++k > 2) break;
      }
    }
  }
  return out;
}

// The faces of one entry of the files map, as its reader would find them.
std::optional<json::Value> entry_faces(json::Value entry) {
  auto faces = record_field(entry, "faces", 1);
  if (!faces || !faces->is_array()) return std::nullopt;
  return faces;
}

// The packed names of the faces must not expand beyond their bounds; checked on the parsed
// value, before any record is built. The records around the names are looked at in both of
// their forms, since the readers would expand names given in either.
std::optional<std::string> check_name_limits(json::Value root) {
  const auto files = record_field(root, "files", 2);
  if (!files || !files->is_object() || files->size() == 0) return std::nullopt;
  std::uint64_t total = 0;
  for (const auto& member : files->members()) {
    const auto faces = entry_faces(member.value);
    if (!faces) continue;
    for (const json::Value face : faces->elements()) {
      const NameCount count = face_name_count(face);
      if (count.too_many_records) return kNameRecordWarning;
      total = saturating_add(total, count.bytes);
      if (count.bytes > CacheLimits::kDecodedNameBytesPerFace ||
          total > CacheLimits::kDecodedNameBytes)
        return kDecodedNameWarning;
    }
  }
  return std::nullopt;
}

bool is_absolute_text(const std::filesystem::path& p) {
  return !p.native().empty() && p.native()[0] == '/';
}

constexpr const char* kFaceCountWarning =
    "The font cache exceeds its face-count limit; rebuilding it";
constexpr const char* kInconsistentWarning = "The font cache is inconsistent; rebuilding it";

std::optional<std::string> check_entries(const CachedFiles& files) {
  const Limits limits;
  std::uint64_t faces_so_far = 0;
  for (const auto& [path, entry] : files) {
    faces_so_far = saturating_add(faces_so_far, entry.faces.size());
    if (!is_absolute_text(path) || faces_so_far > CacheLimits::kFaces ||
        entry.faces.size() > limits.max_faces || entry.encoded_size > CacheLimits::kFileBytes ||
        entry.partial_missing.size() != entry.faces.size() ||
        !partial_missing_within_bounds(entry.partial_missing))
      return kFaceCountWarning;
    for (std::size_t k = 0; k < entry.faces.size(); ++k) {
      const FaceRecord& face = entry.faces[k];
      if (compare_paths(face.path, path) != 0 || face.file_size != entry.stamp.size ||
          face.id.index != k || face.id.sha256 != entry.faces[0].id.sha256 ||
          !face_record_within_bounds(face))
        return kInconsistentWarning;
    }
  }
  return std::nullopt;
}

// ---- The saved form, read on all cores ----
//
// A cache that this program saved is one object: its schema and policy, then "files", an object
// of one small object per font file. Such a text is cut at its entries with one pass that only
// follows strings and brackets; each entry is then parsed and read on its own, on all cores. The
// pieces are checked as they are cut (no white space, nothing between them but the separators,
// every entry an object), so the whole is a valid JSON text exactly when every piece parses.
// Anything else, or any piece that fails, is left to the reading of the whole text, which gives
// the same cache or the exact error.

constexpr std::size_t kNowhere = std::string_view::npos;

// The end of the string that opens at `at`, past its closing quote.
std::size_t string_end(std::string_view text, std::size_t at) {
  const char* const begin = text.data();
  const char* p = begin + at + 1;
  const char* const end = begin + text.size();
  while (p < end) {
    const char* quote = static_cast<const char*>(std::memchr(p, '"', end - p));
    if (quote == nullptr) return kNowhere;
    // Escaped when an odd run of backslashes stands before it.
    std::size_t slashes = 0;
    for (const char* q = quote; q > p && q[-1] == '\\'; --q) ++slashes;
    if (slashes % 2 == 0) return static_cast<std::size_t>(quote + 1 - begin);
    p = quote + 1;
  }
  return kNowhere;
}

// The end of the array or object that opens at `at`, past its closing bracket. The kinds of the
// brackets are not matched: the parse of the piece does that.
std::size_t container_end(std::string_view text, std::size_t at) {
  std::size_t depth = 0;
  for (std::size_t p = at; p < text.size();) {
    const char c = text[p];
    if (c == '"') {
      p = string_end(text, p);
      if (p == kNowhere) return kNowhere;
      continue;
    }
    if (c == '{' || c == '[') {
      ++depth;
    } else if (c == '}' || c == ']') {
      if (--depth == 0) return p + 1;
    }
    ++p;
  }
  return kNowhere;
}

std::size_t value_end(std::string_view text, std::size_t at) {
  if (at >= text.size()) return kNowhere;
  if (text[at] == '"') return string_end(text, at);
  if (text[at] == '{' || text[at] == '[') return container_end(text, at);
  std::size_t p = at;
  while (p < text.size() && text[p] != ',' && text[p] != '}' && text[p] != ']') ++p;
  return p;
}

struct SavedEntry {
  std::string_view key;    // with its quotes
  std::string_view value;  // an object
  std::size_t piece = 0;   // where the text after the previous entry begins (its comma)
};

struct SavedLayout {
  std::size_t files_begin = 0;  // the files object, from its '{' to past its '}'
  std::size_t files_end = 0;
  std::vector<SavedEntry> entries;
};

bool at(std::string_view text, std::size_t p, char c) {
  return p < text.size() && text[p] == c;
}

// What follows a member of an object: a comma before the next member, or the closing brace; the
// cursor is moved past it.
enum class After { Next, End, Bad };
After after_member(std::string_view text, std::size_t& p) {
  if (at(text, p, ',')) {
    ++p;
    return After::Next;
  }
  if (!at(text, p, '}')) return After::Bad;
  ++p;
  return After::End;
}

std::optional<SavedLayout> saved_layout(std::string_view text) {
  SavedLayout layout;
  bool found = false;
  if (!at(text, 0, '{') || at(text, 1, '}')) return std::nullopt;
  std::size_t p = 1;
  for (;;) {
    if (!at(text, p, '"')) return std::nullopt;
    const std::size_t key_end = string_end(text, p);
    if (key_end == kNowhere || !at(text, key_end, ':')) return std::nullopt;
    const std::string_view key = text.substr(p + 1, key_end - p - 2);
    // A key spelt with escapes could name "files" too.
    if (key.find('\\') != std::string_view::npos) return std::nullopt;
    p = key_end + 1;
    if (key == "files") {
      if (found || !at(text, p, '{')) return std::nullopt;
      found = true;
      layout.files_begin = p++;
      if (at(text, p, '}')) {
        ++p;
      } else {
        for (std::size_t piece = p;;) {
          if (!at(text, p, '"')) return std::nullopt;
          const std::size_t path_end = string_end(text, p);
          if (path_end == kNowhere || !at(text, path_end, ':') || !at(text, path_end + 1, '{'))
            return std::nullopt;
          const std::size_t end = container_end(text, path_end + 1);
          if (end == kNowhere) return std::nullopt;
          layout.entries.push_back(
              {text.substr(p, path_end - p), text.substr(path_end + 1, end - path_end - 1), piece});
          p = end;
          piece = end;
          const After next = after_member(text, p);
          if (next == After::Bad) return std::nullopt;
          if (next == After::End) break;
        }
      }
      layout.files_end = p;
    } else {
      p = value_end(text, p);
      if (p == kNowhere) return std::nullopt;
    }
    const After next = after_member(text, p);
    if (next == After::Bad) return std::nullopt;
    if (next == After::End) break;
  }
  if (!found || p != text.size()) return std::nullopt;
  return layout;
}

// Entries are shallow; a deeper one is left to the whole reading, whose depth limit counts the
// two levels around it.
constexpr std::size_t kEntryDepth = 16;

struct ReadEntry {
  std::filesystem::path path;
  CachedFile entry;
  std::uint64_t nodes = 0;       // the node count of the text from the end of the previous entry
  std::uint64_t name_bytes = 0;  // decoded names of its faces
};

// One entry read on its own, or nothing when anything about it is left to the whole reading.
std::optional<ReadEntry> read_saved_entry(std::string_view text, const SavedEntry& saved) {
  ReadEntry out;
  const std::string_view raw = saved.key.substr(1, saved.key.size() - 2);
  const bool plain = std::none_of(raw.begin(), raw.end(), [](char c) {
    return c == '\\' || static_cast<unsigned char>(c) < 0x20;
  });
  if (plain && is_valid_utf8(raw)) {
    out.path = std::filesystem::path(std::string(raw));
  } else {
    auto key = json::parse(std::string(saved.key));
    if (!key || !key->root().is_string()) return std::nullopt;
    out.path = std::filesystem::path(std::string(key->root().as_string()));
  }
  auto doc = json::parse(std::string(saved.value), {.max_depth = kEntryDepth});
  if (!doc) return std::nullopt;
  const json::Value value = doc->root();
  if (const auto faces = entry_faces(value)) {
    for (const json::Value face : faces->elements()) {
      const NameCount count = face_name_count(face);
      if (count.too_many_records || count.bytes > CacheLimits::kDecodedNameBytesPerFace)
        return std::nullopt;
      out.name_bytes = saturating_add(out.name_bytes, count.bytes);
    }
  }
  auto entry = json::read<CachedFile>(value);
  if (!entry) return std::nullopt;
  out.entry = std::move(*entry);
  out.entry.encoded_nodes = saturating_add(json::text_node_count(value), 2);
  const std::size_t piece_end =
      static_cast<std::size_t>(saved.value.data() - text.data()) + saved.value.size();
  out.nodes = json_node_count(text.substr(saved.piece, piece_end - saved.piece), UINT64_MAX);
  return out;
}

// The checks that follow the reading, on the cache it gave.
LoadedCache checked_cache(Cache cache) {
  if (cache.schema != kCacheSchema || cache.policy != font_cache_policy())
    return refused("The font cache uses an older parser policy; rebuilding it");
  if (cache.files.size() > CacheLimits::kFiles)
    return refused("The font cache exceeds its file-count limit; rebuilding it");
  if (auto warning = check_entries(cache.files)) return refused(std::move(*warning));
  restore_partial_missing(cache.files);
  cache.dirty = false;
  return {std::move(cache), std::nullopt};
}

// Another parser's cache, dropped silently.
bool foreign_policy(json::Value root) {
  if (!root.is_object()) return false;
  const auto schema = root.find("schema");
  const auto policy = root.find("policy");
  return schema && schema->kind() == json::Kind::UInt && schema->as_uint() == kCacheSchema &&
         policy && policy->is_string() && policy->as_string() != font_cache_policy();
}

}  // namespace

std::optional<LoadedCache> font_cache_from_saved_text(std::string_view text) {
  if (text.size() > json::kMaxTextBytes) return std::nullopt;
  auto layout = saved_layout(text);
  if (!layout) return std::nullopt;
  const auto& saved = layout->entries;
  std::vector<std::optional<ReadEntry>> read(saved.size());
  std::atomic<bool> failed{false};
  // The records take about three times their text, allocated by the threads that read them.
  const std::size_t heap_per_thread = text.size() * 3 / hardware_workers();
  parallel_ranges(saved.size(), 64, [&](std::size_t first, std::size_t last) {
    prepare_heap_once_per_thread(heap_per_thread);
    for (std::size_t i = first; i < last && !failed.load(std::memory_order_relaxed); ++i) {
      read[i] = read_saved_entry(text, saved[i]);
      if (!read[i]) failed.store(true, std::memory_order_relaxed);
    }
  });
  if (failed) return std::nullopt;

  // Everything around the entries: the envelope, with the files object emptied.
  const std::size_t after_entries =
      saved.empty() ? layout->files_begin + 1
                    : static_cast<std::size_t>(saved.back().value.data() - text.data()) +
                          saved.back().value.size();
  std::uint64_t nodes =
      saturating_add(json_node_count(text.substr(0, layout->files_begin + 1), UINT64_MAX),
                     json_node_count(text.substr(after_entries), UINT64_MAX));
  std::uint64_t name_bytes = 0;
  for (const auto& entry : read) {
    nodes = saturating_add(nodes, entry->nodes);
    name_bytes = saturating_add(name_bytes, entry->name_bytes);
  }
  if (nodes > CacheLimits::kNodes || name_bytes > CacheLimits::kDecodedNameBytes)
    return std::nullopt;

  std::string envelope;
  envelope.reserve(text.size() - (layout->files_end - layout->files_begin) + 2);
  envelope.append(text.substr(0, layout->files_begin)).append("{}");
  envelope.append(text.substr(layout->files_end));
  auto doc = json::parse(std::move(envelope));
  if (!doc) return std::nullopt;
  if (foreign_policy(doc->root())) return LoadedCache{empty_cache(), std::nullopt};
  auto cache = cache_from_value(doc->root());
  if (!cache) return std::nullopt;
  for (auto& entry : read) {
    // Saved in path order, so the end is the place to try first.
    const auto before = cache->files.size();
    cache->files.emplace_hint(cache->files.end(), std::move(entry->path), std::move(entry->entry));
    if (cache->files.size() == before) return std::nullopt;  // a path given twice
  }
  return checked_cache(std::move(*cache));
}

void write_stamp_json(json::Writer& out, const Stamp& stamp) {
  json::write(out, stamp);
}

void write_cached_file_json(json::Writer& out, const CachedFile& entry) {
  json::write(out, entry);
}

json::JsonResult<std::string> write_cache_json(const CachedFiles& files) {
  // Room for the whole text at once, as the entry budget counts it: a library of tens of
  // megabytes would otherwise hold its old and its grown buffer at the same time.
  std::uint64_t bound = CacheLimits::kEntryBudgetStart;
  for (const auto& [path, entry] : files)
    bound =
        saturating_add(bound, saturating_add(entry.encoded_size, 6 * path.native().size() + 16));
  std::string out;
  out.reserve(static_cast<std::size_t>(std::min(bound, CacheLimits::kFileBytes + 1)));
  json::Writer w(out);
  w.begin_object();
  w.key("schema");
  w.integer(kCacheSchema);
  w.key("policy");
  w.string(font_cache_policy());
  w.key("files");
  w.begin_object();
  for (const auto& [path, entry] : files) {
    // A path that is not UTF-8 cannot be a key: its entry is left out, never the whole save.
    if (!is_valid_utf8(path.native())) continue;
    w.key(path.native());
    write_cached_file_json(w, entry);
    if (!w.ok()) return fail(w.error());
  }
  w.end_object();
  w.end_object();
  return out;
}

Result<Cache, std::string> cache_from_value(json::Value value) {
  return json::read<Cache>(value);
}

std::uint64_t measure_cached_file(const CachedFile& entry) {
  return measure_cache_entry(entry).encoded_size;
}

EntryMeasure measure_cache_entry(const CachedFile& entry) {
  CachedFile zeroed_size = entry;
  zeroed_size.encoded_size = 0;
  std::string out;
  out.reserve(128);
  json::Writer w(out);
  write_cached_file_json(w, zeroed_size);
  // An entry that cannot be written fits no budget.
  if (!w.ok()) return {CacheLimits::kFileBytes, CacheLimits::kNodes};
  // Its key and the comma before it are two nodes more.
  return {saturating_add(out.size(), 64), saturating_add(json_node_count(out, UINT64_MAX), 2)};
}

LoadedCache load_font_cache(const std::filesystem::path& data_dir) {
  const std::filesystem::path path = data_dir / kFontCacheFileName;
  // The load allocates about three times the text for the records, and the first library's
  // copies follow. The heap is readied for it in one step.
  if (struct stat st{}; ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode))
    prepare_heap(
        static_cast<std::size_t>(std::min<std::uint64_t>(st.st_size, CacheLimits::kFileBytes) * 5));
  auto text = read_limited_text(path, CacheLimits::kFileBytes);
  if (!text) {
    if (is_not_found(text.error())) return {empty_cache(), std::nullopt};
    return refused(
        fmt::format("The font cache could not be read; rebuilding it: {}", text.error().text));
  }
  return font_cache_from_text(std::move(*text));
}

LoadedCache font_cache_from_text(std::string text) {
  if (auto saved = font_cache_from_saved_text(text)) return std::move(*saved);
  return font_cache_from_whole_text(std::move(text));
}

LoadedCache font_cache_from_whole_text(std::string text) {
  const std::uint64_t nodes = json_node_count(text, CacheLimits::kNodes);
  if (nodes > CacheLimits::kNodes)
    return refused("The font cache exceeds its metadata-node limit; rebuilding it");
  // The count is a little above the parser's own for a cache we wrote: room for it all at once.
  auto doc = json::parse(std::move(text), {.expected_nodes = static_cast<std::size_t>(nodes)});
  if (!doc)
    return refused(fmt::format("The font cache is invalid; rebuilding it: {}", doc.error()));
  const json::Value root = doc->root();
  if (auto warning = check_name_limits(root)) return refused(std::move(*warning));
  if (foreign_policy(root)) return {empty_cache(), std::nullopt};
  auto cache = cache_from_value(root);
  if (!cache)
    return refused(fmt::format("The font cache is invalid; rebuilding it: {}", cache.error()));
  return checked_cache(std::move(*cache));
}

bool font_cache_save_needed(const std::filesystem::path& data_dir, const Cache& cache) {
  std::error_code ec;
  return cache.dirty || !std::filesystem::is_regular_file(data_dir / kFontCacheFileName, ec);
}

std::optional<std::string> save_font_cache(const std::filesystem::path& data_dir,
                                           const Cache& cache) {
  if (!font_cache_save_needed(data_dir, cache)) return std::nullopt;
  return write_font_cache(data_dir, cache);
}

std::optional<std::string> write_font_cache(const std::filesystem::path& data_dir,
                                            const Cache& cache) {
  const std::filesystem::path path = data_dir / kFontCacheFileName;
  if (auto made = create_data_directory(data_dir); !made)
    return fmt::format("Cannot create the font-cache directory: {}", made.error().text);
  auto text = write_cache_json(cache.files);
  if (!text) return fmt::format("Cannot encode the font cache: {}", text.error());
  if (text->size() > CacheLimits::kFileBytes)
    return std::string("The font cache exceeds its storage limit; this scan was not cached");
  if (auto written = write_atomically(path, *text); !written)
    return fmt::format("Cannot save the font cache: {}", written.error().text);
  return std::nullopt;
}

}  // namespace tolvane

namespace tolvane::json {

JsonResult<CachedFiles> Codec<CachedFiles>::read(Value value, const ReadOptions& options) {
  if (!value.is_object()) return fail(invalid_type(value, "a map"));
  // The entries are decoded on all cores, most of a large cache's load; the first failure in
  // member order is the one reported, as when they are read one after another.
  const std::vector<Member> members = value.members();
  std::vector<std::optional<JsonResult<CachedFile>>> entries(members.size());
  parallel_ranges(members.size(), 64, [&](std::size_t first, std::size_t last) {
    for (std::size_t i = first; i < last; ++i) {
      entries[i].emplace(json::read<CachedFile>(members[i].value, options));
      if (*entries[i]) (*entries[i])->encoded_nodes = text_node_count(members[i].value);
    }
  });
  CachedFiles files;
  for (std::size_t i = 0; i < members.size(); ++i) {
    JsonResult<CachedFile>& entry = *entries[i];
    if (!entry) return fail(std::move(entry).error());
    entry->encoded_nodes = saturating_add(entry->encoded_nodes, 2);
    // Members come in byte order of their keys, which is nearly always the map's path order:
    // the end is the place to try first.
    files.insert_or_assign(files.end(), std::filesystem::path(std::string(members[i].key)),
                           std::move(*entry));
  }
  return files;
}

}  // namespace tolvane::json
