/*
 * Picks the catalogue language a face's preview is shown in. A face without a Unicode cmap or
 * without language rows gets null. Otherwise the face's scripts are tried in order, skipping any
 * graded None, and the first whose table language the face supports wins. Failing that, the first
 * catalogue language with any grade above None is used, and if there is none the result is null.
 */
#include "preview_language.h"

#include <string_view>
#include <utility>

namespace tolvane::previews_detail {
namespace {

// Script tag to catalogue language code; tags compare as exactly four bytes.
constexpr std::pair<std::string_view, std::string_view> kScriptLanguages[] = {
    {"Arab", "ar"}, {"Aran", "ur"},      {"Latn", "en"},      {"Cyrl", "ru"},      {"Grek", "el"},
    {"Hebr", "he"}, {"Hani", "zh-Hans"}, {"Hans", "zh-Hans"}, {"Hant", "zh-Hant"}, {"Jpan", "ja"},
    {"Hira", "ja"}, {"Kana", "ja"},      {"Kore", "ko"},      {"Hang", "ko"},      {"Deva", "hi"},
    {"Beng", "bn"}, {"Taml", "ta"},      {"Thai", "th"},      {"Ethi", "am"},      {"Armn", "hy"},
    {"Geor", "ka"},
};

// The first row with this code decides; a code without a row counts as unsupported.
bool supports(const FaceRecord& face, std::string_view code) {
  for (const LanguageCoverage& row : face.languages)
    if (row.code == code) return row.grade != Grade::None;
  return false;
}

}  // namespace

const CatalogueLanguage* preview_language(const FaceRecord& face) {
  if (!face.cmap_kind.is_unicode() || face.languages.empty()) return nullptr;
  for (const ScriptCoverage& script : face.scripts) {
    if (script.grade == Grade::None) continue;
    for (const auto& [tag, code] : kScriptLanguages)
      if (script.tag == tag && supports(face, code)) return find_catalogue_language(code);
  }
  for (const CatalogueLanguage& language : catalogue_languages())
    if (supports(face, language.code)) return &language;
  return nullptr;
}

}  // namespace tolvane::previews_detail
