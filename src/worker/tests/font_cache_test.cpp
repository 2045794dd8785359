/*
 * Tests for the font cache's helpers: the exact policy text, a pre-count of JSON nodes, the
 * packing and restoring of long missing-character lists, and the budget that admits cache entries.
 * The budget tests build CachedFile values by hand and pass them through admit_cache_entry one
 * after another on a shared EntryBudget. Each case therefore depends on what earlier admissions
 * already charged. The refusal cases check that a failed admission leaves the budget as it was.
 */
#include "worker/font_cache.h"

#include <gtest/gtest.h>

#include <string>

namespace tolvane {
namespace {

TEST(FontCachePolicy, IsTheExactText) {
  // The text is compared character for character, so a change to any limit or component name in it
  // changes the expected string; the scan tests show that a cache written under a different policy
  // text is rebuilt.
  EXPECT_EQ(font_cache_policy(),
            "ambrel-app-8-own-script-letters:wexo-fontindex-0.1.0:cldr-48.2:schema-2:"
            "Limits { max_file_bytes: 33554432, max_tables: 256, max_glyphs: 65535, "
            "max_lookup_nesting: 16, wall_clock_budget: 5s, max_faces: 256, "
            "max_name_records: 8192, max_work_items: 1000000, max_metadata_bytes: 4194304 }");
}

TEST(NodePreCount, CountsStringsContainersAndCommasOnly) {
  struct Case {
    std::string text;
    std::uint64_t nodes;
  };
  // Each count is strings plus containers plus commas, with numbers and literals free:
  // {"a":[1,2,3]} gives one object, one string, one array and two commas, so 5.
  const std::vector<Case> cases = {
      {"", 0},
      {"123", 0},
      {"true", 0},
      {"{}", 1},
      {R"({"a":1})", 2},
      {R"({"a":[1,2,3]})", 5},
      {R"(["x,[{", "y"])", 4},  // brackets and commas inside strings do not count
      {R"(["a\"b,c"])", 2},     // an escaped quote does not end the string
      {R"(["a\\",1])", 3},      // an escaped backslash does not escape the quote
  };
  for (const auto& c : cases) {
    EXPECT_TRUE(json_node_count_within(c.text, c.nodes)) << c.text;
    if (c.nodes > 0) {
      // Checking one below the count as well shows the count is exact, not just an upper bound; it
      // is skipped at 0 because there is nothing below to test.
      EXPECT_FALSE(json_node_count_within(c.text, c.nodes - 1)) << c.text;
    }
  }
}

// Builds a face with a full "en" row and a partial "ar" row missing n consecutive code points from
// U+0620 upward, so only the list length differs between calls.
FaceRecord face_with_missing(std::size_t n) {
  FaceRecord f;
  LanguageCoverage row{"ar", Grade::Partial, {}};
  for (std::size_t i = 0; i < n; ++i) row.missing.push_back(U'\u0620' + static_cast<char32_t>(i));
  f.languages.push_back({"en", Grade::Full, {}});
  f.languages.push_back(row);
  return f;
}

TEST(PartialMissing, CollectsLongListsAndRestoresThem) {
  // Only the longer list is collected: 32 missing entries leave an empty slot, 40 give one ("ar",
  // packed text) pair, and every face has a slot even when it is empty.
  const std::vector<FaceRecord> faces = {face_with_missing(32), face_with_missing(40)};
  const PartialMissing pm = collect_partial_missing(faces);
  ASSERT_EQ(pm.size(), 2u);
  EXPECT_TRUE(pm[0].empty());
  ASSERT_EQ(pm[1].size(), 1u);
  EXPECT_EQ(pm[1][0].first, "ar");

  CachedFiles files;
  CachedFile entry;
  entry.faces = faces;
  entry.faces[1].languages[1].missing.resize(32);  // as read back from a row
  entry.partial_missing = pm;
  entry.partial_missing[1].emplace_back("xx", "abc");  // matches no row: ignored
  files.emplace("/fonts/a.ttf", entry);
  // Restoring matches each stored pair to its face's row by language code and puts the whole list
  // back, so the row cut to 32 returns to 40 and the face equals the original.
  restore_partial_missing(files);
  EXPECT_EQ(files.begin()->second.faces[1].languages[1].missing.size(), 40u);
  EXPECT_EQ(files.begin()->second.faces[1], faces[1]);
}

TEST(EntryBudget, RefusesWhatDoesNotFitAndKeepsGoing) {
  EntryBudget budget;
  CachedFile big;
  // The size is chosen so that this entry, together with what admission adds for a ten-byte path,
  // lands exactly on kEntryBudgetLimit; the 100-byte entry after it cannot fit.
  big.encoded_size = CacheLimits::kEntryBudgetLimit - 1024 - 16 - 6 * 10;
  CachedFile small;
  small.encoded_size = 100;
  EXPECT_TRUE(admit_cache_entry(budget, "/abcdefghi", big));  // exactly at the limit
  EXPECT_FALSE(admit_cache_entry(budget, "/x", small));
  EntryBudget fresh;
  CachedFile huge;
  huge.encoded_size = UINT64_MAX;
  // A size of UINT64_MAX must be refused rather than wrap the running total; the next line shows
  // the refusal left the fresh budget usable.
  EXPECT_FALSE(admit_cache_entry(fresh, "/x", huge));
  EXPECT_TRUE(admit_cache_entry(fresh, "/x", small));
  CachedFile many;
  // Too many faces are refused on their count alone, even with no encoded size.
  many.faces.resize(20'001);
  EXPECT_FALSE(admit_cache_entry(fresh, "/y", many));
}

TEST(EntryBudget, ChargesNodesAndDecodedNamesUpToTheLoadersBounds) {
  CachedFile named;  // one face with 5 bytes of names: "Ab", and "en" with "x"
  named.faces.emplace_back();
  named.faces[0].names.family = "Ab";
  named.faces[0].names.localized.push_back({"en", 1, "x"});
  named.partial_missing.resize(1);  // one list per face, as every entry has
  ASSERT_EQ(decoded_name_bytes(named.faces[0].names), 5u);
  CachedFile noded;
  noded.encoded_nodes = 7;
  struct Case {
    std::string name;
    EntryBudget budget;
    const CachedFile* entry;
    bool admitted;
  };
  // Each pair of cases starts the budget so that the entry lands exactly on a bound, then one unit
  // past it: 7 nodes fit from kNodes - 7 but not from kNodes - 6, and likewise for the 5 name
  // bytes.
  const std::vector<Case> cases = {
      {"nodes up to the bound", {.nodes = CacheLimits::kNodes - 7}, &noded, true},
      {"one node over", {.nodes = CacheLimits::kNodes - 6}, &noded, false},
      {"names up to the bound", {.name_bytes = CacheLimits::kDecodedNameBytes - 5}, &named, true},
      {"one name byte over", {.name_bytes = CacheLimits::kDecodedNameBytes - 4}, &named, false},
  };
  for (const auto& c : cases) {
    EntryBudget budget = c.budget;
    EXPECT_EQ(admit_cache_entry(budget, "/f", *c.entry), c.admitted) << c.name;
    if (c.admitted) {
      // On admission the budget grows by exactly the entry's nodes and its decoded name bytes.
      EXPECT_EQ(budget.nodes, c.budget.nodes + c.entry->encoded_nodes) << c.name;
      EXPECT_EQ(budget.name_bytes, c.budget.name_bytes + (c.entry == &named ? 5u : 0u)) << c.name;
    } else {
      EXPECT_EQ(budget.nodes, c.budget.nodes) << c.name;  // a refusal charges nothing
      EXPECT_EQ(budget.name_bytes, c.budget.name_bytes) << c.name;
    }
  }
}

}  // namespace
}  // namespace tolvane
