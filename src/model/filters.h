#pragma once

// What the family grid shows: the search-box text read as words (searched in the face index)
// and "lang:" tokens (languages every family must support), ranked faces turned into families,
// the navigation filter, and the A-Z order.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "fontindex/face_record.h"
#include "langs/profile.h"
#include "model/families.h"
#include "model/nav_view.h"
#include "search/index.h"

namespace tolvane {

// The family of every face grouped into a family (hidden system-private faces have none).
class FaceFamilyMap {
 public:
  explicit FaceFamilyMap(std::span<const Family> families);
  std::optional<std::size_t> family_of(std::size_t face) const;

 private:
  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
  std::vector<std::size_t> family_;  // by face index
};

// Whether the grid shows a family that the search selects (the navigation view's test).
using FamilyShown = std::function<bool(std::size_t family)>;

// The families the search-box text selects: in family order for language tokens alone or an
// empty text, else in the order of each family's best-ranked face, leaving out faces that
// match only by letters in order when a face the grid shows matches better: one whose family
// has every requested language and passes `shown` (every family when it is empty). Nothing at
// all when a "lang:" token names no catalogue language.
std::vector<std::size_t> run_search_query(const SearchIndex& index, std::string_view text,
                                          std::uint64_t limit, std::span<const Family> families,
                                          const FamilyShown& shown = {});

// The matching face indices, best first; with a text that normalises to nothing, the first
// `limit` faces in order.
std::vector<std::size_t> search_face_indices(const SearchIndex& index, std::string_view text,
                                             std::uint64_t limit);

// Each face's family once, at the rank of its best face; faces without a family are skipped.
std::vector<std::size_t> faces_to_families(std::span<const std::size_t> face_indices,
                                           const FaceFamilyMap& map);

// The families whose `languages` hold every requested code, in their order.
std::vector<std::size_t> filter_by_languages(std::span<const std::size_t> family_indices,
                                             const LanguageCodes& requested,
                                             std::span<const Family> families);

bool matches_nav_view(std::size_t family, NavView view, std::span<const Family> families,
                      std::span<const FaceRecord> faces, std::span<const ProfileEntry> profile);

// A stable sort by compare_names of the family names.
void order_families_az(std::vector<std::size_t>& family_indices, std::span<const Family> families);

}  // namespace tolvane
