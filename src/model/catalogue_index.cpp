#include "model/catalogue_index.h"

#include <unordered_map>

#include "langs/catalogue.h"

namespace tolvane::model_detail {

std::optional<std::size_t> catalogue_index(std::string_view code) {
  using Map = std::unordered_map<std::string_view, std::size_t>;
  static const Map& by_code = *[] {
    auto* map = new Map;
    const auto rows = catalogue_languages();
    for (std::size_t i = 0; i < rows.size(); ++i) map->try_emplace(rows[i].code, i);
    return map;
  }();
  const auto found = by_code.find(code);
  if (found == by_code.end()) return std::nullopt;
  return found->second;
}

}  // namespace tolvane::model_detail
