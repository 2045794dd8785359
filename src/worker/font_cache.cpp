#include "worker/font_cache.h"

#include <fmt/format.h>
#include <sys/stat.h>

#include <cerrno>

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

std::string font_cache_policy() {
  return fmt::format("ambrel-app-6-preview-metrics:wexo-fontindex-0.1.0:cldr-{}:schema-{}:{}",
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

bool admit_cache_entry(EntryBudget& budget, const std::filesystem::path& path,
                       const CachedFile& entry) {
  const std::uint64_t path_bytes = path.native().size();
  const std::uint64_t six_per_byte = path_bytes > UINT64_MAX / 6 ? UINT64_MAX : path_bytes * 6;
  const std::uint64_t cost = saturating_add(saturating_add(entry.encoded_size, six_per_byte), 16);
  const std::uint64_t bytes = saturating_add(budget.bytes, cost);
  const std::uint64_t faces = saturating_add(budget.faces, entry.faces.size());
  const std::uint64_t nodes = saturating_add(budget.nodes, entry.encoded_nodes);
  std::uint64_t name_bytes = budget.name_bytes;
  for (const FaceRecord& face : entry.faces)
    name_bytes = saturating_add(name_bytes, decoded_name_bytes(face.names));
  if (bytes > CacheLimits::kEntryBudgetLimit || faces > CacheLimits::kFaces ||
      nodes > CacheLimits::kNodes || name_bytes > CacheLimits::kDecodedNameBytes)
    return false;
  budget.bytes = bytes;
  budget.faces = faces;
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

// The packed names of the faces must not expand beyond their bounds; checked on the parsed
// value, before any record is built. The records around the names are looked at in both of
// their forms, since the readers would expand names given in either.
std::optional<std::string> check_name_limits(json::Value root) {
  const auto files = record_field(root, "files", 2);
  if (!files || !files->is_object() || files->size() == 0) return std::nullopt;
  std::uint64_t total = 0;
  for (const auto& member : files->members()) {
    const auto faces = record_field(member.value, "faces", 1);
    if (!faces || !faces->is_array()) continue;
    for (const json::Value face : faces->elements()) {
      const auto names = record_field(face, "names", 4);
      if (!names) continue;
      const auto strings = record_field(*names, "strings", 0);
      if (!strings || !strings->is_array()) continue;
      // Index the strings once so each lookup is direct.
      std::vector<std::uint64_t> lengths;
      lengths.reserve(strings->size());
      for (const json::Value s : strings->elements())
        lengths.push_back(s.is_string() ? s.as_string().size() : 0);
      auto length_of = [&](json::Value n) -> std::uint64_t {
        if (n.kind() != json::Kind::UInt || n.as_uint() >= lengths.size()) return 0;
        return lengths[n.as_uint()];
      };
      std::uint64_t count = 0;
      if (const auto fields = record_field(*names, "fields", 1); fields && fields->is_array())
        for (const json::Value n : fields->elements()) count = saturating_add(count, length_of(n));
      if (const auto localized = record_field(*names, "localized", 2);
          localized && localized->is_array()) {
        if (localized->size() > CacheLimits::kLocalizedNamesPerFace)
          return "The font cache exceeds its name-record limit; rebuilding it";
        for (const json::Value row : localized->elements()) {
          if (!row.is_array() || row.size() == 0) continue;
          std::size_t k = 0;
          for (const json::Value e : row.elements()) {
            if (k == 0 || k == 2) count = saturating_add(count, length_of(e));
            if (++k > 2) break;
          }
        }
      }
      total = saturating_add(total, count);
      if (count > CacheLimits::kDecodedNameBytesPerFace || total > CacheLimits::kDecodedNameBytes)
        return "The font cache exceeds its decoded-name limit; rebuilding it";
    }
  }
  return std::nullopt;
}

bool is_absolute_text(const std::filesystem::path& p) {
  return !p.native().empty() && p.native()[0] == '/';
}

std::uint64_t scalar_count(std::string_view text) {
  std::uint64_t n = 0;
  for_each_code_point(text, [&](char32_t) { ++n; });
  return n;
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
        entry.partial_missing.size() != entry.faces.size())
      return kFaceCountWarning;
    for (const auto& pairs : entry.partial_missing) {
      if (pairs.size() > CacheLimits::kPartialPairsPerFace) return kFaceCountWarning;
      for (const auto& [code, text] : pairs)
        if (code.size() > CacheLimits::kLanguageCodeBytes ||
            scalar_count(text) > CacheLimits::kMissingPerList)
          return kFaceCountWarning;
    }
    for (std::size_t k = 0; k < entry.faces.size(); ++k) {
      const FaceRecord& face = entry.faces[k];
      if (compare_paths(face.path, path) != 0 || face.file_size != entry.stamp.size ||
          face.id.index != k || face.id.sha256 != entry.faces[0].id.sha256 ||
          face.tables.size() > limits.max_tables || face.glyph_count > limits.max_glyphs ||
          face.names.localized.size() > CacheLimits::kLocalizedNamesPerFace ||
          face.languages.size() > CacheLimits::kLanguageRowsPerFace ||
          face.scripts.size() > CacheLimits::kScriptsPerFace ||
          face.axes.size() > CacheLimits::kAxesPerFace ||
          face.instances.size() > CacheLimits::kInstancesPerFace)
        return kInconsistentWarning;
      for (const auto& row : face.languages)
        if (row.missing.size() > CacheLimits::kMissingPerList) return kInconsistentWarning;
    }
  }
  return std::nullopt;
}

}  // namespace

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
  // The load allocates about five times the text: the parser's table (about the text's size),
  // the records (about three times) and the first library's copies (in the pages of the text
  // and the table, dropped by then). The heap is readied for it in one step.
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
  const std::uint64_t nodes = json_node_count(text, CacheLimits::kNodes);
  if (nodes > CacheLimits::kNodes)
    return refused("The font cache exceeds its metadata-node limit; rebuilding it");
  // The count is a little above the parser's own for a cache we wrote: room for it all at once.
  auto doc = json::parse(std::move(text), {.expected_nodes = static_cast<std::size_t>(nodes)});
  if (!doc)
    return refused(fmt::format("The font cache is invalid; rebuilding it: {}", doc.error()));
  const json::Value root = doc->root();
  if (auto warning = check_name_limits(root)) return refused(std::move(*warning));
  if (root.is_object()) {
    const auto schema = root.find("schema");
    const auto policy = root.find("policy");
    if (schema && schema->kind() == json::Kind::UInt && schema->as_uint() == kCacheSchema &&
        policy && policy->is_string() && policy->as_string() != font_cache_policy())
      return {empty_cache(), std::nullopt};  // another parser's cache: dropped silently
  }
  auto cache = cache_from_value(root);
  if (!cache)
    return refused(fmt::format("The font cache is invalid; rebuilding it: {}", cache.error()));
  if (cache->schema != kCacheSchema || cache->policy != font_cache_policy())
    return refused("The font cache uses an older parser policy; rebuilding it");
  if (cache->files.size() > CacheLimits::kFiles)
    return refused("The font cache exceeds its file-count limit; rebuilding it");
  if (auto warning = check_entries(cache->files)) return refused(std::move(*warning));
  restore_partial_missing(cache->files);
  cache->dirty = false;
  return {std::move(*cache), std::nullopt};
}

std::optional<std::string> save_font_cache(const std::filesystem::path& data_dir,
                                           const Cache& cache) {
  const std::filesystem::path path = data_dir / kFontCacheFileName;
  std::error_code ec;
  if (!cache.dirty && std::filesystem::is_regular_file(path, ec)) return std::nullopt;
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
