#include "model/face_search.h"

#include <algorithm>
#include <array>
#include <string>

#include "langs/catalogue.h"
#include "model/catalogue_index.h"
#include "model/names.h"
#include "model/nav_view.h"

namespace tolvane {
namespace {

// Localized records become aliases only for the name IDs whose best strings do: licences,
// descriptions and sample texts hold the letters of almost any query in order, and would let
// every search match nearly every face.
constexpr std::array<std::uint16_t, 10> kAliasNameIds = {1, 2, 4, 6, 8, 9, 16, 17, 21, 22};

bool is_alias_name_id(std::uint16_t id) {
  return std::find(kAliasNameIds.begin(), kAliasNameIds.end(), id) != kAliasNameIds.end();
}

bool is_arabic_tag(std::string_view tag) {
  return tag == "ar" || tag.starts_with("ar-");
}

bool is_family_name_id(std::uint16_t id) {
  return id == 1 || id == 16 || id == 21;
}

SearchItem face_item(const FaceRecord& face, std::size_t position) {
  SearchItem item;
  item.id = std::to_string(position);
  item.name = display_name(face);
  item.alt_name = item.name;
  for (const auto& record : face.names.localized) {
    if (is_arabic_tag(record.language) && is_family_name_id(record.name_id)) {
      item.alt_name = record.value;
      break;
    }
  }
  item.category = 1;
  item.enabled = true;

  auto& aliases = item.aliases;
  const FaceNames& n = face.names;
  for (const auto* slot :
       {&n.family, &n.subfamily, &n.typographic_family, &n.typographic_subfamily, &n.wws_family,
        &n.wws_subfamily, &n.full_name, &n.postscript_name, &n.designer, &n.manufacturer})
    if (*slot) aliases.push_back(**slot);
  for (const auto& record : n.localized)
    if (is_alias_name_id(record.name_id)) aliases.push_back(record.value);
  if (face.cmap_kind.is_unicode()) {
    const auto catalogue = catalogue_languages();
    for (const auto& row : face.languages) {
      if (row.grade == Grade::None) continue;
      if (const auto at = model_detail::catalogue_index(row.code)) {
        const CatalogueLanguage& language = catalogue[*at];
        for (const std::string_view text :
             {language.code, language.english_name, language.arabic_name, language.native_name,
              language.script})
          aliases.emplace_back(text);
      }
      aliases.push_back("lang:" + row.code);
    }
  }
  if (face.arabic_style) {
    const ArabicStyleNames names = arabic_style_names(*face.arabic_style);
    aliases.emplace_back(names.english);
    aliases.emplace_back(names.arabic);
  }
  for (const auto& tag : face.features.gsub) aliases.push_back(tag);
  for (const auto& tag : face.features.gpos) aliases.push_back(tag);
  std::sort(aliases.begin(), aliases.end());
  aliases.erase(std::unique(aliases.begin(), aliases.end()), aliases.end());
  return item;
}

}  // namespace

std::vector<SearchItem> face_search_entries(std::span<const FaceRecord> faces) {
  std::vector<SearchItem> items;
  items.reserve(faces.size());
  for (std::size_t i = 0; i < faces.size(); ++i) items.push_back(face_item(faces[i], i));
  return items;
}

}  // namespace tolvane
