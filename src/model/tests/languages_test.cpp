/*
 * Tests the language model: the best row a family has for one language, whether a family is
 * international for a profile, grouping families into language sections and ordering those
 * sections, and picking a preview language from a face's scripts. Each test builds face records
 * with the faces.h helpers, turns them into families through Library, and names families by their
 * face names. Library::family turns such a name back into a family index, so expectations survive
 * the name sort done by build_families.
 */
#include "model/languages.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "faces.h"

namespace tolvane {
namespace {

using model_test::face;
using model_test::Row;
using model_test::with_cmap;
using model_test::with_languages;
using model_test::with_scripts;
using Indices = std::vector<std::size_t>;

// One family per face, named by the face; the families come back in name order.
struct Library {
  // The records as given; families refer to faces by their index in this vector.
  std::vector<FaceRecord> faces;
  std::vector<Family> families;
  // faces is declared before families, so it is initialised first and build_families reads the
  // moved-in records; swapping the declarations would build families from an empty vector.
  explicit Library(std::vector<FaceRecord> f)
      : faces(std::move(f)), families(build_families(faces, false)) {}
  // Linear search by exact name; an unknown name records a non-fatal failure and returns 0, so the
  // test goes on but compares against the first family.
  std::size_t family(const std::string& name) const {
    for (std::size_t i = 0; i < families.size(); ++i)
      if (families[i].name == name) return i;
    ADD_FAILURE() << name;
    return 0;
  }
};

// Every code becomes an entry marked as added, kept in the given order and with repeats, which the
// duplicate-profile cases rely on.
std::vector<ProfileEntry> profile(std::initializer_list<const char*> codes) {
  std::vector<ProfileEntry> out;
  for (const char* code : codes) out.push_back({code, LanguageSource::added()});
  return out;
}

// The cases expect Full to beat Partial, fewer missing characters to beat more, a tie to go to the
// leading Regular face, and no result when no face has a usable Arabic row. Within one face, a
// Partial row after a None row counts, but a Full row after a Partial one does not replace it.
TEST(BestLanguageSupport, BestRowOfTheFamily) {
  struct Case {
    std::vector<Row> first, second;  // rows of the Regular and the Bold face
    std::optional<std::pair<std::size_t, std::size_t>> expected;  // face, missing
  };
  const Case cases[] = {
      {{{"ar", Grade::Full}}, {{"ar", Grade::Partial, 3}}, {{0, 0}}},
      {{{"ar", Grade::Partial, 3}}, {{"ar", Grade::Full}}, {{1, 0}}},
      {{{"ar", Grade::Partial, 5}}, {{"ar", Grade::Partial, 2}}, {{1, 2}}},
      {{{"ar", Grade::Partial, 2}}, {{"ar", Grade::Partial, 2}}, {{0, 2}}},
      {{{"ar", Grade::None}}, {{"en"}}, std::nullopt},
      {{{"ar", Grade::Partial, 3}, {"ar", Grade::Full}}, {}, {{0, 3}}},  // first row only
      {{{"ar", Grade::None}, {"ar", Grade::Partial, 1}}, {}, {{0, 1}}},
  };
  for (const auto& c : cases) {
    FaceRecord regular = face("F", "Regular", 1), bold = face("F", "Bold", 2);
    // The weights differ, so the two faces differ in style and the Regular face leads the family.
    bold.weight = 700;
    for (const Row& r : c.first) regular = with_languages(regular, {r});
    for (const Row& r : c.second) bold = with_languages(bold, {r});
    const Library lib({bold, regular});  // face 1 (Regular) leads the family
    const auto support = best_language_support(lib.families[0], lib.faces, "ar");
    ASSERT_EQ(support.has_value(), c.expected.has_value());
    if (!support) continue;
    // Case face 0 means Regular, which sits at index 1 of lib.faces because Bold was passed first.
    const std::size_t face_index = c.expected->first == 0 ? 1 : 0;
    EXPECT_EQ(support->face, face_index);
    EXPECT_EQ(support->missing(), c.expected->second);
    EXPECT_EQ(support->complete(), c.expected->second == 0);
  }
}

// Both faces list Arabic, yet neither has a Unicode character map (symbol, or legacy code page
// 1256), so neither family gets support.
TEST(BestLanguageSupport, OnlyUnicodeFaces) {
  const Library lib(
      {with_cmap(with_languages(face("S"), {{"ar"}}), CmapKind::symbol()),
       with_cmap(with_languages(face("L", "R", 2), {{"ar"}}), CmapKind::legacy_codepage(1256))});
  for (const auto& family : lib.families)
    EXPECT_FALSE(best_language_support(family, lib.faces, "ar"));
}

// The family supports ar fully and en partly. It counts as international only when two distinct
// profile languages are supported: a repeated ar is one language, and fa is not supported.
TEST(IsInternational, TwoProfileLanguages) {
  const Library lib({with_languages(face("F"), {{"ar"}, {"en", Grade::Partial, 4}})});
  const auto& f = lib.families[0];
  EXPECT_FALSE(is_international(f, lib.faces, profile({})));
  EXPECT_FALSE(is_international(f, lib.faces, profile({"ar"})));
  EXPECT_FALSE(is_international(f, lib.faces, profile({"ar", "ar"})));
  EXPECT_FALSE(is_international(f, lib.faces, profile({"ar", "fa"})));
  EXPECT_TRUE(is_international(f, lib.faces, profile({"fa", "en", "ar"})));
}

// Families named after what they support, for the section tests.
Library sections_library() {
  // 45 families with distinct digests: 28 English-only, 12 Latin families (fr partial), Amiri (ar
  // and en), one Arabic-named ar family, Kufi with partial ar, Dingbats with no rows, and Aaa
  // Symbols with the non-catalogue code xx.
  std::vector<FaceRecord> faces;
  std::uint8_t digest = 1;
  const auto add = [&](std::string name, std::initializer_list<Row> rows) {
    faces.push_back(with_languages(face(std::move(name), "Regular", digest++), rows));
  };
  for (int i = 0; i < 28; ++i) add("En " + std::to_string(10 + i), {{"en"}});
  for (int i = 0; i < 12; ++i)
    add("Latin " + std::to_string(10 + i), {{"en"}, {"de"}, {"es"}, {"fr", Grade::Partial, 1}});
  add("Amiri", {{"ar"}, {"en"}});
  add("نسخ", {{"ar"}});
  add("Kufi", {{"ar", Grade::Partial, 2}});
  add("Dingbats", {});
  add("Aaa Symbols", {{"xx"}});
  return Library(std::move(faces));
}

// Profile languages come first in profile order, even when empty (fa). The rest follow by member
// count: en has 41 members (28 + 12 + Amiri), and de, es and fr tie at 12. Families with no
// catalogue language close the list in a section whose language is null.
TEST(LanguageSections, ProfileFirstThenByMembers) {
  const Library lib = sections_library();
  Indices all(lib.families.size());
  for (std::size_t i = 0; i < all.size(); ++i) all[i] = i;
  const auto sections =
      build_language_sections(lib.families, lib.faces, profile({"fa", "ar"}), all);
  std::vector<std::string> codes;
  for (const auto& s : sections)
    codes.push_back(s.language ? std::string(s.language->code) : "symbols");
  EXPECT_EQ(codes, (std::vector<std::string>{"fa", "ar", "en", "de", "es", "fr", "symbols"}));
  EXPECT_TRUE(sections[0].members.empty());
  // Complete first, names in compare_names order (Arabic names last), then partial.
  EXPECT_EQ(sections[1].members,
            (Indices{lib.family("Amiri"), lib.family("نسخ"), lib.family("Kufi")}));
  EXPECT_EQ(sections[2].members.size(), 41u);
  // Amiri sorts before every "En …" and "Latin …" name, so it heads the en section.
  EXPECT_EQ(sections[2].members.front(), lib.family("Amiri"));
  EXPECT_EQ(sections[5].members.size(), 12u);
  EXPECT_EQ(sections[6].members, (Indices{lib.family("Aaa Symbols"), lib.family("Dingbats")}));
  EXPECT_EQ(sections[6].language, nullptr);
}

// Only listed families are sectioned. The profile's de section stays even with no members, there
// is no symbols section because both listed families have languages, and an empty list leaves only
// the profile sections.
TEST(LanguageSections, FilteredSets) {
  const Library lib = sections_library();
  // Repeats and indices beyond the list are dropped; the given order does not matter.
  const Indices some = {lib.family("Kufi"), 999, lib.family("Amiri"), lib.family("Kufi")};
  const auto sections = build_language_sections(lib.families, lib.faces, profile({"de"}), some);
  ASSERT_EQ(sections.size(), 3u);
  EXPECT_EQ(sections[0].language->code, "de");
  EXPECT_TRUE(sections[0].members.empty());
  EXPECT_EQ(sections[1].language->code, "ar");
  EXPECT_EQ(sections[1].members, (Indices{lib.family("Amiri"), lib.family("Kufi")}));
  EXPECT_EQ(sections[2].language->code, "en");

  const auto none = build_language_sections(lib.families, lib.faces, profile({"fa", "ar"}), {});
  ASSERT_EQ(none.size(), 2u);
  EXPECT_EQ(none[0].language->code, "fa");
  EXPECT_EQ(none[1].language->code, "ar");
  EXPECT_TRUE(none[1].members.empty());
}

// A profile language precedes any other (en before ar despite fewer members), and ar, in the
// profile, precedes de with more members; with an empty profile and equal counts, de comes before
// fr.
TEST(LanguageSections, Orders) {
  const auto* ar = find_catalogue_language("ar");
  const auto* de = find_catalogue_language("de");
  const auto* en = find_catalogue_language("en");
  const auto p = profile({"en", "ar"});
  const LanguageSection s_ar{{1}, ar}, s_en{{}, en}, s_de{{1, 2}, de};
  EXPECT_TRUE(section_less(s_en, s_ar, p));
  EXPECT_TRUE(section_less(s_ar, s_de, p));
  EXPECT_FALSE(section_less(s_de, s_en, p));
  const LanguageSection s_fr{{1, 2}, find_catalogue_language("fr")};
  EXPECT_TRUE(section_less(s_de, s_fr, profile({})));
  EXPECT_FALSE(section_less(s_fr, s_de, profile({})));
}

// Expectations: scripts go by a fixed table order rather than stored order, unknown scripts come
// after the table's, a None-graded script or language row is passed over, a Partial row still
// counts, and a symbol cmap or a face without language rows gives null. An unlisted tag ("Kan") is
// resolved through the catalogue.
TEST(PreviewLanguage, ScriptsThenCatalogue) {
  struct Case {
    FaceRecord face;
    const char* expected;  // null for none
  };
  const Case cases[] = {
      {with_scripts(with_languages(face("F"), {{"ar"}, {"en"}}), {"Latn", "Arab"}), "en"},
      {with_scripts(with_languages(face("F"), {{"ar"}, {"en"}}), {"Arab", "Latn"}), "en"},
      {with_scripts(with_languages(face("F"), {{"fa"}}), {"Arab"}), "fa"},
      {with_cmap(with_scripts(with_languages(face("F"), {{"en"}}), {"Latn"}), CmapKind::symbol()),
       nullptr},
      {with_scripts(face("F"), {"Latn"}), nullptr},
      {with_scripts(with_languages(face("F"), {{"ar"}, {"en"}}), {"Zyyy", "Arab"}), "ar"},
      {with_scripts(
           with_scripts(with_languages(face("F"), {{"ar"}, {"en"}}), {"Latn"}, Grade::None),
           {"Arab"}),
       "ar"},
      {with_scripts(with_languages(face("F"), {{"en", Grade::None}, {"fr"}}), {"Latn"}), "fr"},
      {with_scripts(with_languages(face("F"), {{"en", Grade::Partial, 2}}), {"Latn"}), "en"},
      // Rows stored by tag: the writing-script table's order decides, not Cyrl before Latn.
      {with_scripts(with_languages(face("F"), {{"en"}, {"ru"}}), {"Cyrl", "Latn"}), "en"},
      {with_scripts(with_languages(face("F"), {{"en"}, {"hy"}}), {"Armn", "Latn"}), "en"},
      {with_scripts(with_languages(face("F"), {{"en"}, {"ru"}, {"zh-Hans"}}),
                    {"Cyrl", "Hani", "Latn"}),
       "en"},
      {with_scripts(with_languages(face("F"), {{"ru"}, {"zh-Hans"}}), {"Cyrl", "Hani"}), "ru"},
      // Scripts outside the table come after its 14, in stored order.
      {with_scripts(with_languages(face("F"), {{"am"}, {"zh-Hans"}, {"zh-Hant"}}),
                    {"Ethi", "Hant", "Hani"}),
       "zh-Hans"},
      {with_scripts(with_languages(face("F"), {{"am"}, {"zh-Hant"}}), {"Hant", "Ethi"}), "zh-Hant"},
      {with_scripts(with_languages(face("F"), {{"ja"}}), {"Kana"}), "ja"},
      {with_scripts(with_languages(face("F"), {{"ja"}}), {"Kan"}), "ja"},  // via the catalogue
  };
  for (const auto& c : cases) {
    const CatalogueLanguage* language = preview_language_for_scripts(c.face);
    if (!c.expected) {
      EXPECT_EQ(language, nullptr);
    } else {
      ASSERT_NE(language, nullptr) << c.expected;
      EXPECT_EQ(language->code, c.expected);
      // The result must be the catalogue's own entry, not just an equal code.
      EXPECT_EQ(language, find_catalogue_language(c.expected));
    }
  }
}

}  // namespace
}  // namespace tolvane
