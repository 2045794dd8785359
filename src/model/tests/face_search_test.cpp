/*
 * Checks face_search_entries, which turns each FaceRecord into a SearchItem whose id is its input
 * position and whose sorted aliases gather names, language words, Arabic style words and feature
 * tags. Some tests continue through build_search_index and search, so exact scores show how a
 * style word ranks against a name.
 */
#include "model/face_search.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "faces.h"
#include "search/search.h"

namespace tolvane {
namespace {

using model_test::face;
using model_test::with_cmap;
using model_test::with_languages;
using Texts = std::vector<std::string>;

// Binary search is valid because aliases are kept sorted, as ItemFields shows by comparing them
// with a sorted list.
bool has(const SearchItem& item, const std::string& alias) {
  return std::binary_search(item.aliases.begin(), item.aliases.end(), alias);
}

TEST(FaceSearchEntries, ItemFields) {
  // Of these coverage rows, the partial ar row yields its aliases, xx yields only its lang: token,
  // and en with Grade::None yields nothing.
  FaceRecord f = with_languages(face("Amiri", "Bold"),
                                {{"ar", Grade::Partial, 2}, {"xx"}, {"en", Grade::None}});
  f.names.typographic_family = "Amiri";
  f.names.full_name = "Amiri Bold";
  f.names.postscript_name = "Amiri-Bold";
  f.names.designer = "Khaled Hosny";
  f.names.license = "OFL";
  f.names.version = "1.0";
  // Only ar record 1 and fr record 8 reach the aliases; records 0, 10, 13 and 19 are left out, and
  // en record 1 repeats the family name, which appears once.
  f.names.localized = {{"en", 1, "Amiri"},    {"ar", 1, "أميري"},   {"ar", 13, "رخصة"},
                       {"ar", 0, "حقوق"},     {"en", 19, "Sample"}, {"en", 10, "About"},
                       {"fr", 8, "Fabricant"}};
  f.arabic_style = ArabicStyle::ruqah;
  f.features.gsub = {"init", "rlig"};
  f.features.gpos = {"mark", "init"};
  // The leading face makes f the second item, so its id shows that the id is the input position
  // written as text.
  const auto items = face_search_entries(std::vector<FaceRecord>{face("Zero"), f});
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].id, "0");
  const SearchItem& item = items[1];
  EXPECT_EQ(item.id, "1");
  EXPECT_EQ(item.name, "Amiri");
  EXPECT_EQ(item.alt_name, "أميري");
  EXPECT_EQ(item.category, 1);
  EXPECT_TRUE(item.enabled);
  EXPECT_TRUE(item.minor_text_a.empty() && item.minor_text_b.empty());
  EXPECT_TRUE(item.unscored_text_a.empty() && item.unscored_text_b.empty());
  // License and version give no alias, and init, present in both the GSUB and GPOS lists, appears
  // once.
  Texts expected = {"Amiri", "Bold",      "Amiri Bold", "Amiri-Bold",  "Khaled Hosny",
                    "أميري", "Fabricant", "ar",         "Arabic",      "العربية",
                    "Arab",  "lang:ar",   "lang:xx",    "Ruq\u02BFah", "Ruqah",
                    "رقعة",  "init",      "rlig",       "mark"};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(item.aliases, expected);
}

TEST(FaceSearchEntries, ArabicName) {
  struct Case {
    std::vector<LocalizedName> records;
    const char* expected;
  };
  // ar-SA is accepted while AR, ara and ar_EG are passed over; an ar-EG record 2 is not used,
  // record 21 is picked over record 4, and with nothing usable the family name is kept.
  const Case cases[] = {
      {{}, "Amiri"},
      {{{"ar-SA", 16, "الأول"}, {"ar", 1, "الثاني"}}, "الأول"},
      {{{"ar", 4, "كامل"}, {"ar", 21, "عائلة"}}, "عائلة"},
      {{{"AR", 1, "x"}, {"ara", 1, "y"}, {"ar_EG", 1, "z"}, {"en", 1, "Amiri"}}, "Amiri"},
      {{{"ar-EG", 2, "عادي"}}, "Amiri"},
  };
  for (const auto& c : cases) {
    FaceRecord f = face("Amiri");
    f.names.localized = c.records;
    EXPECT_EQ(face_search_entries(std::vector<FaceRecord>{f})[0].alt_name, c.expected);
  }
}

TEST(FaceSearchEntries, LanguagesOnlyForUnicodeMaps) {
  // A symbol map or a legacy code page suppresses every language alias, even for a known code with
  // full coverage.
  const FaceRecord symbol =
      with_cmap(with_languages(face("Symbols"), {{"ar"}, {"xx"}}), CmapKind::symbol());
  const FaceRecord legacy =
      with_cmap(with_languages(face("Legacy"), {{"ar"}}), CmapKind::legacy_codepage(1256));
  const auto items = face_search_entries(std::vector<FaceRecord>{symbol, legacy});
  for (const auto& item : items) {
    EXPECT_FALSE(has(item, "lang:ar"));
    EXPECT_FALSE(has(item, "lang:xx"));
    EXPECT_FALSE(has(item, "Arabic"));
  }
}

TEST(FaceSearchEntries, StyleWords) {
  FaceRecord other = face("Plain");
  other.arabic_style = ArabicStyle::other;
  const FaceRecord none = face("Other Plain", "Regular", 2);
  const auto items = face_search_entries(std::vector<FaceRecord>{none, other});
  EXPECT_EQ(items[0].aliases, (Texts{"Other Plain", "Regular"}));
  EXPECT_TRUE(has(items[1], "Other"));
  EXPECT_TRUE(has(items[1], "أخرى"));

  const SearchIndex index = build_search_index(items);
  // The query folds case, so other reaches the style word Other on one face and the start of the
  // family name Other Plain on the other, both in one group.
  const auto groups = search(index, "other", 10);
  ASSERT_EQ(groups.size(), 1u);
  ASSERT_EQ(groups[0].hits.size(), 2u);
  EXPECT_EQ(groups[0].hits[0].index, 1u);  // the style word: 10000 - 400
  EXPECT_EQ(groups[0].hits[0].score, 9600);
  EXPECT_EQ(groups[0].hits[1].score, 7994);  // the other family's name begins with it
}

TEST(FaceSearchEntries, StyleWordsWithAndWithoutTransliterationMarks) {
  FaceRecord ruqah = face("Aref Ruqaa");
  ruqah.arabic_style = ArabicStyle::ruqah;
  FaceRecord nastaliq = face("Noto Nastaliq Urdu", "Regular", 2);
  nastaliq.arabic_style = ArabicStyle::nastaliq;
  const SearchIndex index =
      build_search_index(face_search_entries(std::vector<FaceRecord>{ruqah, nastaliq}));
  // Case, the U+02BF transliteration mark and the Arabic spelling all reach the same style word at
  // the same score, while a prefix of the word scores lower.
  const std::pair<const char*, std::vector<SearchHit>> cases[] = {
      {"ruqah", {{0, 9600}}},
      {"Ruq\u02BFah", {{0, 9600}}},
      {"ruq\u02BFah", {{0, 9600}}},
      {"RUQAH", {{0, 9600}}},
      {"ruq", {{0, 7598}}},  // the beginning of the word
      {"nastaliq", {{1, 9600}}},
      {"Nasta\u02BFliq", {{1, 9600}}},
      {"\u0631\u0642\u0639\u0629", {{0, 9600}}},
  };
  for (const auto& [query, hits] : cases) {
    const auto groups = search(index, query, 10);
    ASSERT_EQ(groups.size(), 1u) << query;
    EXPECT_EQ(groups[0].hits, hits) << query;
  }
  // A style without marks gains no second word.
  FaceRecord kufi = face("Reem Kufi");
  kufi.arabic_style = ArabicStyle::kufi;
  EXPECT_EQ(face_search_entries(std::vector<FaceRecord>{kufi})[0].aliases,
            (Texts{"Kufi", "Reem Kufi", "Regular", "كوفي"}));
}

TEST(FaceSearchEntries, NaskhWordAndName) {
  FaceRecord classified = face("Amiri");
  classified.arabic_style = ArabicStyle::naskh;
  const FaceRecord named = face("Naskh", "Regular", 2);
  const SearchIndex index =
      build_search_index(face_search_entries(std::vector<FaceRecord>{classified, named}));
  // A face whose name is the query outranks a face that carries it only as a style word, 10000 to
  // 9600, and hits come out by descending score.
  const auto hits = search(index, "naskh", 10)[0].hits;
  EXPECT_EQ(hits, (std::vector<SearchHit>{{1, 10000}, {0, 9600}}));
  // And through the Arabic word, folded like every text.
  EXPECT_EQ(search(index, "نسخ", 10)[0].hits, (std::vector<SearchHit>{{0, 9600}}));
  // Neither face has language coverage, so these words match nothing and search returns no group
  // at all rather than an empty one.
  EXPECT_EQ(search(index, "lang ar", 10).size(), 0u);
}

}  // namespace
}  // namespace tolvane
