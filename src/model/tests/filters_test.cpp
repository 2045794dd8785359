/*
 * Checks how a search text becomes the families the grid lists: run_search_query takes out lang:
 * tokens, ranks faces through the search index, maps them to families at their best rank and
 * leaves out letters-in-order credit matches when a better match is listed. Library builds faces,
 * families and index in that order, because families and search items refer to positions in the
 * sorted face list. filter_by_languages, matches_nav_view, NavView values and order_families_az
 * are tested alongside.
 */
#include "model/filters.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "faces.h"
#include "model/face_search.h"
#include "model/names.h"

namespace tolvane {
namespace {

using model_test::face;
using model_test::with_cmap;
using model_test::with_languages;
using Indices = std::vector<std::size_t>;

// A face list sorted as the application keeps it, its families and its search index.
struct Library {
  // Sorted by sort_face_list in the constructor; families and search items hold indices into it.
  std::vector<FaceRecord> faces;
  std::vector<Family> families;
  SearchIndex index;
  // Sorting must come first, or families and index items would point at unsorted positions.
  explicit Library(std::vector<FaceRecord> f, bool show_private = false) : faces(std::move(f)) {
    sort_face_list(faces);
    families = build_families(faces, show_private);
    index = build_search_index(face_search_entries(faces));
  }
  Indices query(std::string_view text) const {
    return run_search_query(index, text, faces.size(), families);
  }
  std::vector<std::string> names(const Indices& indices) const {
    std::vector<std::string> out;
    for (const std::size_t i : indices) out.push_back(families[i].name);
    return out;
  }
};

using Names = std::vector<std::string>;

// Sorted families come out as Amiri, DejaVu Sans, Kacst Book, Noto Naskh and Symbolic; the symbol
// map leaves Symbolic with no languages.
Library languages_library() {
  return Library({
      with_languages(face("Amiri", "Regular", 1), {{"ar"}, {"fa", Grade::Partial, 2}, {"en"}}),
      with_languages(face("Amiri", "Bold", 2), {{"ar"}}),
      with_languages(face("Noto Naskh", "Regular", 3), {{"ar"}, {"ur"}}),
      with_languages(face("DejaVu Sans", "Regular", 4), {{"en"}, {"ru"}}),
      with_languages(face("Kacst Book", "Regular", 5), {{"ar", Grade::Partial, 1}}),
      with_cmap(with_languages(face("Symbolic", "Regular", 6), {{"ar"}}), CmapKind::symbol()),
  });
}

TEST(RunSearchQuery, LanguageTokens) {
  const Library lib = languages_library();
  const Names with_ar = {"Amiri", "Kacst Book", "Noto Naskh"};
  // The token takes the code or its English or Arabic name, in any case and with surrounding
  // whitespace; Kacst's partial coverage counts and Symbolic never appears.
  for (const char* text : {"lang:ar", "LANG:Arabic", "Lang:العربية", "  lang:ar\t", "lang:AR"})
    EXPECT_EQ(lib.names(lib.query(text)), with_ar) << text;
  // Several tokens must all hold, and a repeated one changes nothing.
  EXPECT_EQ(lib.names(lib.query("lang:ar lang:fa")), Names{"Amiri"});
  EXPECT_EQ(lib.names(lib.query("lang:ar lang:fa lang:ar")), Names{"Amiri"});
  // An empty or unknown code empties the result, even beside a matching word.
  EXPECT_TRUE(lib.query("lang:").empty());
  EXPECT_TRUE(lib.query("lang:xx").empty());
  EXPECT_TRUE(lib.query("amiri lang:xx").empty());
  EXPECT_EQ(lib.names(lib.query("lang:en amiri")), Names{"Amiri"});
  EXPECT_EQ(lib.names(lib.query("lang:ar naskh")), Names{"Noto Naskh"});
}

TEST(RunSearchQuery, WordsAndEmptyTexts) {
  const Library lib = languages_library();
  const Names all = {"Amiri", "DejaVu Sans", "Kacst Book", "Noto Naskh", "Symbolic"};
  // Texts with no words, including one holding only a right-to-left mark, list every family.
  for (const char* text : {"", "   ", " - / ", "\u200F"})
    EXPECT_EQ(lib.names(lib.query(text)), all) << text;
  // "language:ar" and "xlang:ar" are words: "lang ar" is an alias of every face covering ar.
  for (const char* text : {"language:ar", "xlang:ar"}) EXPECT_TRUE(lib.query(text).empty()) << text;
  // Without the colon, lang and ar are ordinary words matched against aliases.
  EXPECT_EQ(lib.names(lib.query("lang ar")).size(), 3u);
  // Best-ranked face first: "naskh" is a word of one name and the start of none other.
  EXPECT_EQ(lib.names(lib.query("naskh")), Names{"Noto Naskh"});
  EXPECT_EQ(lib.names(lib.query("sans")), Names{"DejaVu Sans"});
}

TEST(RunSearchQuery, FamiliesAtTheRankOfTheirBestFace) {
  const Library lib({face("Kufi Two", "Regular", 1), face("Kufi", "Regular", 2),
                     face("Kufi", "Bold", 3), face(".Kufi", "Regular", 4)});
  // Faces: ".Kufi" (hidden), "Kufi" ×2, "Kufi Two".
  EXPECT_EQ(lib.names(lib.query("kufi")), (Names{"Kufi", "Kufi Two"}));
  // search_face_indices returns face positions capped at the limit; an empty or blank text returns
  // the first faces in list order.
  EXPECT_EQ(search_face_indices(lib.index, "kufi", 10), (Indices{0, 1, 2, 3}));
  EXPECT_EQ(search_face_indices(lib.index, "kufi", 2), (Indices{0, 1}));
  EXPECT_EQ(search_face_indices(lib.index, " ", 3), (Indices{0, 1, 2}));
  EXPECT_EQ(search_face_indices(lib.index, "", 10), (Indices{0, 1, 2, 3}));

  const FaceFamilyMap map(lib.families);
  EXPECT_EQ(map.family_of(0), std::nullopt);  // hidden
  EXPECT_EQ(map.family_of(99), std::nullopt);
  // Families come in first-seen order: face 3 gives family 1, face 1 family 0, face 0 none, and
  // the repeats of 2 and 3 add nothing.
  EXPECT_EQ(faces_to_families(Indices{3, 1, 0, 2, 3}, map), (Indices{1, 0}));
}

// Credits that hold the letters of "amiri", "kufi", "naskh" and "dejavu" in order, as the long
// designer and manufacturer texts of real fonts do.
FaceRecord credited(std::string family, std::uint8_t digest) {
  FaceRecord r = face(std::move(family), "Regular", digest);
  r.names.designer = "A. Mirin, K. Ufi, N. Askham";
  r.names.manufacturer = "D. E. Java-Urquhart";
  return r;
}

TEST(RunSearchQuery, LettersInOrderOnlyWithoutABetterMatch) {
  FaceRecord scheherazade = face("Scheherazade", "Regular", 6);
  scheherazade.arabic_style = ArabicStyle::naskh;
  const Library lib({face("Amiri", "Regular", 1), face("Amiri Quran", "Regular", 2),
                     face("Reem Kufi", "Regular", 3), face("Noto Naskh Arabic", "Regular", 4),
                     face("DejaVu Sans", "Regular", 5), scheherazade, credited("Cantarell", 7),
                     credited("Mirza", 8)});
  // For amiri, kufi, naskh and dejavu a name or style word matches, so the credited Cantarell and
  // Mirza are left out.
  const std::pair<const char*, Names> cases[] = {
      {"amiri", {"Amiri", "Amiri Quran"}},
      {"kufi", {"Reem Kufi"}},
      {"naskh", {"Scheherazade", "Noto Naskh Arabic"}},  // the style word, then a name's word
      {"dejavu", {"DejaVu Sans"}},
      // Nothing better than letters in order: a misspelt word still lists those hits.
      {"amri", {"Amiri", "Amiri Quran", "Cantarell", "Mirza"}},
      {"kfi", {"Reem Kufi", "Cantarell", "Mirza"}},
  };
  for (const auto& [text, expected] : cases)
    EXPECT_EQ(lib.names(lib.query(text)), expected) << text;
  // The credits still match in the search library: only the grid leaves them out.
  EXPECT_EQ(search_face_indices(lib.index, "amiri", lib.faces.size()).size(), 4u);
  // The A-Z order shows the same families, in name order.
  Indices az = lib.query("naskh");
  order_families_az(az, lib.families);
  // Ranked, Scheherazade led; in A-Z order Noto Naskh Arabic comes first.
  EXPECT_EQ(lib.names(az), (Names{"Noto Naskh Arabic", "Scheherazade"}));
}

TEST(RunSearchQuery, LettersInOrderAreLeftOutOnlyForABetterMatchTheGridLists) {
  // A better match that the language tokens or the view filter out left the grid empty: the
  // Kufi face, whose credits hold "amiri" in order, went with it.
  FaceRecord amiri = with_languages(face("Amiri", "Regular", 1), {{"en"}});
  amiri.arabic_style = ArabicStyle::naskh;
  FaceRecord kufi = with_languages(credited("Reem Kufi", 2), {{"ar"}});
  kufi.arabic_style = ArabicStyle::kufi;
  const Library lib({amiri, kufi});
  // The view is captured by value because the returned predicate outlives this call.
  const auto in_view = [&](NavView view) -> FamilyShown {
    return
        [&, view](std::size_t f) { return matches_nav_view(f, view, lib.families, lib.faces, {}); };
  };
  const auto listed = [&](std::string_view text, NavView view) {
    // The view is passed to run_search_query and then applied again to its result.
    Indices found =
        run_search_query(lib.index, text, lib.faces.size(), lib.families, in_view(view));
    std::erase_if(found, [&](std::size_t f) { return !in_view(view)(f); });
    return lib.names(found);
  };
  const NavView kufi_view = nav_view_of_style(ArabicStyle::kufi);
  EXPECT_EQ(listed("amiri", NavView::AllFonts), Names{"Amiri"});
  // Amiri, the better match, covers only en and is removed by lang:ar, so Reem Kufi's credit match
  // is listed instead.
  EXPECT_EQ(listed("lang:ar amiri", NavView::AllFonts), Names{"Reem Kufi"});
  // In the Kufi view the naskh Amiri is not shown, so the credit match again takes its place.
  EXPECT_EQ(listed("amiri", kufi_view), Names{"Reem Kufi"});
  EXPECT_EQ(listed("amiri", NavView::AllArabicStyles), Names{"Amiri"});
  EXPECT_EQ(lib.names(lib.query("lang:ar amiri")), Names{"Reem Kufi"});  // no view given
}

TEST(RunSearchQuery, HiddenFacesDoNotLeaveOutLettersInOrder) {
  const std::vector<FaceRecord> faces = {face(".DejaVu Mono", "Regular", 1),
                                         credited("Cantarell", 2)};
  // Without show_private the better-matching .DejaVu Mono is in no family, so Cantarell's credit
  // match is listed; with it shown, the credit match gives way.
  EXPECT_EQ(Library(faces).names(Library(faces).query("dejavu")), Names{"Cantarell"});
  const Library shown(faces, true);
  EXPECT_EQ(shown.names(shown.query("dejavu")), Names{".DejaVu Mono"});
}

TEST(FilterByLanguages, EveryRequestedCode) {
  const Library lib = languages_library();
  ASSERT_EQ(lib.names({0, 1, 2, 3, 4}),
            (Names{"Amiri", "DejaVu Sans", "Kacst Book", "Noto Naskh", "Symbolic"}));
  // These are family indices: 4 is Symbolic, 3 Noto Naskh, 2 Kacst Book and 0 Amiri.
  const Indices some = {4, 3, 2, 0};
  EXPECT_EQ(filter_by_languages(some, {}, lib.families), some);
  // Input order is kept, an empty code list keeps everything, and a family must cover every
  // requested code; only DejaVu Sans covers ru, and it is not in the input.
  EXPECT_EQ(filter_by_languages(some, {"ar"}, lib.families), (Indices{3, 2, 0}));
  EXPECT_EQ(filter_by_languages(some, {"ar", "ur"}, lib.families), (Indices{3}));
  EXPECT_EQ(filter_by_languages(some, {"ru"}, lib.families), (Indices{}));
}

TEST(MatchesNavView, Table) {
  FaceRecord naskh = with_languages(face("Amiri", "Regular", 1), {{"ar"}, {"en"}});
  naskh.arabic_style = ArabicStyle::naskh;
  // Sharing a FaceId, this face joins the Amiri family only through all_faces, so its kufi style
  // counts for no view.
  FaceRecord duplicate = face("Kufi", "Regular", 1);  // same FaceId as the Amiri face
  duplicate.arabic_style = ArabicStyle::kufi;
  FaceRecord kufi = with_languages(face("Kufi", "Regular", 2), {{"ar"}});
  FaceRecord legacy = with_cmap(face("Kufi", "Bold", 3), CmapKind::legacy_codepage(1256));
  const FaceRecord latin = with_languages(face("Latin", "Regular", 4), {{"en"}});
  const FaceRecord symbol = with_cmap(face("Zapf", "Regular", 5), CmapKind::symbol());
  const Library lib({naskh, duplicate, kufi, latin, symbol});
  const std::size_t amiri = 0, kufi_family = 1, latin_family = 2, zapf = 3;
  // The Kufi family holds only the unstyled Kufi face, since the legacy face is not in this
  // library.
  ASSERT_EQ(lib.names({0, 1, 2, 3}), (Names{"Amiri", "Kufi", "Latin", "Zapf"}));

  const auto p = [](std::initializer_list<const char*> codes) {
    std::vector<ProfileEntry> out;
    for (const char* c : codes) out.push_back({c, LanguageSource::added()});
    return out;
  };
  struct Case {
    NavView view;
    std::vector<ProfileEntry> profile;
    std::vector<bool> expected;  // Amiri, Kufi, Latin, Zapf
  };
  // YourLanguages passes the families covering a profile code; for InternationalOnly only Amiri,
  // covering both en and ar, passes while Latin with en alone does not; an out-of-range view
  // matches nothing.
  const Case cases[] = {
      {NavView::AllFonts, {}, {true, true, true, true}},
      {NavView::ByLanguage, {}, {true, true, true, true}},
      {nav_view_of_style(ArabicStyle::naskh), {}, {true, false, false, false}},
      {nav_view_of_style(ArabicStyle::kufi), {}, {false, false, false, false}},  // a duplicate
      {NavView::AllArabicStyles, {}, {true, false, false, false}},
      {NavView::YourLanguages, {}, {false, false, false, false}},
      {NavView::YourLanguages, p({"fa", "ar"}), {true, true, false, false}},
      {NavView::InternationalOnly, p({"en"}), {false, false, false, false}},
      {NavView::InternationalOnly, p({"en", "ar"}), {true, false, false, false}},
      {NavView::SymbolsLegacy, {}, {false, false, false, true}},
      {static_cast<NavView>(77), {}, {false, false, false, false}},
  };
  for (const auto& c : cases)
    for (const std::size_t f : {amiri, kufi_family, latin_family, zapf})
      EXPECT_EQ(matches_nav_view(f, c.view, lib.families, lib.faces, c.profile), c.expected[f])
          << static_cast<int>(c.view) << " " << lib.families[f].name;

  // A family with one legacy face among Unicode ones passes SymbolsLegacy (such a family
  // is built by hand: grouping keeps character-map classes apart).
  const std::vector<FaceRecord> faces = {kufi, legacy};
  Family hand;
  hand.name = "Kufi";
  hand.faces = {0, 1};
  hand.all_faces = {0, 1};
  const std::vector<Family> families = {hand};
  // The check follows the faces list: with the legacy face dropped from faces but still in
  // all_faces, the family no longer passes.
  EXPECT_TRUE(matches_nav_view(0, NavView::SymbolsLegacy, families, faces, {}));
  hand.faces = {0};
  EXPECT_FALSE(matches_nav_view(0, NavView::SymbolsLegacy, std::vector<Family>{hand}, faces, {}));
}

TEST(NavView, Values) {
  EXPECT_EQ(static_cast<int>(kDefaultNavView), 9);
  // NavView fits one byte with AllArabicStyles at its largest value; nav_view_of_style and
  // nav_view_style convert both ways, and AllArabicStyles maps to no single style.
  EXPECT_EQ(static_cast<int>(NavView::AllArabicStyles), 255);
  EXPECT_EQ(nav_view_style(nav_view_of_style(ArabicStyle::other)), ArabicStyle::other);
  EXPECT_EQ(nav_view_style(NavView::AllArabicStyles), std::nullopt);
  EXPECT_TRUE(is_arabic_style_view(NavView::AllArabicStyles));
  EXPECT_TRUE(is_arabic_style_view(nav_view_of_style(ArabicStyle::naskh)));
  EXPECT_FALSE(is_arabic_style_view(NavView::AllFonts));
  EXPECT_EQ(sizeof(NavView), 1u);
}

TEST(OrderFamiliesAz, NamesOnly) {
  const Library lib({face("نسخ", "Regular", 1), face("Zapfino", "Regular", 2),
                     face("Amiri", "Regular", 3),
                     with_cmap(face("Amiri", "Regular", 4), CmapKind::symbol())});
  ASSERT_EQ(lib.families.size(), 4u);
  ASSERT_TRUE(lib.families[0].name == "Amiri" && lib.families[1].name == "Amiri");
  Indices order = {3, 1, 2, 0};  // as ranked by a search
  // Order {3,1,2,0} becomes {1,0,2,3}: the two Amiri families, ranked 1 before 0, stay that way,
  // then Zapfino, then the Arabic name.
  order_families_az(order, lib.families);
  // Latin names before Arabic ones; byte-identical names keep their rank order.
  EXPECT_EQ(order, (Indices{1, 0, 2, 3}));
}

}  // namespace
}  // namespace tolvane
