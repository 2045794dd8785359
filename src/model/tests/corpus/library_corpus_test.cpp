// The library model over the installed Debian fonts: families, search and language filters.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/path_order.h"
#include "fontindex/fontindex.h"
#include "model/library.h"
#include "test_support/corpus.h"

namespace tolvane {
namespace {

struct CorpusLibrary {
  std::vector<FaceRecord> faces;
  std::vector<Family> families;
  SearchIndex index;
};

// Every installed font the reader accepts, as the application holds it after a scan.
const CorpusLibrary& corpus_library() {
  static const CorpusLibrary& library = *[] {
    auto* lib = new CorpusLibrary;
    for (const auto& path : testing::corpus_font_files())
      if (auto records = parse_font_file(path, Limits{}))
        for (auto& r : *records) lib->faces.push_back(std::move(r));
    sort_face_list(lib->faces);
    lib->index = build_search_index(face_search_entries(lib->faces));
    lib->families = build_families(lib->faces, false);
    return lib;
  }();
  return library;
}

std::vector<std::string> names_of(const std::vector<std::size_t>& indices) {
  std::vector<std::string> out;
  for (const std::size_t i : indices) out.push_back(corpus_library().families[i].name);
  return out;
}

const Family* family_named(const std::string& name) {
  for (const auto& f : corpus_library().families)
    if (f.name == name) return &f;
  return nullptr;
}

TEST(LibraryCorpus, KnownFamilies) {
  const auto& lib = corpus_library();
  struct Case {
    const char* file;  // skipped when not installed
    const char* family;
    std::size_t styles;
    const char* first_style;
    bool arabic;
  };
  const Case cases[] = {
      {"Amiri-Regular.ttf", "Amiri", 4, "Regular", true},
      {"NotoNaskhArabic-Regular.ttf", "Noto Naskh Arabic", 2, "Regular", true},
      {"DejaVuSans.ttf", "DejaVu Sans", 9, "Book", true},
  };
  for (const auto& c : cases) {
    if (!testing::find_corpus_font(c.file)) continue;
    const Family* family = family_named(c.family);
    ASSERT_NE(family, nullptr) << c.family;
    EXPECT_EQ(family->style_count, c.styles) << c.family;
    EXPECT_EQ(family->faces.size(), c.styles) << c.family;
    EXPECT_EQ(family->max_copies, 1u) << c.family;
    EXPECT_EQ(style_name(lib.faces[family->representative]), c.first_style) << c.family;
    EXPECT_EQ(family->languages.contains("ar"), c.arabic) << c.family;
    for (const std::size_t face : family->faces)
      EXPECT_EQ(display_name(lib.faces[face]).find(c.family), 0u) << c.family;
  }
  // DejaVu Sans covers Cyrillic as well as Latin and is previewed in English.
  if (const Family* dejavu = family_named("DejaVu Sans")) {
    const CatalogueLanguage* preview =
        preview_language_for_scripts(lib.faces[dejavu->representative]);
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(preview->code, "en");
  }
}

TEST(LibraryCorpus, ALanguageNeedsOneOfItsOwnLetters) {
  // Each maps, among a language's exemplars, only characters that write no word of it: the
  // combining acute of Dutch, or the apostrophe U+02BC of Ukrainian, of the Common script.
  const struct {
    const char* family;
    const char* code;
  } cases[] = {
      {"Noto Sans Tifinagh", "nl"},   {"Noto Sans Osage", "nl"},
      {"Noto Sans Cherokee", "nl"},   {"Noto Serif Georgian", "nl"},
      {"Noto Sans Thai", "uk"},       {"Noto Serif Thai", "uk"},
      {"Noto Sans Devanagari", "uk"}, {"Noto Sans Bengali", "uk"},
      {"Noto Sans Lisu", "uk"},       {"Amiri", "uk"},
  };
  std::size_t tested = 0;
  for (const auto& c : cases) {
    const Family* family = family_named(c.family);
    if (!family) continue;
    EXPECT_FALSE(family->languages.contains(c.code)) << c.family << " " << c.code;
    ++tested;
  }
  if (tested == 0) GTEST_SKIP() << "none of these families is installed";
}

TEST(LibraryCorpus, FamilyInvariants) {
  const auto& lib = corpus_library();
  if (lib.faces.empty()) GTEST_SKIP() << "no fonts installed";
  std::vector<int> owners(lib.faces.size(), 0);
  for (const auto& family : lib.families) {
    ASSERT_FALSE(family.faces.empty());
    EXPECT_EQ(family.representative, family.faces.front());
    EXPECT_GE(family.max_copies, 1u);
    EXPECT_TRUE(std::is_sorted(family.paths.begin(), family.paths.end(), PathLess{}));
    // No family mixes character-map classes, a Unicode face with a symbol one for instance.
    const auto variant = lib.faces[family.faces.front()].cmap_kind;
    for (const std::size_t face : family.faces)
      EXPECT_EQ(lib.faces[face].cmap_kind, variant) << family.name;
    for (const std::size_t face : family.all_faces) ++owners[face];
  }
  for (std::size_t i = 0; i < owners.size(); ++i)
    EXPECT_EQ(owners[i], is_system_private(lib.faces[i]) ? 0 : 1) << lib.faces[i].path;

  // Latin-initial families precede Arabic-initial ones, in the list and in A-Z order.
  std::vector<std::size_t> all(lib.families.size());
  for (std::size_t i = 0; i < all.size(); ++i) all[i] = i;
  std::vector<std::size_t> az = all;
  std::reverse(az.begin(), az.end());
  order_families_az(az, lib.families);
  for (const auto* order : {&all, &az}) {
    bool arabic_seen = false;
    for (const std::size_t f : *order) {
      const bool arabic = is_arabic_initial(lib.families[f].name);
      EXPECT_TRUE(arabic || !arabic_seen) << lib.families[f].name;
      arabic_seen = arabic_seen || arabic;
    }
  }
}

TEST(LibraryCorpus, SearchBox) {
  const auto& lib = corpus_library();
  if (!testing::find_corpus_font("Amiri-Regular.ttf")) GTEST_SKIP() << "Amiri is not installed";
  const auto found = names_of(run_search_query(lib.index, "amiri", lib.faces.size(), lib.families));
  // The Amiri families first, then only names that hold the letters in order.
  ASSERT_GE(found.size(), 1u);
  std::size_t amiri = 0;
  while (amiri < found.size() && found[amiri].starts_with("Amiri")) ++amiri;
  EXPECT_GE(amiri, 1u);
  for (std::size_t i = amiri; i < found.size(); ++i) {
    EXPECT_FALSE(found[i].starts_with("Amiri")) << found[i];
    EXPECT_FALSE(found[i].starts_with("DejaVu")) << found[i];
    EXPECT_FALSE(found[i].starts_with("Noto Naskh")) << found[i];
  }
  // Licence, description and sample records are no aliases, so the word narrows the library down.
  EXPECT_LT(found.size() * 10, lib.families.size());

  // Credits that hold a word's letters in order add nothing beside the families named by it.
  const std::pair<const char*, const char*> words[] = {
      {"amiri", "Amiri"}, {"kufi", "Kufi"}, {"dejavu", "DejaVu"}, {"naskh", "Naskh"}};
  for (const auto& [word, name] : words) {
    const auto families =
        names_of(run_search_query(lib.index, word, lib.faces.size(), lib.families));
    if (std::none_of(families.begin(), families.end(),
                     [&](const std::string& f) { return f.find(name) != std::string::npos; }))
      continue;  // no family of that name installed
    for (const std::string& f : families) {
      const Family* family = family_named(f);
      ASSERT_NE(family, nullptr);
      const bool named = f.find(name) != std::string::npos;
      const bool styled =
          std::any_of(family->faces.begin(), family->faces.end(), [&](std::size_t i) {
            const auto& style = lib.faces[i].arabic_style;
            return style && arabic_style_names(*style).english == std::string_view(name);
          });
      EXPECT_TRUE(named || styled) << word << ": " << f;
    }
  }

  std::vector<std::size_t> with_arabic;
  for (std::size_t f = 0; f < lib.families.size(); ++f)
    if (lib.families[f].languages.contains("ar")) with_arabic.push_back(f);
  EXPECT_FALSE(with_arabic.empty());
  EXPECT_EQ(run_search_query(lib.index, "lang:ar", lib.faces.size(), lib.families), with_arabic);
  EXPECT_EQ(run_search_query(lib.index, "LANG:Arabic", lib.faces.size(), lib.families),
            with_arabic);
}

}  // namespace
}  // namespace tolvane
