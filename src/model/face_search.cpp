#include "model/face_search.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>
#include <unordered_map>

#include "base/memory.h"
#include "base/parallel.h"
#include "langs/catalogue.h"
#include "model/catalogue_index.h"
#include "model/names.h"
#include "model/nav_view.h"

namespace tolvane {
namespace {

// Fewer faces than this are not worth a thread of their own.
constexpr std::size_t kFacesPerRange = 512;
constexpr std::size_t kItemBytes = 1500;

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

// "lang:" and each catalogue code, made once.
const std::vector<std::string>& catalogue_language_tokens() {
  static const std::vector<std::string>& tokens = *[] {
    auto* out = new std::vector<std::string>;
    for (const auto& language : catalogue_languages())
      out->push_back("lang:" + std::string(language.code));
    return out;
  }();
  return tokens;
}

// The English style words also without U+02BF and U+02BE, the transliteration marks of ʿayn
// and hamza: normalisation keeps them as letters, so "Ruqʿah" alone is never found as "ruqah".
std::string_view unmarked_style_word(ArabicStyle style) {
  static const auto& words = *[] {
    auto* out = new std::array<std::string, static_cast<std::size_t>(ArabicStyle::other) + 1>;
    for (std::size_t i = 0; i < out->size(); ++i) {
      std::string& word = (*out)[i];
      word = arabic_style_names(static_cast<ArabicStyle>(i)).english;
      for (const std::string_view mark : {"\u02BF", "\u02BE"})
        for (std::size_t at; (at = word.find(mark)) != std::string::npos;)
          word.erase(at, mark.size());
    }
    return out;
  }();
  return words[static_cast<std::size_t>(style)];
}

// The aliases are gathered as views into the record and the catalogue, sorted and made unique,
// and only then copied. The language aliases depend only on which catalogue languages a face
// covers, so they are sorted once per set of languages and merged into each face's own.
class AliasBuilder {
 public:
  SearchItem item(const FaceRecord& face, std::size_t position);

 private:
  const std::vector<std::string_view>& language_aliases(std::uint32_t covered);

  std::unordered_map<std::uint32_t, std::vector<std::string_view>> by_languages_;
  std::vector<std::string_view> own_, merged_;
  std::vector<std::string> other_tokens_;
};

const std::vector<std::string_view>& AliasBuilder::language_aliases(std::uint32_t covered) {
  auto [entry, added] = by_languages_.try_emplace(covered);
  if (added) {
    const auto catalogue = catalogue_languages();
    const auto& tokens = catalogue_language_tokens();
    auto& views = entry->second;
    for (std::size_t i = 0; i < catalogue.size(); ++i) {
      if (!(covered & (1u << i))) continue;
      const CatalogueLanguage& language = catalogue[i];
      views.insert(views.end(), {language.code, language.english_name, language.arabic_name,
                                 language.native_name, language.script, tokens[i]});
    }
    std::sort(views.begin(), views.end());
    views.erase(std::unique(views.begin(), views.end()), views.end());
  }
  return entry->second;
}

SearchItem AliasBuilder::item(const FaceRecord& face, std::size_t position) {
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

  own_.clear();
  other_tokens_.clear();
  const FaceNames& n = face.names;
  for (const auto* slot :
       {&n.family, &n.subfamily, &n.typographic_family, &n.typographic_subfamily, &n.wws_family,
        &n.wws_subfamily, &n.full_name, &n.postscript_name, &n.designer, &n.manufacturer})
    if (*slot) own_.emplace_back(**slot);
  for (const auto& record : n.localized)
    if (is_alias_name_id(record.name_id)) own_.emplace_back(record.value);
  std::uint32_t covered = 0;
  if (face.cmap_kind.is_unicode()) {
    other_tokens_.reserve(face.languages.size());  // the views point into these strings
    for (const auto& row : face.languages) {
      if (row.grade == Grade::None) continue;
      if (const auto at = model_detail::catalogue_index(row.code)) {
        covered |= 1u << *at;
      } else {
        other_tokens_.push_back("lang:" + row.code);
        own_.emplace_back(other_tokens_.back());
      }
    }
  }
  if (face.arabic_style) {
    const ArabicStyleNames names = arabic_style_names(*face.arabic_style);
    own_.push_back(names.english);
    own_.push_back(names.arabic);
    own_.push_back(unmarked_style_word(*face.arabic_style));
  }
  for (const auto& tag : face.features.gsub) own_.emplace_back(tag);
  for (const auto& tag : face.features.gpos) own_.emplace_back(tag);
  std::sort(own_.begin(), own_.end());

  const auto& languages = language_aliases(covered);
  merged_.clear();
  merged_.reserve(own_.size() + languages.size());
  std::merge(own_.begin(), own_.end(), languages.begin(), languages.end(),
             std::back_inserter(merged_));
  merged_.erase(std::unique(merged_.begin(), merged_.end()), merged_.end());
  item.aliases.assign(merged_.begin(), merged_.end());
  return item;
}

}  // namespace

std::vector<SearchItem> face_search_entries(std::span<const FaceRecord> faces) {
  // Each item depends on its face alone: the faces are shared out among the cores, each range
  // with its own builder, and every item lands at its face's place.
  std::vector<SearchItem> items(faces.size());
  // The items take about 1.5 KB a face, made by the threads that build them.
  const std::size_t heap_per_thread = faces.size() * kItemBytes / hardware_workers();
  parallel_ranges(faces.size(), kFacesPerRange, [&](std::size_t first, std::size_t last) {
    prepare_heap_once_per_thread(heap_per_thread);
    AliasBuilder builder;
    for (std::size_t i = first; i < last; ++i) items[i] = builder.item(faces[i], i);
  });
  return items;
}

}  // namespace tolvane
