#include "worker/font_cache.h"

#include <sys/stat.h>

#include <cerrno>

#include <fmt/format.h>

#include "base/utf8.h"
#include "fontindex/limits.h"

namespace tolvane {

Result<Stamp, IoError> read_stamp(const std::filesystem::path& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return fail(last_io_error());
  if (!S_ISREG(st.st_mode)) return fail(io_error_with_text("Not an ordinary font file", EINVAL));
  if (st.st_mtim.tv_sec < 0 || st.st_mtim.tv_nsec < 0 || st.st_mtim.tv_nsec > 999'999'999)
    return fail(io_error_with_text("modification time before 1970", EINVAL));
  return Stamp{static_cast<std::uint64_t>(st.st_size), static_cast<std::uint64_t>(st.st_mtim.tv_sec),
               static_cast<std::uint32_t>(st.st_mtim.tv_nsec)};
}

std::string font_cache_policy() {
  return fmt::format("ambrel-app-6-preview-metrics:wexo-fontindex-0.1.0:cldr-{}:schema-{}:{}",
                     "48.2", kCacheSchema, limits_debug_text(Limits{}));
}

bool json_node_count_within(std::string_view text, std::uint64_t limit) {
  std::uint64_t count = 0;
  bool in_string = false;
  bool escaped = false;
  for (const char c : text) {
    if (!in_string) {
      if (c == '[' || c == '{' || c == ',') {
        ++count;
      } else if (c == '"') {
        in_string = true;
      }
    } else if (escaped) {
      escaped = false;
    } else if (c == '\\') {
      escaped = true;
    } else if (c == '"') {
      ++count;
      in_string = false;
    }
    if (count > limit) return false;
  }
  return true;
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

bool admit_cache_entry(EntryBudget& budget, const std::filesystem::path& path,
                       const CachedFile& entry) {
  const std::uint64_t path_bytes = path.native().size();
  const std::uint64_t six_per_byte =
      path_bytes > UINT64_MAX / 6 ? UINT64_MAX : path_bytes * 6;
  const std::uint64_t cost =
      saturating_add(saturating_add(entry.encoded_size, six_per_byte), 16);
  const std::uint64_t bytes = saturating_add(budget.bytes, cost);
  const std::uint64_t faces = saturating_add(budget.faces, entry.faces.size());
  if (bytes > CacheLimits::kEntryBudgetLimit || faces > CacheLimits::kFaces) return false;
  budget.bytes = bytes;
  budget.faces = faces;
  return true;
}

}  // namespace tolvane
