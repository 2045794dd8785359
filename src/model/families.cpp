#include "model/families.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <map>
#include <numeric>
#include <unordered_map>
#include <utility>

#include "base/path_order.h"
#include "langs/catalogue.h"
#include "langs/unicode_text.h"
#include "model/catalogue_index.h"
#include "model/names.h"

namespace tolvane {
namespace {

using model_detail::catalogue_index;

struct FaceIdHash {
  std::size_t operator()(const FaceId& id) const noexcept {
    std::uint64_t head;
    std::memcpy(&head, id.sha256.data(), sizeof head);
    return static_cast<std::size_t>(head ^ (std::uint64_t{id.index} * 0x9E3779B97F4A7C15ull));
  }
};

// Byte order of the full lower-case forms, without building them while both names are ASCII
// (ASCII lower-cases alone; anything else may depend on its neighbours).
int compare_lowered(std::string_view a, std::string_view b) {
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    const auto ca = static_cast<unsigned char>(a[i]);
    const auto cb = static_cast<unsigned char>(b[i]);
    if (ca >= 0x80 || cb >= 0x80) return lower_case_full(a).compare(lower_case_full(b));
    const int la = ca >= 'A' && ca <= 'Z' ? ca + 32 : ca;
    const int lb = cb >= 'A' && cb <= 'Z' ? cb + 32 : cb;
    if (la != lb) return la - lb;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

// What the order inside a family reads of one face, computed once per face.
struct MemberKey {
  std::size_t face;
  StyleSortKey style;
  std::string style_name;
};

bool member_less(const MemberKey& a, const MemberKey& b, std::span<const FaceRecord> faces) {
  if (a.style != b.style) return a.style < b.style;
  const auto names = compare_names(a.style_name, b.style_name);
  if (names != 0) return names < 0;
  return faces[a.face].id < faces[b.face].id;
}

MemberKey member_key(std::size_t face, std::span<const FaceRecord> faces) {
  return {face, style_sort_key(faces[face]), style_name(faces[face])};
}

}  // namespace

FamilyKey family_key(const FaceRecord& face) {
  FamilyKey key;
  key.name = normalize_name(display_name(face));
  switch (face.cmap_kind.variant) {
    case CmapKind::Variant::Unicode: break;
    case CmapKind::Variant::Symbol: key.cmap_class = 1; break;
    case CmapKind::Variant::LegacyCodepage:
      key.cmap_class = 2;
      key.code_page = face.cmap_kind.code_page;
      break;
  }
  return key;
}

bool face_list_less(const FaceRecord& a, const FaceRecord& b) {
  const int names = compare_lowered(display_name(a), display_name(b));
  if (names != 0) return names < 0;
  return a.id < b.id;
}

void sort_face_list(std::vector<FaceRecord>& faces) {
  std::vector<std::string> keys;
  keys.reserve(faces.size());
  for (const auto& face : faces) keys.push_back(lower_case_full(display_name(face)));
  std::vector<std::size_t> order(faces.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    const int names = keys[a].compare(keys[b]);
    if (names != 0) return names < 0;
    return faces[a].id < faces[b].id;
  });
  std::vector<FaceRecord> sorted;
  sorted.reserve(faces.size());
  for (const std::size_t i : order) sorted.push_back(std::move(faces[i]));
  faces = std::move(sorted);
}

bool family_face_less(std::size_t a, std::size_t b, std::span<const FaceRecord> faces) {
  return member_less(member_key(a, faces), member_key(b, faces), faces);
}

std::vector<Family> build_families(std::span<const FaceRecord> faces,
                                   bool show_system_private_fonts) {
  constexpr std::size_t kNone = static_cast<std::size_t>(-1);
  std::unordered_map<FaceId, std::size_t, FaceIdHash> seen;  // the family of each FaceId
  std::map<FamilyKey, std::size_t> by_key;
  std::vector<Family> groups;
  seen.reserve(faces.size());

  for (std::size_t i = 0; i < faces.size(); ++i) {
    const FaceRecord& face = faces[i];
    if (!show_system_private_fonts && is_system_private(face)) continue;
    const auto [slot, is_new] = seen.try_emplace(face.id, kNone);
    if (is_new) {
      const auto [entry, created] = by_key.try_emplace(family_key(face), groups.size());
      if (created) {
        Family family;
        family.name = std::string(trim_white_space(display_name(face)));
        family.representative = i;
        groups.push_back(std::move(family));
      }
      slot->second = entry->second;
    }
    Family& family = groups[slot->second];
    family.all_faces.push_back(i);
    family.paths.push_back(face.path);
    if (is_new) family.faces.push_back(i);
  }

  const auto catalogue = catalogue_languages();
  std::vector<Family> families;
  families.reserve(groups.size());
  for (const auto& [key, index] : by_key) {
    Family& family = groups[index];

    std::stable_sort(family.paths.begin(), family.paths.end(), PathLess{});
    family.paths.erase(
        std::unique(family.paths.begin(), family.paths.end(),
                    [](const auto& a, const auto& b) { return compare_paths(a, b) == 0; }),
        family.paths.end());

    std::vector<MemberKey> members;
    members.reserve(family.faces.size());
    for (const std::size_t face : family.faces) members.push_back(member_key(face, faces));
    std::stable_sort(members.begin(), members.end(), [&](const MemberKey& a, const MemberKey& b) {
      return member_less(a, b, faces);
    });

    // Styles and their copies: distinct file digests per normalised style name.
    std::vector<std::pair<std::string, const std::array<std::uint8_t, 32>*>> styles;
    std::uint32_t language_bits = 0;
    for (std::size_t m = 0; m < members.size(); ++m) {
      const FaceRecord& face = faces[members[m].face];
      family.faces[m] = members[m].face;
      styles.emplace_back(normalize_name(members[m].style_name), &face.id.sha256);
      if (!face.cmap_kind.is_unicode()) continue;
      for (const auto& row : face.languages)
        if (row.grade != Grade::None)
          if (const auto at = catalogue_index(row.code)) language_bits |= 1u << *at;
    }
    std::sort(styles.begin(), styles.end(), [](const auto& a, const auto& b) {
      return a.first != b.first ? a.first < b.first : *a.second < *b.second;
    });
    family.style_count = 0;
    family.max_copies = 1;
    for (std::size_t s = 0; s < styles.size();) {
      std::size_t end = s + 1;
      std::size_t copies = 1;
      for (; end < styles.size() && styles[end].first == styles[s].first; ++end)
        if (*styles[end].second != *styles[end - 1].second) ++copies;
      ++family.style_count;
      family.max_copies = std::max(family.max_copies, copies);
      s = end;
    }
    family.representative = family.faces.front();
    for (std::size_t l = 0; l < catalogue.size(); ++l)
      if (language_bits & (1u << l)) family.languages.emplace(catalogue[l].code);
    families.push_back(std::move(family));
  }

  std::stable_sort(families.begin(), families.end(), [](const Family& a, const Family& b) {
    return compare_names(a.name, b.name) < 0;
  });
  return families;
}

}  // namespace tolvane
