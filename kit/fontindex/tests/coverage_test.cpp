/*
 * Tests the coverage module: the built-in exemplar and script or language character sets, the
 * bitset built from a face's cmap, and the script and language grades computed from that bitset.
 * Each coverage test builds a synthetic cmap table, lets select_face_cmap choose a map, then calls
 * cmap_coverage_bitset, which either reads a qualifying format 12 subtable directly or goes
 * through the chosen map. PathChoice tells the two paths apart by how they treat glyph ids at or
 * past numGlyphs. script_coverage and language_coverage then grade the bitset while charging the
 * same Budget, and several tests check its work count and ManualClock reads exactly.
 */
#include "fontindex/coverage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "base/utf8.h"
#include "fonts/scripts.h"
#include "test_support/sfnt_builder.h"

namespace tolvane {
namespace {

using testing::Bytes;
using testing::cmap_table;
using testing::CmapEncoding;
using testing::CmapGroup;

// Wraps builder output so the coverage functions can read it without a copy.
ByteView view(const Bytes& b) {
  return ByteView(b.data(), b.size());
}

// Inclusive on both ends: range(0x41, 0x43) gives three code points.
std::vector<char32_t> range(char32_t first, char32_t last) {
  std::vector<char32_t> out;
  for (char32_t c = first; c <= last; ++c) out.push_back(c);
  return out;
}

// Decodes UTF-8 into code points so exemplar strings can be counted and compared.
std::vector<char32_t> decode(std::string_view utf8) {
  std::vector<char32_t> out;
  for_each_code_point(utf8, [&](char32_t c) { out.push_back(c); });
  return out;
}

// A face under test: its cmap table, the builder's choice from it, and its own budget.
struct Face {
  // The whole cmap table, including its encoding records.
  Bytes cmap;
  CharacterMap map;
  Limits limits;
  // A manual clock, so wall-clock limits are tested by advancing time rather than waiting.
  ManualClock clock;
  // Started in the constructor body from limits and clock. Every bitset and grading call on this
  // face charges it, so its counts accumulate.
  Budget budget;

  explicit Face(std::vector<CmapEncoding> encodings) : cmap(cmap_table(encodings)) {
    // A table with no usable subtable leaves a default CharacterMap instead of failing.
    map = select_face_cmap(view(cmap)).value_or(CharacterMap{});
    budget = start_budget(limits, clock).value();
  }
  FontResult<CoverageBitset> bitset(std::uint32_t num_glyphs) {
    return cmap_coverage_bitset(view(cmap), map, num_glyphs, budget);
  }
};

// Glyph ids 1, 2, ... for the given code points.
std::map<std::uint32_t, std::uint16_t> mapping_of(const std::vector<char32_t>& chars) {
  // Glyph ids follow the order of chars. A duplicate code point keeps its later id.
  std::map<std::uint32_t, std::uint16_t> m;
  std::uint16_t g = 1;
  for (char32_t c : chars) m[c] = g++;
  return m;
}

// Finds a row by script tag. EXPECT_NE reports a tag that is not there.
const ScriptCoverage& script_row(const std::vector<ScriptCoverage>& rows, std::string_view tag) {
  const auto it =
      std::find_if(rows.begin(), rows.end(), [&](const auto& r) { return r.tag == tag; });
  EXPECT_NE(it, rows.end()) << tag;
  return *it;
}

// Finds a row by language code in the same way.
const LanguageCoverage& language_row(const std::vector<LanguageCoverage>& rows,
                                     std::string_view code) {
  const auto it =
      std::find_if(rows.begin(), rows.end(), [&](const auto& r) { return r.code == code; });
  EXPECT_NE(it, rows.end()) << code;
  return *it;
}

// Bit c % 64 of word c / 64: U+0041 (65) is bit 1 of word 1. Code points past the end of the
// bitset read as absent.
bool has_bit(const CoverageBitset& bitset, char32_t c) {
  return c / 64 < bitset.size() && ((bitset[c / 64] >> (c % 64)) & 1);
}

// Fixes the table's codes, order and character counts. Each row must be valid UTF-8 in strictly
// ascending order, and find_exemplar_row must return the row's own address.
TEST(ExemplarTable, RowsCountsAndOrder) {
  const std::pair<const char*, std::size_t> expected[] = {
      {"ar", 45},        {"en", 26},        {"fr", 42},   {"fa", 43},    {"ur", 38},  {"he", 27},
      {"de", 30},        {"es", 33},        {"it", 32},   {"pt", 39},    {"tr", 30},  {"ru", 33},
      {"uk", 34},        {"el", 36},        {"hi", 67},   {"bn", 68},    {"ta", 47},  {"th", 73},
      {"zh-Hans", 2210}, {"zh-Hant", 2179}, {"ja", 2311}, {"ko", 11172}, {"am", 282}, {"hy", 38},
      {"ka", 33},        {"ms", 26},        {"id", 26},   {"sw", 24},    {"vi", 89},  {"pl", 32},
      {"nl", 37}};
  const auto table = exemplar_table();
  ASSERT_EQ(table.size(), std::size(expected));
  for (std::size_t i = 0; i < table.size(); ++i) {
    SCOPED_TRACE(expected[i].first);
    EXPECT_EQ(table[i].code, expected[i].first);
    EXPECT_TRUE(is_valid_utf8(table[i].characters));
    const auto chars = decode(table[i].characters);
    EXPECT_EQ(chars.size(), expected[i].second);
    EXPECT_TRUE(std::adjacent_find(chars.begin(), chars.end(), std::greater_equal<>()) ==
                chars.end())
        << "not strictly ascending";
    EXPECT_EQ(find_exemplar_row(table[i].code), &table[i]);
  }
  // Only exact codes match, so "zh" finds no row.
  EXPECT_EQ(find_exemplar_row("zh"), nullptr);

  // Checks the Han share of the Japanese row and where the row ends.
  const auto ja = decode(find_exemplar_row("ja")->characters);
  EXPECT_EQ(std::count_if(ja.begin(), ja.end(), [](char32_t c) { return c >= 0x4E00; }), 2136);
  EXPECT_EQ(ja.back(), U'\u9F62');
  EXPECT_EQ(decode(find_exemplar_row("nl")->characters).back(), U'\u0301');
  for (const char* code : {"zh-Hans", "zh-Hant"}) {
    const auto han = decode(find_exemplar_row(code)->characters);
    EXPECT_GE(han.front(), U'\u4E00') << code;
    EXPECT_LE(han.back(), U'\u9F9F') << code;
  }
  // The Korean row is exactly every syllable from U+AC00 to U+D7A3, which is 11,172 code points.
  EXPECT_EQ(decode(find_exemplar_row("ko")->characters), range(0xAC00, 0xD7A3));
}

// Seventeen script sets in the listed order, each with its member total. language_sets follow
// exemplar_table row for row, with totals equal to the decoded exemplar counts.
TEST(CoverageTables, SetsSizesAndWordCount) {
  const CoverageTables& tables = coverage_tables();
  const std::pair<const char*, std::uint64_t> expected[] = {
      {"Arab", 58},   {"Armn", 76},    {"Beng", 68},  {"Cyrl", 70},   {"Deva", 72},   {"Ethi", 282},
      {"Geor", 33},   {"Grek", 60},    {"Hani", 16},  {"Hans", 2210}, {"Hant", 2179}, {"Hebr", 27},
      {"Jpan", 2311}, {"Kore", 11172}, {"Latn", 145}, {"Taml", 47},   {"Thai", 73}};
  ASSERT_EQ(tables.script_sets.size(), std::size(expected));
  std::uint64_t script_words = 0;
  for (std::size_t i = 0; i < tables.script_sets.size(); ++i) {
    EXPECT_EQ(tables.script_sets[i].first, expected[i].first);
    EXPECT_EQ(tables.script_sets[i].second.total, expected[i].second) << expected[i].first;
    script_words += tables.script_sets[i].second.words.size();
  }
  ASSERT_EQ(tables.language_sets.size(), 31u);
  std::uint64_t language_words = 0;
  for (std::size_t i = 0; i < tables.language_sets.size(); ++i) {
    EXPECT_EQ(tables.language_sets[i].total, decode(exemplar_table()[i].characters).size());
    language_words += tables.language_sets[i].words.size();
  }
  // These word counts fix the grading cost: ClockIsReadWhereTheBudgetSays expects exactly 1117
  // work items for script_coverage and 1140 for language_coverage.
  EXPECT_EQ(script_words, 1117u);
  EXPECT_EQ(language_words, 1140u);
  const auto kore = std::find_if(tables.script_sets.begin(), tables.script_sets.end(),
                                 [](const auto& s) { return s.first == "Kore"; });
  EXPECT_EQ(kore->second.words.size(), 175u);
  // word_count is the bitset length in 64-bit words: 863 × 64 = 55,232 = 0xD7C0, the first code
  // point past the bitset, just after the last Hangul syllable U+D7A3.
  EXPECT_EQ(tables.word_count, 863u);
  EXPECT_EQ(&coverage_tables(), &tables);  // built once
}

// Four threads race on the first call to coverage_tables, and all must receive the same address.
TEST(CoverageTables, BuiltOnceUnderConcurrentFirstUse) {
  std::vector<const CoverageTables*> seen(4);
  std::vector<std::thread> threads;
  for (auto& slot : seen) threads.emplace_back([&slot] { slot = &coverage_tables(); });
  for (auto& t : threads) t.join();
  for (const auto* p : seen) EXPECT_EQ(p, seen[0]);
}

// from drops the duplicate 0x41 (total 4) and packs members by c / 64. 0x40, 0x41 and 0x7F are
// bits 0, 1 and 63 of word 1, and 0x1000 is bit 0 of word 64.
TEST(SparseCharSet, WordsMembersAndLookup) {
  const std::vector<char32_t> members = {0x41, 0x7F, 0x40, 0x41, 0x1000};
  const auto set = SparseCharSet::from(members);
  EXPECT_EQ(set.total, 4u);
  ASSERT_EQ(set.words.size(), 2u);
  EXPECT_EQ(set.words[0], (SparseCharSet::Word{1, (1ull << 0) | (1ull << 1) | (1ull << 63)}));
  EXPECT_EQ(set.words[1], (SparseCharSet::Word{0x1000 / 64, 1}));
  EXPECT_TRUE(set.contains(0x7F));
  EXPECT_FALSE(set.contains(0x42));
  EXPECT_EQ(SparseCharSet::from({}).total, 0u);
}

TEST(Coverage, LatinSamplesOnly) {
  Face face({{3, 1, testing::cmap_format4(mapping_of(script_sample_chars(Script::Latn)))}});
  // value() requires every glyph id that mapping_of assigns to stay below 60.
  const auto bitset = face.bitset(60).value();
  // The bitset always has word_count words, whatever the face maps.
  EXPECT_EQ(bitset.size(), 863u);
  const auto scripts = script_coverage(bitset, face.budget).value();
  ASSERT_EQ(scripts.size(), 17u);
  // Latin maps 52 of its 145 members and grades Partial. A script with nothing mapped grades None.
  EXPECT_EQ(script_row(scripts, "Latn"), (ScriptCoverage{"Latn", 52, 145, Grade::Partial}));
  EXPECT_EQ(script_row(scripts, "Arab"), (ScriptCoverage{"Arab", 0, 58, Grade::None}));
  EXPECT_EQ(script_row(scripts, "Kore"), (ScriptCoverage{"Kore", 0, 11172, Grade::None}));

  const auto languages = language_coverage(bitset, face.budget).value();
  ASSERT_EQ(languages.size(), 31u);
  // Languages whose exemplars all lie among the Latin samples grade Full with an empty missing
  // list.
  for (const char* code : {"en", "ms", "id", "sw"}) {
    EXPECT_EQ(language_row(languages, code).grade, Grade::Full) << code;
    EXPECT_TRUE(language_row(languages, code).missing.empty()) << code;
  }
  std::vector<char32_t> fr_missing = {0xE0, 0xE2};
  for (char32_t c : range(0xE6, 0xEB)) fr_missing.push_back(c);
  for (char32_t c : {0xEE, 0xEF, 0xF4, 0xF9, 0xFB, 0xFC, 0xFF, 0x153}) fr_missing.push_back(c);
  // The French missing list comes in ascending code point order.
  EXPECT_EQ(language_row(languages, "fr"), (LanguageCoverage{"fr", Grade::Partial, fr_missing}));
  EXPECT_EQ(language_row(languages, "ar"), (LanguageCoverage{"ar", Grade::None, {}}));
  // Language rows come in exemplar_table order.
  for (std::size_t i = 0; i < languages.size(); ++i)
    EXPECT_EQ(languages[i].code, exemplar_table()[i].code);
}

TEST(Coverage, OnlyALetterOfTheLanguagesOwnScriptGivesIt) {
  const auto exemplars = [](std::string_view code) {
    return decode(find_exemplar_row(code)->characters);
  };
  // The 32 lowest exemplars of `code` that `mapped` lacks.
  const auto missing = [&](std::string_view code, const std::vector<char32_t>& mapped) {
    std::vector<char32_t> out;
    for (char32_t c : exemplars(code))
      if (out.size() < 32 && std::find(mapped.begin(), mapped.end(), c) == mapped.end())
        out.push_back(c);
    return out;
  };
  std::vector<char32_t> tifinagh = range(0x2D30, 0x2D65);
  tifinagh.push_back(0x0301);
  std::vector<char32_t> dutch_letters = exemplars("nl");
  std::erase(dutch_letters, U'\u0301');
  const auto harakat = range(0x064B, 0x0652);
  std::vector<char32_t> harakat_and_beh = harakat;
  harakat_and_beh.push_back(0x0628);
  // The Ukrainian apostrophe U+02BC is of the Common script: fonts of every script map it.
  std::vector<char32_t> thai_and_apostrophe = range(0x0E01, 0x0E3A);
  thai_and_apostrophe.push_back(0x02BC);
  const std::vector<char32_t> apostrophe_and_a = {0x02BC, 0x0430};
  // Index 175 of the Japanese row is its first Han character, U+4E00, as the next line asserts.
  const char32_t first_japanese_han = exemplars("ja")[175];
  ASSERT_EQ(first_japanese_han, U'\u4E00');
  const struct {
    const char* name;
    std::vector<char32_t> mapped;
    LanguageCoverage expected;
  } cases[] = {
      {"Tifinagh letters and the combining acute", tifinagh, {"nl", Grade::None, {}}},
      {"a alone", {0x61}, {"nl", Grade::Partial, missing("nl", {0x61})}},
      {"a with acute alone", {0xE1}, {"nl", Grade::Partial, missing("nl", {0xE1})}},
      {"every Dutch letter but the acute", dutch_letters, {"nl", Grade::Partial, {0x0301}}},
      {"the Arabic harakat", harakat, {"ar", Grade::None, {}}},
      {"the harakat and beh",
       harakat_and_beh,
       {"ar", Grade::Partial, missing("ar", harakat_and_beh)}},
      {"Devanagari vowel signs", range(0x093E, 0x0943), {"hi", Grade::None, {}}},
      {"Thai letters and the apostrophe", thai_and_apostrophe, {"uk", Grade::None, {}}},
      {"the apostrophe and one Cyrillic letter",
       apostrophe_and_a,
       {"uk", Grade::Partial, missing("uk", apostrophe_and_a)}},
      {"one Han character",
       {first_japanese_han},
       {"ja", Grade::Partial, missing("ja", {first_japanese_han})}},
      {"one katakana", {0x30A2}, {"ja", Grade::Partial, missing("ja", {0x30A2})}},
      {"the prolonged sound mark, of the Common script", {0x30FC}, {"ja", Grade::None, {}}},
      {"one Hangul syllable", {0xD7A3}, {"ko", Grade::Partial, missing("ko", {0xD7A3})}},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.name);
    Face face({{3, 1, testing::cmap_format4(mapping_of(tc.mapped))}});
    // One more glyph than mappings, so ids 1..n all stay below numGlyphs.
    const auto bitset = face.bitset(static_cast<std::uint32_t>(tc.mapped.size() + 1)).value();
    const auto languages = language_coverage(bitset, face.budget).value();
    EXPECT_EQ(language_row(languages, tc.expected.code), tc.expected);
  }

  // Every row has letters of its own script to be listed by.
  for (const auto& letters : coverage_tables().language_letters) EXPECT_GT(letters.total, 0u);

  // Nothing else of the Tifinagh face changes: no language at all, and the acute still counts
  // in the Latin script row.
  Face face({{3, 1, testing::cmap_format4(mapping_of(tifinagh))}});
  // Here 100 glyphs cover the 55 mapped code points.
  const auto bitset = face.bitset(100).value();
  const auto languages = language_coverage(bitset, face.budget).value();
  for (const auto& row : languages) EXPECT_EQ(row, (LanguageCoverage{row.code, Grade::None, {}}));
  const auto scripts = script_coverage(bitset, face.budget).value();
  EXPECT_EQ(script_row(scripts, "Latn"), (ScriptCoverage{"Latn", 1, 145, Grade::Partial}));
}

TEST(Coverage, KoreanThroughTheDirectPath) {
  const struct {
    const char* name;
    char32_t first;
    Grade grade;
    std::vector<char32_t> missing;
  } cases[] = {
      {"every syllable", 0xAC00, Grade::Full, {}},
      {"all but the first 40", 0xAC00 + 40, Grade::Partial, range(0xAC00, 0xAC1F)},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.name);
    // The (3, 10) format 12 subtable wins over the (3, 1) format 4 subtable, so U+0041, mapped
    // only in (3, 1), stays absent.
    Face face({{3, 1, testing::cmap_format4({{0x41, 1}})},
               {3, 10, testing::cmap_format12({{tc.first, 0xD7A3, 1}})}});
    // With 12000 glyphs, glyph ids up to 11,172 stay below numGlyphs.
    const auto bitset = face.bitset(12000).value();
    const auto scripts = script_coverage(bitset, face.budget).value();
    // In the second case first is 0xAC28, so covered = 0xD7A3 − 0xAC28 + 1 = 11,132. The missing
    // list holds only the first 32 of the 40 absent syllables, U+AC00 to U+AC1F.
    const std::uint32_t covered = static_cast<std::uint32_t>(0xD7A3 - tc.first + 1);
    EXPECT_EQ(script_row(scripts, "Kore"), (ScriptCoverage{"Kore", covered, 11172, tc.grade}));
    const auto languages = language_coverage(bitset, face.budget).value();
    EXPECT_EQ(language_row(languages, "ko"), (LanguageCoverage{"ko", tc.grade, tc.missing}));
    EXPECT_FALSE(has_bit(bitset, 0x41));  // the (3, 1) subtable played no part
  }
}

TEST(Coverage, DirectPathCutsGroupsAndNeverFailsOnGlyphs) {
  // numGlyphs 10: the group on glyphs 1.. keeps U+0041..U+0049; a group from glyph 0 loses its
  // first code point; a group at or past numGlyphs adds nothing; overlaps count once.
  Face face({{3, 10,
              testing::cmap_format12(
                  {{0x41, 0x5A, 1}, {0x61, 0x63, 0}, {0x100, 0x110, 10}, {0x45, 0x47, 2}})}});
  // The work count equals the code points kept: nine from U+0041 and two from U+0061. The cut
  // group and the overlapping group charge nothing.
  const auto bitset = face.bitset(10).value();
  for (char32_t c : range(0x41, 0x49)) EXPECT_TRUE(has_bit(bitset, c)) << std::hex << int(c);
  EXPECT_FALSE(has_bit(bitset, 0x4A));
  EXPECT_FALSE(has_bit(bitset, 0x61));
  EXPECT_TRUE(has_bit(bitset, 0x62));
  EXPECT_TRUE(has_bit(bitset, 0x63));
  EXPECT_FALSE(has_bit(bitset, 0x100));
  EXPECT_EQ(face.budget.work_items, 9u + 2u);
}

TEST(Coverage, PathChoice) {
  // The glyph 20 mapping is beyond numGlyphs 10: the direct path cuts it, the general path
  // fails on it, so the outcome shows which path ran.
  const Bytes f4 = testing::cmap_format4({{0x41, 1}, {0x42, 20}});
  const Bytes f12 = testing::cmap_format12({{0x41, 0x41, 1}, {0x42, 0x42, 20}});
  const Bytes f13 = testing::cmap_format13({{0x41, 0x41, 1}, {0x42, 0x42, 20}});
  // f12 without its last byte, so its final group no longer fits in the subtable.
  Bytes f12_cut(f12.begin(), f12.end() - 1);
  const Bytes ok4 = testing::cmap_format4({{0x41, 1}});
  const struct {
    const char* name;
    std::vector<CmapEncoding> records;
    bool direct;
  } cases[] = {
      {"(3, 10) format 12 over (3, 1) format 4", {{3, 1, ok4}, {3, 10, f12}}, true},
      {"(3, 10) format 4", {{3, 1, ok4}, {3, 10, f4}}, false},
      {"(0, 4) format 12", {{0, 4, f12}}, true},
      {"format 13", {{3, 10, f13}}, false},
      {"symbol format 12 is read through the map", {{3, 0, f12}}, false},
      {"a higher-ranked format 0 is passed over",
       {{3, 10, f12}, {3, 0, testing::cmap_format0({})}},
       true},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.name);
    Face face(tc.records);
    // Ten glyphs, so the mapping to glyph 20 at U+0042 lies past numGlyphs.
    const auto bitset = face.bitset(10);
    if (tc.direct) {
      ASSERT_TRUE(bitset.has_value());
      EXPECT_TRUE(has_bit(*bitset, 0x41));
      EXPECT_FALSE(has_bit(*bitset, 0x42));
    } else {
      ASSERT_FALSE(bitset.has_value());
      EXPECT_EQ(bitset.error(), FontIndexError::malformed("cmap glyph outside maxp"));
    }
  }

  // Groups that do not fit: the direct path reads none, which is no error.
  Face cut({{3, 1, ok4}, {3, 10, f12_cut}});
  const auto empty = cut.bitset(10).value();
  EXPECT_TRUE(std::all_of(empty.begin(), empty.end(), [](std::uint64_t w) { return w == 0; }));
  const auto rows = script_coverage(empty, cut.budget).value();
  EXPECT_TRUE(std::all_of(rows.begin(), rows.end(),
                          [](const ScriptCoverage& r) { return r.grade == Grade::None; }));

  // A candidate whose header cannot be read ends the choice: the general path maps U+0041.
  Bytes broken = cmap_table({{3, 1, ok4}, {3, 10, f12}});
  broken[4 + 8 + 4] = 0xFF;  // the (3, 10) offset now points far past the table
  // The map comes from a table with only (3, 1), so the general path run on the broken table can
  // only map U+0041 through it.
  Face general({{3, 1, ok4}});
  const auto bits = cmap_coverage_bitset(view(broken), general.map, 10, general.budget).value();
  EXPECT_TRUE(has_bit(bits, 0x41));

  // No cmap at all: the general path, through whatever map the builder has.
  Face none({{3, 1, ok4}});
  // An empty ByteView stands for a face with no cmap table.
  EXPECT_TRUE(has_bit(cmap_coverage_bitset({}, none.map, 10, none.budget).value(), 0x41));
}

TEST(Coverage, GeneralPathGlyphChecks) {
  // A glyph equal to numGlyphs fails; the same mapping above the bitset is ignored.
  Face bad({{3, 1, testing::cmap_format4({{0x41, 1}, {0x42, 10}})}});
  EXPECT_EQ(bad.bitset(10).error(), FontIndexError::malformed("cmap glyph outside maxp"));
  Face high({{3, 1, testing::cmap_format4({{0x41, 1}, {0xD7C0, 10}})}});
  const auto bitset = high.bitset(10).value();
  EXPECT_TRUE(has_bit(bitset, 0x41));
  EXPECT_EQ(high.budget.work_items, 2u);  // one per mapping, also the ignored one
}

// A (3, 0) subtable is flagged symbol. Its U+F0xx codes count as U+00xx, so 0xF041 marks U+0041
// and 0xF020 marks U+0020, while 0x42 stays U+0042.
TEST(Coverage, SymbolMapCountsPrivateUseAsLatin1) {
  Face face({{3, 0, testing::cmap_format4({{0xF041, 3}, {0xF020, 4}, {0x42, 5}})}});
  ASSERT_TRUE(face.map.symbol);
  const auto bitset = face.bitset(10).value();
  EXPECT_TRUE(has_bit(bitset, 0x41));
  EXPECT_TRUE(has_bit(bitset, 0x20));
  EXPECT_TRUE(has_bit(bitset, 0x42));
  EXPECT_FALSE(has_bit(bitset, 0x43));
  // Three mappings, then one lookup per code point of the bitset.
  EXPECT_EQ(face.budget.work_items, 3u + 863u * 64u);

  // Glyph 30 lies past numGlyphs 10, so the symbol path fails like the general path.
  Face bad({{3, 0, testing::cmap_format4({{0xF041, 30}})}});
  EXPECT_EQ(bad.bitset(10).error(), FontIndexError::malformed("cmap glyph outside maxp"));
}

TEST(Coverage, MoreThanAMillionCodePointsEndInWork) {
  // Direct path: 17 groups of 65,000 code points on glyphs 1..65,000, charged a group at a time;
  // the 16th group takes the count to 1,040,000.
  std::vector<CmapGroup> groups;
  // Group k starts at k × 0x10000, so no two groups overlap. 65,000 × 16 = 1,040,000 is the first
  // running total past 1,000,000, and the error reports that total.
  for (std::uint32_t k = 0; k < 17; ++k) groups.push_back({k * 0x10000, k * 0x10000 + 64999, 1});
  Face direct({{3, 10, testing::cmap_format12(groups)}});
  EXPECT_EQ(direct.bitset(65535).error(),
            FontIndexError::limit_exceeded(LimitKind::Work, 1'000'000, 1'040'000));

  // General path: one format 13 group of 1,114,112 code points, charged one at a time.
  Face general({{3, 10, testing::cmap_format13({{0, 0x10FFFF, 1}})}});
  // Charged one code point at a time, the general path fails at the first item past the limit. Two
  // glyphs keep glyph 1 valid.
  EXPECT_EQ(general.bitset(2).error(),
            FontIndexError::limit_exceeded(LimitKind::Work, 1'000'000, 1'000'001));
}

TEST(Coverage, ClockIsReadWhereTheBudgetSays) {
  // Past the wall clock before anything runs: the direct path checks before its first group.
  Face direct({{3, 10, testing::cmap_format12({{0x41, 0x42, 1}})}});
  // The clock moves before bitset() runs, so the first check already fails.
  direct.clock.advance(std::chrono::seconds(6));
  EXPECT_EQ(direct.bitset(10).error().limit_kind, LimitKind::WallClock);

  // The general path reads the clock only on every 64th work item.
  Face general({{3, 1, testing::cmap_format4(mapping_of(range(0x41, 0x41 + 62)))}});
  general.clock.advance(std::chrono::seconds(6));
  const auto reads = general.clock.reads();
  EXPECT_TRUE(general.bitset(100).has_value());  // 63 work items
  EXPECT_EQ(general.clock.reads(), reads);

  // Grading charges one work item per word of every set.
  Face grading({{3, 1, testing::cmap_format4({{0x41, 1}})}});
  const auto bitset = grading.bitset(10).value();
  const auto before = grading.budget.work_items;
  ASSERT_TRUE(script_coverage(bitset, grading.budget).has_value());
  // One work item per word: 1117 script words, then 1140 language words, as SetsSizesAndWordCount
  // fixes.
  EXPECT_EQ(grading.budget.work_items - before, 1117u);
  ASSERT_TRUE(language_coverage(bitset, grading.budget).has_value());
  EXPECT_EQ(grading.budget.work_items - before, 1117u + 1140u);

  // With a limit of 1000, script grading's 1117 words fail at item 1001.
  Limits tight;
  tight.max_work_items = 1000;
  ManualClock clock;
  Budget budget = start_budget(tight, clock).value();
  EXPECT_EQ(script_coverage(bitset, budget).error(),
            FontIndexError::limit_exceeded(LimitKind::Work, 1000, 1001));
}

TEST(Coverage, MissingListAndRows) {
  // The surrogates U+D800 and U+DFFF are members but are never listed as missing. U+10FFFF lies
  // past the two-word bitset and is listed.
  const auto set = SparseCharSet::from(std::vector<char32_t>{0x41, 0xD800, 0xDFFF, 0x10FFFF, 0x42});
  CoverageBitset bitset(2, 0);
  bitset[1] = 1ull << 1;  // U+0041
  EXPECT_EQ(missing_exemplar_chars(set, bitset), (std::vector<char32_t>{0x42, 0x10FFFF}));
  // The third argument caps the list length, and a cap of 0 gives an empty list.
  EXPECT_EQ(missing_exemplar_chars(set, bitset, 1), (std::vector<char32_t>{0x42}));
  EXPECT_TRUE(missing_exemplar_chars(set, bitset, 0).empty());

  // to_coverage_row keeps the first 32 of these 40 missing code points, U+0100 to U+011F. Full and
  // None rows become Complete rows with no list.
  const auto forty = range(0x100, 0x127);
  const LanguageCoverage partial{"vi", Grade::Partial, forty};
  EXPECT_EQ(to_coverage_row(partial),
            (Row{Row::Partial{"vi", Grade::Partial, range(0x100, 0x11F)}}));
  const LanguageCoverage few{"fr", Grade::Partial, {0xE0}};
  EXPECT_EQ(to_coverage_row(few), (Row{Row::Partial{"fr", Grade::Partial, {0xE0}}}));
  EXPECT_EQ(to_coverage_row({"en", Grade::Full, {}}), (Row{Row::Complete{"en", Grade::Full}}));
  EXPECT_EQ(to_coverage_row({"ja", Grade::None, {}}), (Row{Row::Complete{"ja", Grade::None}}));
}

}  // namespace
}  // namespace tolvane
