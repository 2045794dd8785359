/*
 * Tests arabic_readiness, first on ready-made GSUB and GPOS tag sets and then on layout tables
 * built by the test helpers and walked with walk_layout_table. The second test shows that only
 * features under the "arab" script that have lookups reach the verdict.
 */
#include "fontindex/arabic_readiness.h"

#include <gtest/gtest.h>

#include <vector>

#include "test_support/layout_builder.h"

namespace tolvane {
namespace {

using namespace tolvane::testing;

TEST(ArabicReadiness, Cases) {
  struct Case {
    const char* name;
    TagSet gsub;
    TagSet gpos;
    ArabicReadiness expected;
  };
  const auto missing = ArabicVerdict::MissingFeatures;
  // Dropping medi clears the first and fourth flags, dropping rlig clears the second, and dropping
  // mark clears the third. mark counts only from GPOS. Tags match case-sensitively, and other
  // features never set a flag.
  const std::vector<Case> cases = {
      {"no layout", {}, {}, {false, false, false, false, missing}},
      {"complete",
       {"fina", "init", "medi", "rlig"},
       {"mark"},
       {true, true, true, true, ArabicVerdict::Ready}},
      {"no medi", {"fina", "init", "rlig"}, {"mark"}, {false, true, true, false, missing}},
      {"no rlig", {"fina", "init", "medi"}, {"mark"}, {true, false, true, true, missing}},
      {"no mark", {"fina", "init", "medi", "rlig"}, {"mkmk"}, {true, true, false, true, missing}},
      {"mark in GSUB only",
       {"fina", "init", "mark", "medi", "rlig"},
       {},
       {true, true, false, true, missing}},
      {"upper case tags",
       {"FINA", "INIT", "MEDI", "RLIG"},
       {"MARK"},
       {false, false, false, false, missing}},
      {"others do not count",
       {"calt", "isol", "liga"},
       {"curs", "mkmk"},
       {false, false, false, false, missing}},
  };
  for (const auto& c : cases) EXPECT_EQ(arabic_readiness(c.gsub, c.gpos), c.expected) << c.name;
}

// From the tables to the verdict: only features under "arab" with lookups count.
TEST(ArabicReadiness, FromLayoutTables) {
  Limits limits;
  auto readiness = [&](const Bytes& gsub, const Bytes& gpos) {
    // Each call starts its own budget, and GSUB and GPOS share it.
    Budget budget = start_budget(limits).value();
    const auto g = walk_layout_table(gsub, LayoutTable::Gsub, budget).value();
    const auto p = walk_layout_table(gpos, LayoutTable::Gpos, budget).value();
    return arabic_readiness(g.arab_features, p.arab_features).verdict;
  };
  EXPECT_EQ(readiness(features_table({{"arab", {"init", "medi", "fina", "rlig"}}}),
                      features_table({{"arab", {"mark"}}})),
            ArabicVerdict::Ready);
  // The same features under the DFLT script do not count for Arabic.
  EXPECT_EQ(readiness(features_table({{"DFLT", {"init", "medi", "fina", "rlig"}}}),
                      features_table({{"DFLT", {"mark"}}})),
            ArabicVerdict::MissingFeatures);

  // The "arab" LangSys lists mark, but that Feature has no lookups.
  const Bytes gpos = layout_table(script_list({{"arab", LangSysDef{{0}}, {}}}),
                                  feature_list({{"mark", {}}}), nullptr);
  EXPECT_EQ(readiness(features_table({{"arab", {"init", "medi", "fina", "rlig"}}}), gpos),
            ArabicVerdict::MissingFeatures);
}

}  // namespace
}  // namespace tolvane
