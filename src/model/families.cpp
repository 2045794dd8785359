/*
 * Groups a face list, already in face_list_less order, into families and defines the orders the
 * library relies on. build_families leaves out system-private faces unless asked, links each
 * repeat of a FaceId to its first face, groups those first faces by FamilyKey, and then fills each
 * family's paths, member order, style and copy counts and languages in parallel. Last, it sorts
 * the families by name. LanguageCodes keeps catalogue languages as bits and iterates them through
 * a code order that is built once. sort_face_list lower-cases each name once and permutes the
 * records in place.
 */
#include "model/families.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <numeric>
#include <utility>

#include "base/parallel.h"
#include "base/path_order.h"
#include "base/unicode_text.h"
#include "langs/catalogue.h"
#include "model/catalogue_index.h"
#include "model/names.h"
#include "model/names_detail.h"

namespace tolvane {
namespace {

using model_detail::catalogue_index;

// Fewer than these are not worth a thread of their own.
constexpr std::size_t kFacesPerRange = 1024;
constexpr std::size_t kFamiliesPerRange = 512;

// Byte order of the full lower-case forms, without building them while both names are ASCII
// (ASCII lower-cases alone; anything else may depend on its neighbours).
int compare_lowered(std::string_view a, std::string_view b) {
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    const auto ca = static_cast<unsigned char>(a[i]);
    const auto cb = static_cast<unsigned char>(b[i]);
    // Once either name has a non-ASCII byte, both whole strings are lower-cased in full and
    // compared. A character's lower case may depend on its neighbours, so comparing byte by byte
    // would not be enough.
    if (ca >= 0x80 || cb >= 0x80) return lower_case_full(a).compare(lower_case_full(b));
    const int la = ca >= 'A' && ca <= 'Z' ? ca + 32 : ca;
    const int lb = cb >= 'A' && cb <= 'Z' ? cb + 32 : cb;
    // For example, 'B' (66) becomes 98 and 'a' stays 97, so "B" vs "a" returns 1.
    if (la != lb) return la - lb;
  }
  if (a.size() == b.size()) return 0;
  // When one name is a prefix of the other, the shorter sorts first: "ab" comes before "abc".
  return a.size() < b.size() ? -1 : 1;
}

// The FaceId order, with the digests compared as one block of bytes.
bool id_less(const FaceId& a, const FaceId& b) {
  const int digest = std::memcmp(a.sha256.data(), b.sha256.data(), a.sha256.size());
  return digest != 0 ? digest < 0 : a.index < b.index;
}

// What the order inside a family reads of one face, computed once per face.
struct MemberKey {
  std::size_t face;
  StyleSortKey style;
  std::string style_name;
  std::string normalized_style;
};

bool member_less(const MemberKey& a, const MemberKey& b, std::span<const FaceRecord> faces) {
  if (a.style != b.style) return a.style < b.style;
  // The style key ties, so the raw style names decide next, and the FaceId breaks any remaining
  // tie.
  const auto names = compare_names(a.style_name, b.style_name);
  if (names != 0) return names < 0;
  return faces[a.face].id < faces[b.face].id;
}

MemberKey member_key(std::size_t face, std::span<const FaceRecord> faces) {
  MemberKey key{face, {}, style_name(faces[face]), {}};
  // The normalised name must exist before the style key is computed, because style_sort_key_of
  // reads it.
  key.normalized_style = normalize_name(key.style_name);
  key.style = model_detail::style_sort_key_of(faces[face], key.normalized_style);
  return key;
}

// The catalogue codes as texts, and the catalogue indices in byte order of their codes.
struct CodeOrder {
  std::vector<std::string> codes;    // by catalogue index
  std::vector<std::size_t> by_rank;  // catalogue index of each rank
};

const CodeOrder& code_order() {
  static const CodeOrder& order = *[] {
    auto* out = new CodeOrder;
    const auto catalogue = catalogue_languages();
    for (const auto& language : catalogue) out->codes.emplace_back(language.code);
    out->by_rank.resize(catalogue.size());
    std::iota(out->by_rank.begin(), out->by_rank.end(), std::size_t{0});
    // by_rank lists catalogue indices by the byte order of their codes. This is the order in which
    // the LanguageCodes iterator visits them.
    std::sort(out->by_rank.begin(), out->by_rank.end(),
              [&](std::size_t a, std::size_t b) { return out->codes[a] < out->codes[b]; });
    return out;
  }();
  return order;
}

}  // namespace

LanguageCodes::LanguageCodes(std::initializer_list<std::string_view> codes) {
  for (const std::string_view code : codes) insert(code);
}

bool LanguageCodes::insert(std::string_view code) {
  const auto at = catalogue_index(code);
  // A code outside the catalogue has no bit, so it is rejected rather than stored.
  if (!at) return false;
  bits_ |= 1u << *at;
  return true;
}

bool LanguageCodes::contains(std::string_view code) const {
  const auto at = catalogue_index(code);
  return at && (bits_ & (1u << *at)) != 0;
}

std::size_t LanguageCodes::size() const {
  return static_cast<std::size_t>(std::popcount(bits_));
}

LanguageCodes::iterator LanguageCodes::end() const {
  return iterator(bits_, kCatalogueSize);
}

LanguageCodes LanguageCodes::from_bits(std::uint32_t bits) {
  LanguageCodes codes;
  // Bits beyond the catalogue are cleared. With 20 rows the mask is (1<<20)-1; with 32 rows the
  // mask is 0u-1u, which is all ones and avoids shifting by 32.
  codes.bits_ = bits & ((kCatalogueSize < 32 ? (1u << kCatalogueSize) : 0u) - 1u);
  return codes;
}

const std::string& LanguageCodes::iterator::operator*() const {
  const CodeOrder& order = code_order();
  // Rank, then catalogue index, then code text. The string lives in the static CodeOrder, so the
  // returned reference never dangles.
  return order.codes[order.by_rank[rank_]];
}

LanguageCodes::iterator& LanguageCodes::iterator::operator++() {
  ++rank_;
  skip();
  return *this;
}

// Advances to the next rank whose language bit is set, stopping at kCatalogueSize. Because end()
// is built with the same bits and that rank, the defaulted equality matches there.
void LanguageCodes::iterator::skip() {
  const CodeOrder& order = code_order();
  while (rank_ < kCatalogueSize && !(bits_ & (1u << order.by_rank[rank_]))) ++rank_;
}

FamilyKey family_key(const FaceRecord& face) {
  FamilyKey key;
  key.name = normalize_name(display_name(face));
  // Unicode keeps class 0 and code page 0, so only legacy code-page faces are split by code page.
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
  // The sort is stable, so faces with equal names and equal FaceIds keep their input order.
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    const int names = keys[a].compare(keys[b]);
    if (names != 0) return names < 0;
    return faces[a].id < faces[b].id;
  });
  // Applied in place, cycle by cycle: a second list of 20,000 records would be fresh memory.
  std::vector<bool> placed(faces.size(), false);
  for (std::size_t start = 0; start < faces.size(); ++start) {
    if (placed[start]) continue;
    FaceRecord held = std::move(faces[start]);
    std::size_t at = start;
    while (order[at] != start) {
      faces[at] = std::move(faces[order[at]]);
      placed[at] = true;
      at = order[at];
    }
    faces[at] = std::move(held);
    placed[at] = true;
  }
}

bool family_face_less(std::size_t a, std::size_t b, std::span<const FaceRecord> faces) {
  // Both keys are recomputed on every call. build_families instead computes each member key once.
  return member_less(member_key(a, faces), member_key(b, faces), faces);
}

std::vector<Family> build_families(std::span<const FaceRecord> faces,
                                   bool show_system_private_fonts) {
  constexpr std::size_t kNone = static_cast<std::size_t>(-1);
  const std::size_t n = faces.size();

  // The first face of each FaceId (in face-list order) is new; later ones join its family.
  std::vector<std::size_t> shown;
  // Only shown faces take part in grouping; hidden ones are never assigned a family.
  shown.reserve(n);
  for (std::size_t i = 0; i < n; ++i)
    if (show_system_private_fonts || !is_system_private(faces[i])) shown.push_back(i);
  std::vector<std::size_t> by_id = shown;
  std::stable_sort(by_id.begin(), by_id.end(),
                   [&](std::size_t a, std::size_t b) { return id_less(faces[a].id, faces[b].id); });
  std::vector<std::size_t> first_of_id(n, kNone);
  for (std::size_t k = 0; k < by_id.size(); ++k) {
    const bool repeat = k > 0 && faces[by_id[k]].id == faces[by_id[k - 1]].id;
    // After the stable sort by id, equal FaceIds are adjacent and kept in face-list order. So if
    // faces 3 and 7 share an id, first_of_id[7] becomes 3.
    first_of_id[by_id[k]] = repeat ? first_of_id[by_id[k - 1]] : by_id[k];
  }

  // The new faces grouped by key; within a key, in face-list order. Groups come out in key
  // order, and each group's first face creates its family.
  std::vector<std::size_t> news;
  for (const std::size_t i : shown)
    if (first_of_id[i] == i) news.push_back(i);
  std::vector<FamilyKey> keys(n);
  // Each range writes distinct key slots, so the threads need no locking.
  parallel_ranges(news.size(), kFacesPerRange, [&](std::size_t first, std::size_t last) {
    for (std::size_t k = first; k < last; ++k) keys[news[k]] = family_key(faces[news[k]]);
  });
  // std::sort is not stable, so the index tie-break keeps equal keys in face-list order.
  std::sort(news.begin(), news.end(), [&](std::size_t a, std::size_t b) {
    const auto order = keys[a] <=> keys[b];
    return order != 0 ? order < 0 : a < b;
  });
  std::vector<Family> families;
  std::vector<std::size_t> family_of(n, kNone);
  for (std::size_t k = 0; k < news.size(); ++k) {
    const std::size_t i = news[k];
    if (k == 0 || keys[i] != keys[news[k - 1]]) {
      Family family;
      family.name = std::string(trim_white_space(display_name(faces[i])));
      // This is provisional; it is replaced by the first face in member order below.
      family.representative = i;
      families.push_back(std::move(family));
    }
    family_of[i] = families.size() - 1;
  }
  // Frees the keys, which are no longer needed once every new face has its family.
  keys = {};
  for (const std::size_t i : shown) {
    // A repeated FaceId joins the family of its first face.
    Family& family = families[family_of[first_of_id[i]]];
    family.all_faces.push_back(i);
    // all_faces receives every shown face, including repeats; faces receives only the first face
    // of each FaceId.
    if (first_of_id[i] == i) family.faces.push_back(i);
  }

  // Each family's own fields depend on its faces alone: the families are shared out among the
  // cores.
  parallel_ranges(families.size(), kFamiliesPerRange, [&](std::size_t first, std::size_t last) {
    // These buffers are reused across the families of one range to avoid repeated allocation.
    std::vector<MemberKey> members;
    std::vector<std::pair<std::string, const std::array<std::uint8_t, 32>*>> styles;
    for (std::size_t f = first; f < last; ++f) {
      Family& family = families[f];
      // Every file once, in path order; a stable sort keeps the first of equal paths.
      std::vector<std::size_t> files = family.all_faces;
      std::stable_sort(files.begin(), files.end(), [&](std::size_t a, std::size_t b) {
        return compare_paths(faces[a].path, faces[b].path) < 0;
      });
      for (std::size_t k = 0; k < files.size(); ++k)
        if (k == 0 || compare_paths(faces[files[k]].path, faces[files[k - 1]].path) != 0)
          family.paths.push_back(faces[files[k]].path);

      members.clear();
      for (const std::size_t face : family.faces) members.push_back(member_key(face, faces));
      std::stable_sort(members.begin(), members.end(), [&](const MemberKey& a, const MemberKey& b) {
        return member_less(a, b, faces);
      });

      // Styles and their copies: distinct file digests per normalised style name.
      styles.clear();
      std::uint32_t language_bits = 0;
      // Writes family.faces back in member order, and moves each normalised style out of its key,
      // which is not read again.
      for (std::size_t m = 0; m < members.size(); ++m) {
        const FaceRecord& face = faces[members[m].face];
        family.faces[m] = members[m].face;
        styles.emplace_back(std::move(members[m].normalized_style), &face.id.sha256);
        // Only faces with a Unicode character map contribute languages.
        if (!face.cmap_kind.is_unicode()) continue;
        for (const auto& row : face.languages)
          if (row.grade != Grade::None)
            if (const auto at = catalogue_index(row.code)) language_bits |= 1u << *at;
      }
      // Sorting by style name and then by digest places the copies of a style together, with equal
      // digests adjacent.
      std::sort(styles.begin(), styles.end(), [](const auto& a, const auto& b) {
        if (a.first != b.first) return a.first < b.first;
        return std::memcmp(a.second->data(), b.second->data(), a.second->size()) < 0;
      });
      family.style_count = 0;
      family.max_copies = 1;
      for (std::size_t k = 0; k < styles.size();) {
        std::size_t end = k + 1;
        std::size_t copies = 1;
        for (; end < styles.size() && styles[end].first == styles[k].first; ++end)
          if (*styles[end].second != *styles[end - 1].second) ++copies;
        ++family.style_count;
        family.max_copies = std::max(family.max_copies, copies);
        k = end;
      }
      // Each family was created by one of its own new faces, so faces is never empty here.
      family.representative = family.faces.front();
      family.languages = LanguageCodes::from_bits(language_bits);
    }
  });

  // The stable sort keeps families whose names compare equal in their key order.
  std::stable_sort(families.begin(), families.end(), [](const Family& a, const Family& b) {
    return compare_names(a.name, b.name) < 0;
  });
  return families;
}

}  // namespace tolvane
