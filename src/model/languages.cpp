/*
 * Ranks how the faces of a family cover catalogue languages and groups families into by-language
 * sections. best_language_support picks one coverage row per family and language, and
 * is_international, the section builder and the member order all rely on it. Section order puts
 * profile languages first through profile_position. preview_language_for_scripts maps a face's
 * covered scripts to catalogue languages through the script table. Results point into the faces'
 * language rows and into the catalogue, so those rows must stay where they are while results are
 * used.
 */
#include "model/languages.h"

#include <algorithm>
#include <array>
#include <set>
#include <string>

#include "fonts/scripts.h"
#include "model/names.h"

namespace tolvane {
namespace {

// A four-letter script tag and the catalogue code it previews in; several tags can share a code,
// as Jpan, Hira and Kana all give ja.
struct ScriptLanguage {
  std::string_view tag;
  std::string_view code;
};

// The script-to-language table, one tag per row.
constexpr std::array<ScriptLanguage, 21> kScriptLanguages = {{
    {"Arab", "ar"}, {"Aran", "ur"},      {"Latn", "en"},      {"Cyrl", "ru"},      {"Grek", "el"},
    {"Hebr", "he"}, {"Hani", "zh-Hans"}, {"Hans", "zh-Hans"}, {"Hant", "zh-Hant"}, {"Jpan", "ja"},
    {"Hira", "ja"}, {"Kana", "ja"},      {"Kore", "ko"},      {"Hang", "ko"},      {"Deva", "hi"},
    {"Beng", "bn"}, {"Taml", "ta"},      {"Thai", "th"},      {"Ethi", "am"},      {"Armn", "hy"},
    {"Geor", "ka"},
}};

// A linear scan where the first matching row wins; tags are compared exactly, so "latn" finds
// nothing.
std::optional<std::string_view> language_of_script(std::string_view tag) {
  for (const auto& row : kScriptLanguages)
    if (row.tag == tag) return row.code;
  return std::nullopt;
}

// True when any language row of the face carries the code with a grade other than None; unlike
// best_language_support, it does not check for a Unicode map.
bool covers(const FaceRecord& face, std::string_view code) {
  for (const auto& row : face.languages)
    if (row.code == code && row.grade != Grade::None) return true;
  return false;
}

// The first entry of the profile with this code.
std::optional<std::size_t> profile_position(const CatalogueLanguage* language,
                                            std::span<const ProfileEntry> profile) {
  if (!language) return std::nullopt;
  // Returns the first match, so a code repeated in the profile counts at its earliest place.
  for (std::size_t p = 0; p < profile.size(); ++p)
    if (profile[p].code == language->code) return p;
  return std::nullopt;
}

// A strict order: Full beats any other grade, then the shorter missing list wins; ties return
// false, which keeps the earlier face in best_language_support.
bool better(const LanguageCoverage& candidate, const LanguageCoverage& best) {
  const bool complete = candidate.grade == Grade::Full, best_complete = best.grade == Grade::Full;
  if (complete != best_complete) return complete;
  return candidate.missing.size() < best.missing.size();
}

}  // namespace

std::optional<LanguageSupport> best_language_support(const Family& family,
                                                     std::span<const FaceRecord> faces,
                                                     std::string_view code) {
  std::optional<LanguageSupport> best;
  for (const std::size_t f : family.faces) {
    const FaceRecord& face = faces[f];
    // Faces without a Unicode character map are never candidates, so a family of only such faces
    // yields nothing.
    if (!face.cmap_kind.is_unicode()) continue;
    const auto row = std::find_if(face.languages.begin(), face.languages.end(), [&](const auto& r) {
      return r.code == code && r.grade != Grade::None;
    });
    if (row == face.languages.end()) continue;
    // best->row points into faces[f].languages, so the support stays valid only while that row is
    // neither moved nor changed.
    if (!best || better(*row, *best->row)) best = LanguageSupport{f, &*row};
  }
  return best;
}

bool is_international(const Family& family, std::span<const FaceRecord> faces,
                      std::span<const ProfileEntry> profile) {
  // Counts distinct codes, so a profile listing one language twice cannot make a family
  // international on its own.
  std::set<std::string_view> supported;
  for (const auto& entry : profile) {
    if (supported.contains(entry.code)) continue;
    if (best_language_support(family, faces, entry.code)) supported.insert(entry.code);
    // Stops at the second supported code: with profile ar, en, fr and a family covering ar and en,
    // it returns true at en without looking at fr.
    if (supported.size() >= 2) return true;
  }
  return false;
}

bool section_member_less(const SectionMember& a, const SectionMember& b,
                         std::span<const Family> families) {
  if (a.support.complete() != b.support.complete()) return a.support.complete();
  if (a.support.missing() != b.support.missing()) return a.support.missing() < b.support.missing();
  const auto names = compare_names(families[a.family].name, families[b.family].name);
  if (names != 0) return names < 0;
  // The family index is the last key, so two members tie only when they are the same family.
  return a.family < b.family;
}

bool section_less(const LanguageSection& a, const LanguageSection& b,
                  std::span<const ProfileEntry> profile) {
  const auto pa = profile_position(a.language, profile);
  const auto pb = profile_position(b.language, profile);
  if (pa.has_value() != pb.has_value()) return pa.has_value();
  if (pa) return *pa < *pb;
  // Among non-profile sections, larger ones come first (12 members before 3); only equal sizes
  // fall back to code order, where a null language counts as the empty code.
  if (a.members.size() != b.members.size()) return a.members.size() > b.members.size();
  const std::string_view ca = a.language ? a.language->code : "";
  const std::string_view cb = b.language ? b.language->code : "";
  return ca < cb;
}

std::vector<LanguageSection> build_language_sections(std::span<const Family> families,
                                                     std::span<const FaceRecord> faces,
                                                     std::span<const ProfileEntry> profile,
                                                     std::span<const std::size_t> filtered) {
  std::vector<std::size_t> set;
  set.reserve(filtered.size());
  for (const std::size_t f : filtered)
    if (f < families.size()) set.push_back(f);
  // Out-of-range indices are dropped before the sort and unique, so filtered {5, 2, 5, 99} with 10
  // families becomes {2, 5}.
  std::sort(set.begin(), set.end());
  set.erase(std::unique(set.begin(), set.end()), set.end());

  std::vector<LanguageSection> sections;
  for (const CatalogueLanguage& language : catalogue_languages()) {
    std::vector<SectionMember> members;
    for (const std::size_t f : set) {
      // A family supports a catalogue language exactly when its `languages` holds the code.
      if (!families[f].languages.contains(language.code)) continue;
      // The languages test alone does not admit a family: it also needs a Unicode face with a
      // non-None row, which supplies the support used to order it.
      if (const auto support = best_language_support(families[f], faces, language.code))
        members.push_back({f, *support});
    }
    // Languages with no members are kept only when the profile lists them, which gives them an
    // empty section.
    if (members.empty() && !profile_position(&language, profile)) continue;
    std::stable_sort(members.begin(), members.end(),
                     [&](const SectionMember& a, const SectionMember& b) {
                       return section_member_less(a, b, families);
                     });
    LanguageSection section;
    section.language = &language;
    section.members.reserve(members.size());
    for (const auto& m : members) section.members.push_back(m.family);
    sections.push_back(std::move(section));
  }
  std::stable_sort(sections.begin(), sections.end(),
                   [&](const LanguageSection& a, const LanguageSection& b) {
                     return section_less(a, b, profile);
                   });

  // Families with an empty languages set form the symbols section, whose language stays null; it
  // is ordered by name alone, appended after every language section, and never passes through
  // section_less.
  LanguageSection symbols;
  for (const std::size_t f : set)
    if (families[f].languages.empty()) symbols.members.push_back(f);
  std::stable_sort(symbols.members.begin(), symbols.members.end(),
                   [&](std::size_t a, std::size_t b) {
                     return compare_names(families[a].name, families[b].name) < 0;
                   });
  if (!symbols.members.empty()) sections.push_back(std::move(symbols));
  return sections;
}

const CatalogueLanguage* preview_language_for_scripts(const FaceRecord& face) {
  if (!face.cmap_kind.is_unicode() || face.languages.empty()) return nullptr;
  const auto try_row = [&](const ScriptCoverage& row) -> const CatalogueLanguage* {
    // A script row qualifies only when it is graded above None, maps to a language in the table,
    // and the face itself covers that language.
    if (row.grade == Grade::None) return nullptr;
    const auto code = language_of_script(row.tag);
    if (!code || !covers(face, *code)) return nullptr;
    return find_catalogue_language(*code);
  };
  // The scripts of the writing-script table first, in its order: rows are stored by tag, and
  // the stored order would preview a Latin font that also covers Cyrillic in Russian.
  for (const Script script : kAllScripts)
    for (const auto& row : face.scripts)
      if (row.tag == script_tag(script))
        if (const auto* language = try_row(row)) return language;
  // Then the stored rows whose tag is not in kAllScripts, in stored order; every listed tag was
  // already tried above.
  for (const auto& row : face.scripts) {
    const bool listed = std::any_of(kAllScripts.begin(), kAllScripts.end(),
                                    [&](Script s) { return row.tag == script_tag(s); });
    if (!listed)
      if (const auto* language = try_row(row)) return language;
  }
  // Last resort: the first catalogue language the face covers, in catalogue order, even if no
  // script row led to it.
  for (const CatalogueLanguage& language : catalogue_languages())
    if (covers(face, language.code)) return &language;
  return nullptr;
}

}  // namespace tolvane
