/*
 * Exercises family building: build_families groups faces by a key of folded name, character-map
 * class and code page, orders each family's faces, picks a representative and gathers paths,
 * languages and style counts. face_list_less and sort_face_list fix the order of the face list
 * that families index into. LanguageCodes, the set behind a family's languages, is checked on its
 * own.
 */
#include "model/families.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "faces.h"
#include "model/names.h"

namespace tolvane {
namespace {

using model_test::face;
using model_test::with_cmap;
using model_test::with_languages;
using Indices = std::vector<std::size_t>;
using Codes = LanguageCodes;

std::vector<std::string> family_names(const std::vector<Family>& families) {
  std::vector<std::string> out;
  for (const auto& f : families) out.push_back(f.name);
  return out;
}

TEST(BuildFamilies, EmptyAndPrivate) {
  // Faces whose family name or file name starts with a dot are left out unless show_private is
  // set.
  EXPECT_TRUE(build_families({}, false).empty());
  std::vector<FaceRecord> faces = {face(".Hidden"), face("Shown", "Regular", 2)};
  faces[1].path = "/fonts/.shown.ttf";
  EXPECT_TRUE(build_families(faces, false).empty());
  EXPECT_EQ(build_families(faces, true).size(), 2u);
}

TEST(BuildFamilies, GroupingKeys) {
  std::vector<FaceRecord> faces = {
      face("Amiri", "Regular", 1),
      face("amiri  ", "Bold", 2),
      with_cmap(face("Amiri", "Regular", 3), CmapKind::symbol()),
      with_cmap(face("Kacst", "Regular", 4), CmapKind::legacy_codepage(1256)),
      with_cmap(face("Kacst", "Regular", 5), CmapKind::legacy_codepage(1252)),
  };
  // Case and trailing spaces fold away, but a symbol map, and each legacy code page, starts its
  // own family.
  const auto families = build_families(faces, false);
  ASSERT_EQ(families.size(), 4u);
  EXPECT_EQ(families[0].name, "Amiri");  // the first face's name, trimmed
  EXPECT_EQ(families[0].faces, (Indices{0, 1}));
  EXPECT_EQ(families[1].name, "Amiri");  // the symbol face: equal names, key order decides
  EXPECT_EQ(families[1].faces, (Indices{2}));
  EXPECT_EQ(families[2].faces, (Indices{4}));  // code page 1252 before 1256
  EXPECT_EQ(families[3].faces, (Indices{3}));
  // The key holds the lower-cased trimmed name, a character-map class and the code page, which is
  // 0 for the symbol class.
  EXPECT_EQ(family_key(faces[3]), (FamilyKey{"kacst", 2, 1256}));
  EXPECT_EQ(family_key(faces[2]), (FamilyKey{"amiri", 1, 0}));

  std::vector<FaceRecord> reversed = {faces[1], faces[0]};
  // The shown name is taken from whichever face came first, so reversing the input shows the
  // lower-case spelling.
  EXPECT_EQ(build_families(reversed, false)[0].name, "amiri");
}

TEST(BuildFamilies, DuplicateFaceIdJoinsTheFirstFamily) {
  // Same digest and index make the same FaceId; the second face joins the first family whatever
  // its names, appearing in all_faces and paths but not in faces, so its en coverage and Bold
  // style are not counted.
  std::vector<FaceRecord> faces = {
      with_languages(face("Amiri", "Regular", 1), {{"ar"}}),
      with_languages(face("Zzz", "Bold", 1), {{"en"}}),  // same FaceId, other names
  };
  faces[1].path = "/other/copy.ttf";
  const auto families = build_families(faces, false);
  ASSERT_EQ(families.size(), 1u);
  EXPECT_EQ(families[0].faces, (Indices{0}));
  EXPECT_EQ(families[0].all_faces, (Indices{0, 1}));
  EXPECT_EQ(families[0].paths.size(), 2u);
  EXPECT_EQ(families[0].languages, Codes{"ar"});
  EXPECT_EQ(families[0].style_count, 1u);
  EXPECT_EQ(families[0].max_copies, 1u);
}

TEST(BuildFamilies, StylesAndCopies) {
  // Two files with the same style: two copies; one collection with the style twice: one.
  std::vector<FaceRecord> two_files = {face("F", "Bold", 1), face("F", "bold", 2),
                                       face("F", "Regular", 3)};
  const auto a = build_families(two_files, false);
  // Bold and bold are one style, seen in two files.
  EXPECT_EQ(a[0].style_count, 2u);
  EXPECT_EQ(a[0].max_copies, 2u);

  // Same digest with indices 0 and 1 stands for two faces of one collection file, so the repeated
  // style counts one copy.
  std::vector<FaceRecord> one_file = {face("F", "Bold", 1, 0), face("F", "Bold", 1, 1)};
  const auto b = build_families(one_file, false);
  EXPECT_EQ(b[0].style_count, 1u);
  EXPECT_EQ(b[0].max_copies, 1u);
  EXPECT_EQ(b[0].paths.size(), 1u);  // the collection's path once
}

TEST(BuildFamilies, RepresentativeIsTheRegularUprightFace) {
  FaceRecord bold = face("F", "Bold", 1), regular = face("F", "Regular", 2),
             italic = face("F", "Italic", 3), light = face("F", "Light", 4);
  bold.weight = 700;
  italic.slope = Slope::Italic;
  light.weight = 300;
  std::vector<FaceRecord> faces = {bold, regular, italic, light};
  const auto families = build_families(faces, false);
  // The regular upright face comes first, then Light, Bold and the italic last, and the first one
  // is the representative.
  EXPECT_EQ(families[0].faces, (Indices{1, 3, 0, 2}));
  EXPECT_EQ(families[0].representative, 1u);
  EXPECT_TRUE(family_face_less(1, 3, faces));
  EXPECT_FALSE(family_face_less(3, 1, faces));

  // Equal style keys: the style names, then the FaceId.
  std::vector<FaceRecord> same = {face("F", "Medium", 9), face("F", "Book", 8),
                                  face("F", "Medium", 7)};
  for (auto& f : same) f.weight = 500;
  // With equal weights Book sorts before Medium, and the two Medium faces fall back to their
  // digests, 7 before 9.
  EXPECT_EQ(build_families(same, false)[0].faces, (Indices{1, 2, 0}));
}

TEST(BuildFamilies, Languages) {
  std::vector<FaceRecord> faces = {
      with_languages(face("F", "Regular", 1),
                     {{"ar", Grade::Partial, 3}, {"xx"}, {"fr", Grade::None}}),
      with_cmap(with_languages(face("F", "Regular", 2), {{"ru"}}), CmapKind::unicode()),
      with_cmap(with_languages(face("S", "Regular", 3), {{"en"}}), CmapKind::symbol()),
      with_cmap(with_languages(face("L", "Regular", 4), {{"en"}}), CmapKind::legacy_codepage(1256)),
  };
  // Languages are the union over a family's Unicode faces: partial ar counts, fr with Grade::None
  // and the uncatalogued xx do not, and the symbol and legacy families get none.
  const auto families = build_families(faces, false);
  ASSERT_EQ(families.size(), 3u);
  EXPECT_EQ(families[0].name, "F");
  EXPECT_EQ(families[0].languages, (Codes{"ar", "ru"}));
  EXPECT_TRUE(families[1].languages.empty());
  EXPECT_TRUE(families[2].languages.empty());
}

TEST(BuildFamilies, PathsInComponentOrder) {
  std::vector<FaceRecord> faces = {face("F", "Bold", 1), face("F", "Regular", 2),
                                   face("F", "Italic", 3), face("F", "Light", 4)};
  faces[0].path = "/fonts/a-b/x.ttf";
  faces[1].path = "/fonts/a/x.ttf";
  faces[2].path = "/fonts//a/x.ttf";  // the same file by components
  faces[3].path = "/fonts/a/./y.ttf";
  const auto families = build_families(faces, false);
  // Each file is listed once, and the a directory sorts before a-b although byte order would put
  // the hyphen before the slash.
  EXPECT_EQ(families[0].paths, (std::vector<std::filesystem::path>{
                                   "/fonts/a/x.ttf", "/fonts/a/./y.ttf", "/fonts/a-b/x.ttf"}));
}

TEST(BuildFamilies, FamilyOrder) {
  std::vector<FaceRecord> faces = {face("نسخ", "Regular", 1), face("Zapfino", "Regular", 2),
                                   face("أميري", "Regular", 3), face("amiri", "Regular", 4),
                                   face("Amiri", "Regular", 5, 1)};
  faces[4].cmap_kind = CmapKind::symbol();
  const auto families = build_families(faces, false);
  // Names compare case-folded first, so Zapfino follows both amiri spellings, and Arabic names
  // come after Latin ones.
  EXPECT_EQ(family_names(families),
            (std::vector<std::string>{"Amiri", "amiri", "Zapfino", "أميري", "نسخ"}));
}

TEST(LanguageCodes, CatalogueCodesInByteOrder) {
  LanguageCodes codes = {"zh-Hans", "ar", "en", "xx"};
  // Only catalogue codes are kept: xx was dropped at construction, EN adds nothing and returns
  // false, and de is new, giving four.
  EXPECT_FALSE(codes.insert("EN"));
  EXPECT_TRUE(codes.insert("de"));
  EXPECT_EQ(codes.size(), 4u);
  EXPECT_TRUE(codes.contains("zh-Hans"));
  EXPECT_FALSE(codes.contains("xx"));
  const std::vector<std::string> listed(codes.begin(), codes.end());
  EXPECT_EQ(listed, (std::vector<std::string>{"ar", "de", "en", "zh-Hans"}));
  EXPECT_TRUE(LanguageCodes{}.empty());
  EXPECT_EQ(LanguageCodes::from_bits(codes.bits()), codes);
  // bits() round-trips through from_bits, and all 32 bits set decode to only 31 codes.
  EXPECT_EQ(LanguageCodes::from_bits(0xFFFFFFFFu).size(), 31u);
}

TEST(FaceListOrder, LowerCasedNameThenId) {
  std::vector<FaceRecord> faces = {
      face("beta", "R", 1),     face("Alpha", "R", 9), face("alpha", "R", 3, 2),
      face("alpha", "R", 3, 1), face(" Zeta", "R", 5), face("émile", "R", 6),
      face("Emile", "R", 7),    face("ΟΔΟΣ", "R", 8),  face("οδος", "R", 2),
  };
  std::vector<FaceRecord> sorted = faces;
  std::stable_sort(sorted.begin(), sorted.end(), face_list_less);
  std::vector<std::pair<std::string, std::uint8_t>> order;
  // The digest argument of face() becomes the first SHA-256 byte, so name and byte identify each
  // record here.
  for (const auto& f : sorted) order.emplace_back(*f.names.family, f.id.sha256[0]);
  using P = std::pair<std::string, std::uint8_t>;
  // Names are not trimmed, so the leading space puts Zeta first; alpha and Alpha tie after
  // lower-casing and the digest decides, 3 before 9, then the face index orders the two digest-3
  // records.
  EXPECT_EQ(order, (std::vector<P>{{" Zeta", 5},
                                   {"alpha", 3},
                                   {"alpha", 3},
                                   {"Alpha", 9},
                                   {"beta", 1},
                                   {"Emile", 7},
                                   {"émile", 6},
                                   {"οδος", 2},
                                   {"ΟΔΟΣ", 8}}));
  EXPECT_EQ(sorted[1].id.index, 1u);
  EXPECT_EQ(sorted[2].id.index, 2u);
}

TEST(FaceListOrder, SortFaceListIsTheStableSort) {
  std::mt19937 rng(3);
  const char* names[] = {"Amiri", "amiri", "AMIRI ", "Noto", "نسخ", "ΟΔΟΣ", "Émile", "emile"};
  std::vector<FaceRecord> faces;
  // The fixed seed and only eight names, four digests and two indices give many ties, so any
  // instability in sort_face_list changes the order; the unique path makes tied records
  // distinguishable.
  for (int i = 0; i < 200; ++i) {
    FaceRecord f = face(names[rng() % 8], "R", static_cast<std::uint8_t>(rng() % 4), rng() % 2);
    f.path = "/f/" + std::to_string(i);  // tells equal records apart
    faces.push_back(std::move(f));
  }
  std::vector<FaceRecord> expected = faces;
  std::stable_sort(expected.begin(), expected.end(), face_list_less);
  sort_face_list(faces);
  EXPECT_EQ(faces, expected);
}

}  // namespace
}  // namespace tolvane
