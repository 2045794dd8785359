#include "model/filters.h"

#include <algorithm>
#include <limits>
#include <numeric>

#include "base/unicode_text.h"
#include "base/utf8.h"
#include "langs/catalogue.h"
#include "model/languages.h"
#include "model/names.h"
#include "search/text.h"

namespace tolvane {
namespace {

std::vector<std::string_view> split_white_space(std::string_view text) {
  std::vector<std::string_view> tokens;
  std::size_t pos = 0, start = 0;
  bool in_token = false;
  while (pos < text.size()) {
    const std::size_t at = pos;
    if (is_white_space(decode_utf8_lenient(text, pos))) {
      if (in_token) tokens.push_back(text.substr(start, at - start));
      in_token = false;
    } else if (!in_token) {
      in_token = true;
      start = at;
    }
  }
  if (in_token) tokens.push_back(text.substr(start));
  return tokens;
}

// "lang:" in any ASCII letter case, with its first ":" at byte 4.
bool is_language_token(std::string_view token) {
  if (token.size() < 5 || token[4] != ':') return false;
  for (std::size_t i = 0; i < 4; ++i) {
    const char c = token[i];
    const char lower = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    if (lower != "lang"[i]) return false;
  }
  return true;
}

bool has_languages(const Family& family, const LanguageCodes& requested) {
  return (requested.bits() & ~family.languages.bits()) == 0;
}

// The highest score a face reaches through the letters-in-order tier: 2000 on its name with
// no extra letters. Every other tier scores above it, through an alias, a vocabulary term or a
// retyped query too (faces have no minor texts).
constexpr std::int32_t kLettersInOrderCeiling = 2000;

// The item indices of the hits below `limit` that score above `floor`, group after group.
std::vector<std::size_t> hit_faces(std::span<const SearchGroup> groups, std::uint64_t limit,
                                   std::int32_t floor) {
  std::vector<std::size_t> out;
  for (const SearchGroup& group : groups)
    for (const SearchHit& hit : group.hits)
      if (hit.index < limit && hit.score > floor)
        out.push_back(static_cast<std::size_t>(hit.index));
  return out;
}

// The grid's ranked faces. Long designer and manufacturer texts hold the letters of most short
// words in order, so where a face the grid lists matches in a higher tier, the faces that match
// only by letters in order are left out: they would stand unranked beside real matches in the
// A-Z order and the language sections. Where none does they stay, so a misspelt word still
// finds something. Only faces the grid lists count: not hidden faces, nor faces of families
// that the language tokens or the view leave out, or a better hit nobody sees would empty the
// grid.
std::vector<std::size_t> grid_face_indices(const SearchIndex& index, std::string_view words,
                                           std::uint64_t limit, const FaceFamilyMap& map,
                                           const std::function<bool(std::size_t)>& listed) {
  const std::vector<SearchGroup> groups = search(index, words, limit);
  bool above_letters_in_order = false;
  for (const SearchGroup& group : groups)
    for (const SearchHit& hit : group.hits) {
      if (above_letters_in_order) break;
      if (hit.index >= limit || hit.score <= kLettersInOrderCeiling) continue;
      const auto family = map.family_of(static_cast<std::size_t>(hit.index));
      if (family && listed(*family)) above_letters_in_order = true;
    }
  return hit_faces(
      groups, limit,
      above_letters_in_order ? kLettersInOrderCeiling : std::numeric_limits<std::int32_t>::min());
}

}  // namespace

FaceFamilyMap::FaceFamilyMap(std::span<const Family> families) {
  for (std::size_t f = 0; f < families.size(); ++f)
    for (const std::size_t face : families[f].all_faces) {
      if (face >= family_.size()) family_.resize(face + 1, kNone);
      family_[face] = f;
    }
}

std::optional<std::size_t> FaceFamilyMap::family_of(std::size_t face) const {
  if (face >= family_.size() || family_[face] == kNone) return std::nullopt;
  return family_[face];
}

std::vector<std::size_t> run_search_query(const SearchIndex& index, std::string_view text,
                                          std::uint64_t limit, std::span<const Family> families,
                                          const FamilyShown& shown) {
  LanguageCodes requested;
  std::string words;
  for (const std::string_view token : split_white_space(text)) {
    if (is_language_token(token)) {
      const CatalogueLanguage* language = resolve_catalogue_language(token.substr(5));
      if (!language) return {};
      requested.insert(language->code);
      continue;
    }
    if (!words.empty()) words.push_back(' ');
    words.append(token);
  }

  std::vector<std::size_t> candidates;
  if (normalize_search_text(words).empty()) {
    candidates.resize(families.size());
    std::iota(candidates.begin(), candidates.end(), std::size_t{0});
  } else {
    const FaceFamilyMap map(families);
    const auto listed = [&](std::size_t family) {
      return has_languages(families[family], requested) && (!shown || shown(family));
    };
    candidates = faces_to_families(grid_face_indices(index, words, limit, map, listed), map);
  }
  return filter_by_languages(candidates, requested, families);
}

std::vector<std::size_t> search_face_indices(const SearchIndex& index, std::string_view text,
                                             std::uint64_t limit) {
  std::vector<std::size_t> out;
  if (normalize_search_text(text).empty()) {
    const std::size_t count =
        static_cast<std::size_t>(std::min<std::uint64_t>(index.items.size(), limit));
    out.resize(count);
    std::iota(out.begin(), out.end(), std::size_t{0});
    return out;
  }
  return hit_faces(search(index, text, limit), limit, std::numeric_limits<std::int32_t>::min());
}

std::vector<std::size_t> faces_to_families(std::span<const std::size_t> face_indices,
                                           const FaceFamilyMap& map) {
  std::vector<std::size_t> out;
  std::vector<bool> returned;
  for (const std::size_t face : face_indices) {
    const auto family = map.family_of(face);
    if (!family) continue;
    if (*family >= returned.size()) returned.resize(*family + 1, false);
    if (returned[*family]) continue;
    returned[*family] = true;
    out.push_back(*family);
  }
  return out;
}

std::vector<std::size_t> filter_by_languages(std::span<const std::size_t> family_indices,
                                             const LanguageCodes& requested,
                                             std::span<const Family> families) {
  std::vector<std::size_t> out;
  out.reserve(family_indices.size());
  for (const std::size_t f : family_indices)
    if (has_languages(families[f], requested)) out.push_back(f);
  return out;
}

bool matches_nav_view(std::size_t family, NavView view, std::span<const Family> families,
                      std::span<const FaceRecord> faces, std::span<const ProfileEntry> profile) {
  const Family& fam = families[family];
  const auto any_face = [&](auto&& test) {
    return std::any_of(fam.faces.begin(), fam.faces.end(),
                       [&](std::size_t f) { return test(faces[f]); });
  };
  if (const auto style = nav_view_style(view))
    return any_face([&](const FaceRecord& face) { return face.arabic_style == *style; });
  switch (view) {
    case NavView::AllFonts:
    case NavView::ByLanguage: return true;
    case NavView::YourLanguages:
      return std::any_of(profile.begin(), profile.end(), [&](const ProfileEntry& entry) {
        return best_language_support(fam, faces, entry.code).has_value();
      });
    case NavView::InternationalOnly: return is_international(fam, faces, profile);
    case NavView::SymbolsLegacy:
      return any_face([](const FaceRecord& face) { return !face.cmap_kind.is_unicode(); });
    case NavView::AllArabicStyles:
      return any_face([](const FaceRecord& face) { return face.arabic_style.has_value(); });
  }
  return false;  // a byte that names no view
}

void order_families_az(std::vector<std::size_t>& family_indices, std::span<const Family> families) {
  std::stable_sort(family_indices.begin(), family_indices.end(), [&](std::size_t a, std::size_t b) {
    return compare_names(families[a].name, families[b].name) < 0;
  });
}

}  // namespace tolvane
