/*
 * Tests key normalisation (case mapping, dropped characters, independence from the locale), the
 * built-in table's sizes and the process-wide instance, the order in which names and rules decide,
 * what the JSON reader accepts and its error texts, and reruns these suites in a child process
 * under a Turkish environment.
 */
#include "fonts/style_classifier.h"

#include <gtest/gtest.h>
#include <unicode/uloc.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "test_support/corpus.h"

namespace tolvane {
namespace {

// The mapping works one character at a time in the root locale. A final capital sigma therefore
// becomes σ, not ς, and ill-formed bytes vanish while the letters around them stay.
TEST(StyleKey, Normalisation) {
  struct Case {
    std::string text;
    std::string key;
  };
  const std::vector<Case> cases = {
      {"Amiri Quran", "amiriquran"},
      {"AMIRI-QURAN", "amiriquran"},
      {"Noto_Sans.Arabic (UI)", "notosansarabicui"},
      {"", ""},
      {" -_.,;!?()[]{}'\"/\\", ""},
      {"\u00a9\u00ae\u00a8", ""},                    // symbols below U+00AA
      {"\u00aa\u00b2\u00bd", "\u00aa\u00b2\u00bd"},  // ª (Lo), ² and ½ (No)
      {"\u0130stanbul", "i\u0307stanbul"},           // full mapping, root locale
      {"I\u0131", "i\u0131"},                        // dotless i stays
      {"\u03a3\u0391\u03a3", "\u03c3\u03b1\u03c3"},  // one character at a time: no final sigma
      {"\u216b", "\u217b"},                          // Roman numeral twelve (Nl)
      {"\u0646\u0633\u062e \u0661\u0662",
       "\u0646\u0633\u062e\u0661\u0662"},            // Arabic letters and digits
      {"\u0640\u0640\u0640", "\u0640\u0640\u0640"},  // tatweel is a letter (Lm)
      {"Am\xff"
       "iri\xc3",
       "amiri"},                                                 // ill-formed UTF-8 is dropped
      {"\u1e9e", "\u00df"},                                      // capital sharp s
      {"\xef\xbc\xa1\xef\xbc\xa2", "\xef\xbd\x81\xef\xbd\x82"},  // full-width letters
      {"\U0001d400", "\U0001d400"},  // mathematical bold A is Alphabetic and has no lower case
  };
  for (const auto& c : cases) EXPECT_EQ(normalize_style_key(c.text), c.key) << c.text;
}

// The user's locale must not change keys: Turkish maps I to dotless ı and İ to i.
TEST(StyleKey, IndependentOfTheDefaultLocale) {
  // Saves the ICU default locale and restores it afterwards, so later tests see it unchanged.
  const std::string before = uloc_getDefault();
  UErrorCode status = U_ZERO_ERROR;
  uloc_setDefault("tr_TR", &status);
  ASSERT_TRUE(U_SUCCESS(status));
  // Under Turkish rules "İI" would give "iı". The root mapping gives "i̇i".
  EXPECT_EQ(normalize_style_key("KUFI \u0130I"), "kufii\u0307i");
  EXPECT_EQ(normalize_style_key("\u00c7\u0130\u011e"), "\u00e7i\u0307\u011f");
  status = U_ZERO_ERROR;
  uloc_setDefault(before.c_str(), &status);
}

// Parsed on first call and never destroyed.
const StyleClassifier& builtin() {
  static const StyleClassifier& c = *new StyleClassifier(builtin_classifier().value());
  return c;
}

ArabicStyle classify(std::vector<std::string_view> names,
                     const StyleClassifier& classifier = builtin()) {
  return classify_arabic_style(classifier, names);
}

TEST(StyleClassifier, BuiltinTable) {
  const auto built = builtin_classifier();
  ASSERT_TRUE(built) << built.error();
  // These sizes and the first and last keywords are fixed numbers, so any edit to the built-in
  // table must update them.
  EXPECT_EQ(builtin_style_table_text().size(), 6572u);
  // 75 family names with 75 distinct keys, none of them "other".
  EXPECT_EQ(built->arabic_families.size(), 75u);
  EXPECT_EQ(built->arabic_keywords.size(), 33u);
  EXPECT_EQ(built->latin_families.size(), 29u);
  EXPECT_EQ(built->latin_keywords.size(), 27u);
  for (const auto& [key, style] : built->arabic_families) EXPECT_NE(style, ArabicStyle::other);
  // The first and last keywords show that file order is kept and that Arabic keywords keep their
  // letters.
  EXPECT_EQ(built->arabic_keywords.front(),
            (std::pair<std::string, ArabicStyle>{"nastaliq", ArabicStyle::nastaliq}));
  EXPECT_EQ(built->arabic_keywords.back(),
            (std::pair<std::string, ArabicStyle>{"\u0645\u063a\u0631\u0628\u064a",
                                                 ArabicStyle::maghribi}));

  const auto& process_wide = init_style_classifier();
  ASSERT_TRUE(process_wide.has_value());
  // Each call returns the same object.
  EXPECT_EQ(&process_wide, &init_style_classifier());
  EXPECT_EQ(*process_wide, *built);
}

TEST(StyleClassifier, Classification) {
  using enum ArabicStyle;
  struct Case {
    std::vector<std::string_view> names;
    ArabicStyle expected;
  };
  const std::vector<Case> cases = {
      {{"Amiri Quran"}, naskh},
      {{"Amirix"}, naskh},
      {{"Arial Unicode MS"}, modern},  // the longer of two prefix keys
      {{"Arial Black"}, naskh},
      {{"Noto Sans Arabic UI"}, modern},
      {{"Noto Sans Arabic"}, modern},
      {{"DecoType Thuluth II"}, thuluth},
      {{"Aref Ruqaa Ink"}, ruqah},
      {{"Noto Sans Naskh"}, naskh},            // keyword 8 before keyword 25
      {{"Foo Naskh", "Tahoma Bold"}, modern},  // a family on any name beats keywords
      {{"Tahoma Bold", "Foo Naskh"}, modern},
      {{"Foo Sans", "Bar Kufi"}, modern},  // keyword pass: the first name that matches
      {{"Foo", "Bar Kufi"}, kufi},
      {{"", "", "Amiri Bold"}, naskh},
      {{" -- ., !"}, other},
      {{""}, other},
      {{}, other},
      {{"\u062e\u0637 \u0643\u0648\u0641\u064a"}, kufi},  // Arabic keyword
      {{"Superkufic"}, kufi},
      {{"AMIRI-QURAN"}, naskh},
      {{"KacstBook"}, naskh},
      {{"KacstQurn"}, kufi},
      {{"Noto Kufi Arabic"}, kufi},
      {{"Noto Nastaliq Urdu"}, nastaliq},
      {{"Noto Naskh Arabic UI"}, naskh},
      {{"DejaVu Sans", "DejaVu Sans", "DejaVu Sans Bold"}, modern},
      {{"Scheherazade"}, naskh},
      {{"My Riqaa Type"}, ruqah},
      {{"Maghrebi Sample"}, maghribi},
      {{"Arabic Typesetting Nastaleeq"}, naskh},  // the family, not keyword 2
      {{"Qalam Typesetting"}, naskh},
      {{"Grotesk One"}, modern},
      {{"Lateef", "Reem Kufi"}, naskh},
  };
  for (const auto& c : cases) {
    std::string label;
    // Names are joined with "|" so a failure shows every name passed.
    for (auto n : c.names) label += std::string(n) + "|";
    EXPECT_EQ(enum_name(classify(c.names)), enum_name(c.expected)) << label;
  }
}

TEST(StyleClassifier, SingleRules) {
  const auto& c = builtin();
  // "Noto Naskh" has no family prefix but matches a keyword, which is how the two passes are told
  // apart.
  EXPECT_EQ(match_family_prefix(c, "Amiri Quran"), ArabicStyle::naskh);
  EXPECT_EQ(match_family_prefix(c, "Noto Naskh"), std::nullopt);
  EXPECT_EQ(match_family_prefix(c, ""), std::nullopt);
  EXPECT_EQ(match_keyword_rule(c, "Noto Naskh"), ArabicStyle::naskh);
  EXPECT_EQ(match_keyword_rule(c, "Amiri"), std::nullopt);
  EXPECT_EQ(match_keyword_rule(c, "!!!"), std::nullopt);
}

// "Baz" appears twice and keeps its last value, given here in the map form. Rules may be objects
// or pairs, unknown keys are ignored, and "---" normalises to nothing and is dropped.
TEST(StyleClassifier, FromJson) {
  using enum ArabicStyle;
  const auto c = classifier_from_json(R"({
    "arabic_families": {"Foo Bar": "kufi", "foo-bar": "naskh", "---": "modern",
                        "Baz": "kufi", "Baz": {"diwani": null}},
    "arabic_keywords": [{"keyword": "---", "style": "kufi"},
                        ["Calli", "thuluth"],
                        {"style": "ruqah", "keyword": "Hand", "note": 1}],
    "version": 9, "anything": [1, {"x": null}]
  })");
  ASSERT_TRUE(c) << c.error();
  // "foo-bar" sorts after "Foo Bar" and wins their shared key; "---" has no key.
  EXPECT_EQ(c->arabic_families,
            (std::map<std::string, ArabicStyle, std::less<>>{{"baz", diwani}, {"foobar", naskh}}));
  EXPECT_EQ(c->arabic_keywords, (std::vector<std::pair<std::string, ArabicStyle>>{
                                    {"calli", thuluth}, {"hand", ruqah}}));
  EXPECT_TRUE(c->latin_families.empty() && c->latin_keywords.empty());
  // The family "foobar" beats the keyword "hand". In "Handcalligraphy", "calli" is the earlier
  // rule and wins, even though "hand" comes first in the name.
  EXPECT_EQ(classify({"Foo Bar Hand"}, *c), naskh);
  EXPECT_EQ(classify({"Handcalligraphy"}, *c), thuluth);

  EXPECT_TRUE(classifier_from_json("{}").has_value());
  // Latin sections are read and checked too, even though nothing classifies by them.
  EXPECT_TRUE(classifier_from_json(R"({"latin_families": {"Georgia": "serif"},
                                       "latin_keywords": [["mono", {"mono": null}]]})")
                  .has_value());
}

// An empty expected text means the JSON must read. The four-element array case reads the record's
// sections by position.
TEST(StyleClassifier, FromJsonErrors) {
  struct Case {
    const char* json;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {R"({"arabic_families": {}, "arabic_families": {}})", "duplicate field `arabic_families`"},
      {R"({"arabic_families": {"Foo": "serif"}})",
       "unknown variant `serif`, expected one of `naskh`, `kufi`, `thuluth`, `diwani`, `ruqah`, "
       "`nastaliq`, `maghribi`, `modern`, `other`"},
      {R"({"latin_families": {"Foo": "naskh"}})",
       "unknown variant `naskh`, expected one of `serif`, `sans`, `mono`, `script`, `display`"},
      {R"({"arabic_keywords": [{"keyword": "kufi"}]})", "missing field `style`"},
      {R"({"arabic_keywords": [{"keyword": "a", "keyword": "b", "style": "kufi"}]})",
       "duplicate field `keyword`"},
      {R"({"arabic_keywords": [["kufi"]]})",
       "invalid length 1, expected struct KeywordRule with 2 elements"},
      {R"({"arabic_keywords": [["kufi", "kufi", "kufi"]]})",
       "invalid length 3, expected fewer elements in array"},
      {R"({"arabic_keywords": {}})", "invalid type: map, expected a sequence"},
      {R"({"arabic_families": {"Foo": 3}})", "invalid type: integer `3`, expected string or map"},
      {R"([])", "invalid length 0, expected struct StyleFile with 4 elements"},
      {R"([{}, [], {}, []])", ""},
      {R"("kufi")", "invalid type: string \"kufi\", expected struct StyleFile"},
  };
  for (const auto& c : cases) {
    const auto r = classifier_from_json(c.json);
    if (c.expected.empty()) {
      EXPECT_TRUE(r.has_value()) << c.json;
    } else {
      ASSERT_FALSE(r.has_value()) << c.json;
      EXPECT_EQ(r.error(), c.expected) << c.json;
    }
  }
  // Malformed JSON must fail, whatever its text.
  EXPECT_FALSE(classifier_from_json("{").has_value());
  EXPECT_FALSE(classifier_from_json("").has_value());
}

// Without its Latin sections the built-in table classifies exactly as before.
TEST(StyleClassifier, LatinSectionsAreOptional) {
  std::string text(builtin_style_table_text());
  const auto latin = text.find("\"latin_families\"");
  ASSERT_NE(latin, std::string::npos);
  // Cuts at the comma before "latin_families" and closes the object. This needs the Latin sections
  // to be the last keys in the table.
  text.resize(text.rfind(',', latin));
  text += "}";
  const auto arabic_only = classifier_from_json(text);
  ASSERT_TRUE(arabic_only) << arabic_only.error();
  EXPECT_EQ(arabic_only->arabic_families, builtin().arabic_families);
  EXPECT_EQ(arabic_only->arabic_keywords, builtin().arabic_keywords);
  EXPECT_TRUE(arabic_only->latin_families.empty());
}

// The whole suite again in a child process whose environment names a Turkish locale, which
// ICU would take as its default.
TEST(StyleClassifier, SameResultsUnderTurkishLocale) {
  // The variable marks the child, so it does not start another one.
  if (std::getenv("TOLVANE_STYLE_CHILD")) GTEST_SKIP() << "already the child";
  std::error_code ec;
  // Reads the test binary's own path through procfs.
  const auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
  ASSERT_FALSE(ec);
  // The filter limits the child to these suites, and stderr is merged so that the summary line can
  // be searched.
  const auto out = testing::run_command(
      "TOLVANE_STYLE_CHILD=1 LANG=tr_TR.UTF-8 LC_ALL=tr_TR.UTF-8 LANGUAGE=tr '" + self.string() +
      "' --gtest_filter='StyleKey.*:StyleClassifier.*' 2>&1");
  ASSERT_TRUE(out.has_value()) << "the child failed";
  EXPECT_NE(out->find("[  PASSED  ]"), std::string::npos) << *out;
}

}  // namespace
}  // namespace tolvane
