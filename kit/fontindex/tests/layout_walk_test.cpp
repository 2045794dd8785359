/*
 * Tests for walk_layout_table, which reads a GSUB or GPOS table under a Budget made from Limits
 * and returns either a LayoutWalk or a FontIndexError. Each test builds table bytes with the
 * layout_builder helpers and runs them through the Walk fixture. It then compares the error text,
 * or the feature tags and arab features in the result together with the work count the budget
 * recorded. The cases fix which malformed input gives which reason, the order in which lookups,
 * features and scripts are checked, lookup nesting through context and extension subtables, and
 * the exact work each structure costs.
 */
#include "fontindex/layout_walk.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "test_support/layout_builder.h"

namespace tolvane {
namespace {

using namespace tolvane::testing;

// One walk with its own limits and budget.
struct Walk {
  // Declared before budget so it is initialised first: the member initialiser builds budget from
  // this copy, and declaration order, not initialiser order, decides which is ready.
  Limits limits;
  // Left holding the counters after the walk, so tests can read work_items once the constructor
  // returns.
  Budget budget;
  FontResult<LayoutWalk> result;

  // start_budget(...).value() assumes the limits validate; every Limits passed here changes only
  // bounds that start_budget accepts.
  explicit Walk(const Bytes& table, LayoutTable kind = LayoutTable::Gsub, Limits l = {})
      : limits(l), budget(start_budget(limits).value()) {
    // The walk runs inside the constructor, so building a Walk is the whole test action and result
    // is always set afterwards.
    result = walk_layout_table(table, kind, budget);
  }

  // Success maps to "ok" so table-driven cases can compare a single string whether the walk passes
  // or fails.
  std::string error() const {
    return result ? std::string("ok") : font_index_error_text(result.error());
  }
};

// Script and feature list offsets are null, which the walk reads as empty lists, so only the
// lookup list is checked.
Bytes with_lookups(const std::vector<OtRef>& lookups) {
  return layout_table(nullptr, nullptr, lookup_list(lookups));
}

// The default type 1 is single substitution in GSUB; callers pass other types to reach other
// subtable parsers.
Bytes single_lookup_table(OtRef subtable, std::uint16_t type = 1) {
  return with_lookups({lookup(type, {std::move(subtable)})});
}

// A subtable from raw 16-bit fields.
OtRef raw(const std::vector<std::uint16_t>& fields) {
  // Writes the fields back to back with no offsets resolved, so a test can spell out a header that
  // the typed builders would never produce.
  auto n = ot_node();
  for (auto f : fields) n->u16(f);
  return n;
}

// Each case rebuilds its table from a lambda, so no bytes are shared between walks, and kind
// selects the GSUB or GPOS type numbering.
TEST(LayoutWalk, ReasonTexts) {
  struct Case {
    const char* name;
    std::function<Bytes()> table;
    LayoutTable kind;
    std::string expected;
  };
  const auto G = LayoutTable::Gsub;
  const auto P = LayoutTable::Gpos;
  const std::vector<Case> cases = {
      {"version 1.1", [] { return layout_table(nullptr, nullptr, nullptr, 1, 1); }, G, "ok"},
      {"version 1.2", [] { return layout_table(nullptr, nullptr, nullptr, 1, 2); }, G,
       "malformed font: layout version"},
      {"version 2.0", [] { return layout_table(nullptr, nullptr, nullptr, 2, 0); }, G,
       "malformed font: layout version"},
      {"one byte", [] { return Bytes{0}; }, G, "malformed font: table bounds"},
      {"version only",
       [] {
         // Three bytes cannot hold even the four-byte version.
         return Bytes{0, 1, 0};
       },
       G, "malformed font: table bounds"},
      {"nine bytes",
       [] {
         // The header is 10 bytes (version major and minor plus three 16-bit list offsets);
         // dropping one leaves 9.
         auto t = layout_table(nullptr, nullptr, nullptr);
         t.pop_back();
         return t;
       },
       G, "malformed font: table bounds"},
      {"lookup list past the end",
       [] {
         auto n = ot_node();
         // Version 1.0, null script and feature offsets, lookup list at 11 in a 10-byte table: an
         // offset past the end is a table offset error.
         n->u16(1).u16(0).u16(0).u16(0).u16(11);
         return serialize(n);
       },
       G, "malformed font: table offset"},
      {"lookup list offset at the end",
       [] {
         auto n = ot_node();
         // Offset 10 equals the table length, so the offset itself is in range but no list count
         // can be read there, giving table bounds instead.
         n->u16(1).u16(0).u16(0).u16(0).u16(10);
         return serialize(n);
       },
       G, "malformed font: table bounds"},
      {"lookup offsets do not fit",
       [] {
         // Count 3 needs 2 + 3 × 2 = 8 bytes, but the list has 4; the bounds check fires before
         // the single 0 offset is looked at.
         auto list = raw({3, 0});
         return layout_table(nullptr, nullptr, list);
       },
       G, "malformed font: table bounds"},
      {"null lookup offset",
       [] {
         // Count 1 with offset 0: a lookup must exist, so the null offset is an error rather than
         // an empty entry.
         return layout_table(nullptr, nullptr, raw({1, 0}));
       },
       G, "malformed font: null required layout offset"},
      {"empty lookup", [] { return with_lookups({lookup(1, {})}); }, G,
       "malformed font: empty layout lookup"},
      {"mark filtering set missing",
       [] {
         // Type 1, flag 0x0010 (the OpenType UseMarkFilteringSet bit), one subtable at offset 0;
         // the flag demands a trailing 16-bit set index that is absent.
         return with_lookups({raw({1, 0x0010, 1, 0})});
       },
       G, "malformed font: table bounds"},
      {"without mark filtering the subtable offset is read",
       [] {
         // With flags 0 nothing follows the offsets, so the walk gets as far as the null subtable
         // offset.
         return with_lookups({raw({1, 0, 1, 0})});
       },
       G, "malformed font: null required layout offset"},
      {"GSUB type 9", [] { return single_lookup_table(single_subtable(), 9); }, G,
       "malformed font: lookup type"},
      {"GSUB type 0", [] { return single_lookup_table(single_subtable(), 0); }, G,
       "malformed font: lookup type"},
      {"GPOS type 10", [] { return single_lookup_table(single_subtable(), 10); }, P,
       "malformed font: lookup type"},
      {"GPOS type 9 is the extension",
       [] { return single_lookup_table(extension(1, single_subtable()), 9); }, P, "ok"},
      {"GSUB extension to an extension",
       [] { return single_lookup_table(extension(7, single_subtable()), 7); }, G,
       "malformed font: nested extension lookup"},
      {"GPOS extension to an extension",
       [] { return single_lookup_table(extension(9, single_subtable()), 9); }, P,
       "malformed font: nested extension lookup"},
      {"extension offset 4",
       [] {
         // Format 1, type 1, then a 32-bit offset of 4, which lands inside the extension's own
         // 8-byte header.
         auto e = raw({1, 1});
         // A 32-bit field, as extension offsets are wider than the other layout offsets.
         e->u32(4);
         return single_lookup_table(e, 7);
       },
       G, "malformed font: extension offset"},
      {"extension offset 0", [] { return single_lookup_table(extension(1, nullptr), 7); }, G,
       "malformed font: extension offset"},
      {"extension offset past the table",
       [] {
         // An offset of 1000 passes the extension check but falls outside the table, so the
         // generic table offset reason is reported.
         auto e = raw({1, 1});
         e->u32(1000);
         return single_lookup_table(e, 7);
       },
       G, "malformed font: table offset"},
      {"extension format 2",
       [] {
         // Format 2, type 1, and the 32-bit offset 8 written as two 16-bit halves; only the format
         // is wrong.
         return single_lookup_table(raw({2, 1, 0, 8}), 7);
       },
       G, "malformed font: extension format"},
      {"extension to type 0",
       [] { return single_lookup_table(extension(0, single_subtable()), 7); }, G,
       "malformed font: lookup type"},
      {"short extension",
       [] {
         // Format and type are present but the 32-bit offset is cut off.
         return single_lookup_table(raw({1, 1}), 7);
       },
       G, "malformed font: table bounds"},
      {"single substitution format 3",
       [] {
         // Format 3 is none of the single substitution formats, so the leaf header is rejected
         // before its other fields are read.
         return single_lookup_table(raw({3, 6, 0, 1, 0}));
       },
       G, "malformed font: layout leaf header"},
      {"leaf shorter than its format",
       [] {
         // 10 header + 4 lookup list (count, offset) + 8 lookup (type, flag, count, offset) + 1.
         // One byte cannot even hold the format, yet the reason is the leaf header one, not table
         // bounds.
         auto t = single_lookup_table(single_subtable());
         // The lookup list, lookup and subtable follow the header in that order; keep one byte
         // of the subtable.
         t.resize(10 + 4 + 8 + 1);
         return t;
       },
       G, "malformed font: layout leaf header"},
      {"GPOS pair format 2 shorter than 16",
       [] {
         // The subtable is the last thing in the table, so growing the table with zero bytes
         // lengthens the subtable: 4 + 10 = 14.
         auto t = single_lookup_table(raw({2, 0}), 2);
         t.resize(t.size() + 10);  // 14 bytes of subtable
         return t;
       },
       P, "malformed font: layout leaf header"},
      {"GPOS mark-to-base shorter than 12",
       [] {
         // Mark-to-base format 1 with 4 + 6 = 10 bytes, two short of the 12 the header needs.
         auto t = single_lookup_table(raw({1, 0}), 4);
         t.resize(t.size() + 6);
         return t;
       },
       P, "malformed font: layout leaf header"},
      {"GSUB reverse chaining shorter than 10",
       [] {
         // Reverse chaining format 1 in 6 bytes, under its 10-byte header.
         return single_lookup_table(raw({1, 0, 0}), 8);
       },
       G, "malformed font: layout leaf header"},
      {"coverage offset 0",
       [] {
         // Single substitution format 1 whose coverage offset is 0: coverage is required, so null
         // is an error.
         return single_lookup_table(raw({1, 0, 0}));
       },
       G, "malformed font: null required layout offset"},
      {"coverage format 3",
       [] {
         // Coverage format 3 is neither the glyph-list format 1 nor the range format 2.
         return single_lookup_table(single_subtable(raw({3, 0})));
       },
       G, "malformed font: layout coverage format"},
      {"coverage glyphs do not fit",
       [] {
         // Format 1 claiming 5 glyphs but holding 2.
         return single_lookup_table(single_subtable(raw({1, 5, 1, 2})));
       },
       G, "malformed font: table bounds"},
      {"coverage ranges do not fit",
       [] {
         // Format 2 with one range record: a record is 6 bytes, but only 4 follow the count.
         return single_lookup_table(single_subtable(raw({2, 1, 0, 0})));
       },
       G, "malformed font: table bounds"},
      {"context format 4",
       [] {
         // Context lookup type 5 with format 4; the context formats are 1 to 3.
         return single_lookup_table(raw({4, 0, 0}), 5);
       },
       G, "malformed font: context format"},
      {"chained context format 0",
       [] {
         // In GPOS, type 8 is chained context, checked with the same context format reason.
         return single_lookup_table(raw({0, 0, 0}), 8);
       },
       P, "malformed font: context format"},
      {"context format 3 without glyphs", [] { return single_lookup_table(context3(0, {}), 5); }, G,
       "malformed font: empty context"},
      {"context rule without glyphs",
       [] { return single_lookup_table(context1({rule_set({sequence_rule(0, {})})}), 5); }, G,
       "malformed font: empty context"},
      {"chained format 3 without input",
       [] { return single_lookup_table(chain_context3(1, 0, 1, {}), 6); }, G,
       "malformed font: empty chaining context"},
      {"chained rule without input",
       [] {
         // A chained rule whose counts are all 0 has no input glyphs and is rejected even though
         // it calls no lookups.
         return single_lookup_table(
             chain_context1({rule_set({chained_sequence_rule(0, 0, 0, {})})}), 6);
       },
       G, "malformed font: empty chaining context"},
      {"null rule offset", [] { return single_lookup_table(context1({rule_set({nullptr})}), 5); },
       G, "malformed font: null required layout offset"},
      {"sequence records do not fit",
       [] {
         // Format 3, glyph count 1, three lookup records. The one coverage offset fits, but three
         // 4-byte records need 12 bytes and only 4 follow.
         auto c = raw({3, 1, 3});
         c->off16(coverage1());
         c->u16(0).u16(0);
         return single_lookup_table(c, 5);
       },
       G, "malformed font: table bounds"},
      {"sequence index equal to the glyph count",
       [] {
         // Glyph count 2 allows sequence indices 0 and 1; index 2 fails, while lookup index 1 is
         // valid because a second lookup exists.
         return with_lookups({lookup(5, {context3(2, {{2, 1}})}), lookup(1, {single_subtable()})});
       },
       G, "malformed font: context sequence index"},
      {"chained rule sequence index past the input",
       [] {
         // Each count is 2, so sequence index 2 is one past the last input position.
         return with_lookups(
             {lookup(6, {chain_context1({rule_set({chained_sequence_rule(2, 2, 2, {{2, 1}})})})}),
              lookup(1, {single_subtable()})});
       },
       G, "malformed font: context sequence index"},
      {"context lookup index equal to the lookup count",
       [] {
         // Only lookup 0 exists, so a record calling lookup 1 is out of range.
         return single_lookup_table(context3(1, {{0, 1}}), 5);
       },
       G, "malformed font: context lookup index"},
      {"later subtable fails before the lookup index check",
       [] {
         // The first subtable calls lookup 7, which does not exist, yet the second subtable's
         // format 9 is reported: lookup indices from records are checked only after this later
         // subtable has been read.
         return with_lookups({lookup(5, {context3(1, {{0, 7}}), raw({9, 0, 0})})});
       },
       G, "malformed font: context format"},
      {"feature lookup index equal to the lookup count",
       [] {
         // liga lists lookups 0 and 1 but the list has one lookup.
         return layout_table(nullptr, feature_list({{"liga", {0, 1}}}),
                             lookup_list({lookup(1, {single_subtable()})}));
       },
       G, "malformed font: feature lookup index"},
      {"feature tag with 0x7F",
       [] {
         // A feature tag with a byte 0x7F is rejected.
         return layout_table(nullptr, feature_list({{"lig\x7f", {}}}), nullptr);
       },
       G, "malformed font: non-ASCII table/feature tag"},
      {"script tag with 0x7F",
       [] {
         // Script tags get the same byte check as feature tags.
         return layout_table(script_list({{"lat\x7f", LangSysDef{}, {}}}), nullptr, nullptr);
       },
       G, "malformed font: non-ASCII table/feature tag"},
      {"lang sys tag with 0x7F is accepted",
       [] {
         // The byte check does not reach LangSys tags, so the same byte passes here.
         return layout_table(script_list({{"latn", std::nullopt, {{"TR\x7f ", LangSysDef{}}}}}),
                             nullptr, nullptr);
       },
       G, "ok"},
      {"null lang sys record offset",
       [] {
         // Default LangSys offset 0 and one LangSysRecord: a null default is allowed, but the
         // record that follows has a null offset.
         auto script = raw({0, 1});
         script->tag("TRK ").off16(nullptr);
         auto list = raw({1});
         list->tag("latn").off16(script);
         return layout_table(list, nullptr, nullptr);
       },
       G, "malformed font: null required layout offset"},
      {"required feature index 0xFFFF is ignored",
       [] {
         // 0xFFFF as the required feature index means no required feature, so it escapes the range
         // check against one feature.
         return layout_table(script_list({{"latn", LangSysDef{{}, 0xFFFF}, {}}}),
                             feature_list({{"liga", {}}}), nullptr);
       },
       G, "ok"},
      {"required feature index equal to the feature count",
       [] {
         // With one feature, index 1 is out of range; 0xFFFF is the only value exempted.
         return layout_table(script_list({{"latn", LangSysDef{{}, 1}, {}}}),
                             feature_list({{"liga", {}}}), nullptr);
       },
       G, "malformed font: language feature index"},
      {"feature index equal to the feature count",
       [] {
         // Indices 0 and 1 against one feature: the 1 fails.
         return layout_table(script_list({{"latn", std::nullopt, {{"TRK ", LangSysDef{{0, 1}}}}}}),
                             feature_list({{"liga", {}}}), nullptr);
       },
       G, "malformed font: language feature index"},
      {"script records do not fit", [] { return layout_table(raw({2}), nullptr, nullptr); }, G,
       "malformed font: table bounds"},
      {"lang sys indices do not fit",
       [] {
         // LangSys with lookup order 0, no required feature and 3 feature indices, of which only
         // one is present.
         auto script = raw({0, 1});
         script->tag("TRK ").off16(raw({0, 0xFFFF, 3, 0}));
         auto list = raw({1});
         list->tag("latn").off16(script);
         return layout_table(list, feature_list({{"liga", {}}}), nullptr);
       },
       G, "malformed font: table bounds"},
  };
  // Every case runs with default Limits, so the case data decides each result.
  for (const auto& c : cases) {
    Walk w(c.table(), c.kind);
    EXPECT_EQ(w.error(), c.expected) << c.name;
  }
}

// A table whose three list offsets are 0 reads as empty lists, as shapers read it: valid fonts
// carry such tables. Each list is checked against the others as if it were empty.
TEST(LayoutWalk, NullListOffsetsReadAsEmptyLists) {
  Walk all_null(layout_table(nullptr, nullptr, nullptr));
  ASSERT_TRUE(all_null.result) << all_null.error();
  EXPECT_EQ(*all_null.result, LayoutWalk{});
  // Null lists cost no work at all, not even a charge for the header.
  EXPECT_EQ(all_null.budget.work_items, 0u);

  // arab's default LangSys uses feature 0, rlig, which lists no lookups, so the null lookup list
  // is consistent with it.
  Walk no_lookups(layout_table(script_list({{"arab", LangSysDef{{0}}, {}}}),
                               feature_list({{"rlig", {}}}), nullptr));
  ASSERT_TRUE(no_lookups.result) << no_lookups.error();
  EXPECT_EQ(no_lookups.result->feature_tags, std::vector<std::string>{"rlig"});
  // rlig is used by arab but calls no lookup; here that leaves arab_features empty.
  EXPECT_TRUE(no_lookups.result->arab_features.empty());

  // A null lookup list reads as zero lookups, so any lookup index in a feature fails.
  Walk feature_needs_lookup(layout_table(nullptr, feature_list({{"rlig", {0}}}), nullptr));
  EXPECT_EQ(feature_needs_lookup.error(), "malformed font: feature lookup index");

  // Likewise a null feature list leaves feature index 0 out of range.
  Walk script_needs_feature(
      layout_table(script_list({{"arab", LangSysDef{{0}}, {}}}), nullptr, nullptr));
  EXPECT_EQ(script_needs_feature.error(), "malformed font: language feature index");
}

TEST(LayoutWalk, ListsAreCheckedLookupsThenFeaturesThenScripts) {
  const auto bad_scripts = script_list({{"lat\x7f", LangSysDef{}, {}}});
  const auto bad_features = feature_list({{"liga", {5}}});
  const auto bad_lookups = lookup_list({lookup(1, {})});
  // With no lookup errors, the bad feature index is reported ahead of the bad script tag.
  EXPECT_EQ(Walk(layout_table(bad_scripts, bad_features, nullptr)).error(),
            "malformed font: feature lookup index");
  // An empty lookup is found before either list that references lookups.
  EXPECT_EQ(Walk(layout_table(bad_scripts, bad_features, bad_lookups)).error(),
            "malformed font: empty layout lookup");
  // A nesting failure comes before the FeatureList.
  const auto self_call = lookup_list({lookup(5, {context3(1, {{0, 0}})})});
  // The self-call is only detected by reaching depth 17 under the default limit of 16, and that
  // still comes first.
  EXPECT_EQ(Walk(layout_table(bad_scripts, bad_features, self_call)).error(),
            "LookupNesting limit 16 exceeded (17)");
}

// Lookup i calls lookup i + 1 through a context rule; the last lookup is a plain substitution.
// `extension_at` puts that lookup's subtable behind an extension.
Bytes chain(int length, int extension_at = -1) {
  // Lookup i uses context type 5 with one record calling i + 1, so a chain of n lookups nests n
  // deep.
  std::vector<OtRef> lookups;
  for (int i = 0; i < length; ++i) {
    const bool last = i == length - 1;
    // The last lookup calls nothing and ends the chain.
    OtRef sub = last ? single_subtable() : context3(1, {{0, static_cast<std::uint16_t>(i + 1)}});
    const std::uint16_t type = last ? 1 : 5;
    if (i == extension_at)
      lookups.push_back(lookup(7, {extension(type, sub)}));
    else
      lookups.push_back(lookup(type, {sub}));
  }
  return with_lookups(lookups);
}

TEST(LayoutWalk, NestingLimit) {
  // Sixteen lookups reach the default limit of 16 exactly, which passes; the seventeenth exceeds
  // it.
  EXPECT_EQ(Walk(chain(16)).error(), "ok");
  EXPECT_EQ(Walk(chain(17)).error(), "LookupNesting limit 16 exceeded (17)");
  // The extension adds a level: 16 lookups plus one extension reach 17.
  EXPECT_EQ(Walk(chain(16, 5)).error(), "LookupNesting limit 16 exceeded (17)");
  // Fifteen lookups plus one extension make 16, whether the extension is at the start or at the
  // end.
  EXPECT_EQ(Walk(chain(15, 0)).error(), "ok");
  EXPECT_EQ(Walk(chain(15, 14)).error(), "ok");

  Limits tight;
  tight.max_lookup_nesting = 3;
  EXPECT_EQ(Walk(chain(3), LayoutTable::Gsub, tight).error(), "ok");
  // The message carries the configured limit and the depth reached, here 3 and 4.
  EXPECT_EQ(Walk(chain(4), LayoutTable::Gsub, tight).error(), "LookupNesting limit 3 exceeded (4)");
  // With a limit of 1 an extension subtable alone is too deep.
  tight.max_lookup_nesting = 1;
  // One lookup counts as level 1 and its extension subtable as level 2.
  EXPECT_EQ(Walk(single_lookup_table(extension(1, single_subtable()), 7), LayoutTable::Gsub, tight)
                .error(),
            "LookupNesting limit 1 exceeded (2)");
}

TEST(LayoutWalk, NestingCycles) {
  // A lookup calling itself stops at depth 17 and is reported as a nesting error, so a cycle
  // cannot loop.
  EXPECT_EQ(Walk(single_lookup_table(context3(1, {{0, 0}}), 5)).error(),
            "LookupNesting limit 16 exceeded (17)");
  // The same holds for a cycle 0 → 1 → 0 across a context and a chained context lookup.
  EXPECT_EQ(Walk(with_lookups({lookup(5, {context3(1, {{0, 1}})}),
                               lookup(6, {chain_context3(0, 1, 0, {{0, 0}})})}))
                .error(),
            "LookupNesting limit 16 exceeded (17)");
}

TEST(LayoutWalk, NestingReusesDoneTotalsWithTheirBase) {
  // Lookups 0..14 form a chain of total 15; lookup 15 calls 16, which calls 0: 2 + 15 = 17,
  // found when lookup 0 is already done.
  std::vector<OtRef> lookups;
  for (std::uint16_t i = 0; i < 14; ++i)
    lookups.push_back(lookup(5, {context3(1, {{0, static_cast<std::uint16_t>(i + 1)}})}));
  lookups.push_back(lookup(1, {single_subtable()}));
  lookups.push_back(lookup(5, {context3(1, {{0, 16}})}));
  // Lookup 16 calls lookup 0, closing the path 15 → 16 → 0 → ... → 14.
  lookups.push_back(lookup(5, {context3(1, {{0, 0}})}));
  // Lookup 0's stored total of 15 is added to the two levels above it rather than trusted as a
  // depth on its own.
  EXPECT_EQ(Walk(with_lookups(lookups)).error(), "LookupNesting limit 16 exceeded (17)");

  // Each lookup's subtree is walked once: many callers of one deep lookup cost one follow each.
  std::vector<OtRef> wide;
  for (std::uint16_t i = 0; i < 15; ++i)
    wide.push_back(lookup(5, {context3(1, {{0, static_cast<std::uint16_t>(i + 1)}})}));
  wide.push_back(lookup(1, {single_subtable()}));
  // 100 more lookups each call lookup 1, whose chain below totals 15, so each caller reaches 16,
  // within the limit.
  for (int k = 0; k < 100; ++k) wide.push_back(lookup(5, {context3(1, {{0, 1}})}));
  Walk ok(with_lookups(wide));
  ASSERT_TRUE(ok.result) << ok.error();
  // Lookups: 116 lookups + 116 subtables + 115 records; nesting: 116 top-level follows plus
  // one nested follow for each of the 115 callers.
  EXPECT_EQ(ok.budget.work_items, 116u + 116u + 115u + 116u + 115u);
}

// Lookup 0: a context format 1 subtable with rule-set slots [0, set, 0], the set holding one
// rule of two glyphs with two records calling lookup 1. Lookup 1: an extension to a single
// substitution. Features liga (lookup 0) and rlig (lookups 0 and 1). Scripts: DFLT with a
// default LangSys [0] and required feature 1; arab without default and one LangSys [0, 1].
Bytes counted_table() {
  // One rule with sequence length 2 and two records, both calling lookup 1.
  auto rules = rule_set({sequence_rule(2, {{0, 1}, {1, 1}})});
  return layout_table(script_list({{"DFLT", LangSysDef{{0}, 1}, {}},
                                   {"arab", std::nullopt, {{"URD ", LangSysDef{{0, 1}}}}}}),
                      feature_list({{"liga", {0}}, {"rlig", {0, 1}}}),
                      lookup_list({lookup(5, {context1({nullptr, rules, nullptr})}),
                                   lookup(7, {extension(1, single_subtable())})}));
}

TEST(LayoutWalk, ExactWorkCount) {
  // Lookup 0: lookup, subtable, 3 slots, rule, 2 records = 8. Lookup 1: lookup, extension,
  // target = 3. Nesting: follow(0), follow(1) from 0, follow(1) = 3. Features: 2. Scripts:
  // DFLT record, index 0, required 1 = 3; arab record, LangSysRecord, indices 0 and 1 = 4.
  const std::uint64_t expected = 8 + 3 + 3 + 2 + 3 + 4;
  // Default limits, so the count is the structure's full cost.
  Walk full(counted_table());
  ASSERT_TRUE(full.result) << full.error();
  // 8 + 3 + 3 + 2 + 3 + 4 = 23 items.
  EXPECT_EQ(full.budget.work_items, expected);
  EXPECT_EQ(full.result->feature_tags, (std::vector<std::string>{"liga", "rlig"}));
  EXPECT_EQ(full.result->arab_features, (TagSet{"liga", "rlig"}));

  // Every limit from 0 to 22 fails at exactly one item past it, so each item is charged and
  // checked individually with no batching that could overshoot.
  for (std::uint64_t max = 0; max < expected; ++max) {
    Limits l;
    l.max_work_items = max;
    Walk w(counted_table(), LayoutTable::Gsub, l);
    EXPECT_EQ(w.error(),
              "Work limit " + std::to_string(max) + " exceeded (" + std::to_string(max + 1) + ")");
  }
  Limits exact;
  exact.max_work_items = expected;
  // At exactly 23 the walk passes: reaching the limit is allowed, only exceeding it fails.
  EXPECT_EQ(Walk(counted_table(), LayoutTable::Gsub, exact).error(), "ok");
}

TEST(LayoutWalk, EmptyRuleSetSlotsCostOneItemEach) {
  // Four null rule-set slots: a null slot is allowed and still costs one item.
  Walk w(single_lookup_table(context1({nullptr, nullptr, nullptr, nullptr}), 5));
  ASSERT_TRUE(w.result) << w.error();
  EXPECT_EQ(w.budget.work_items, 1u + 1u + 4u + 1u);  // lookup, subtable, slots, follow
}

TEST(LayoutWalk, FeatureTags) {
  // latn uses index 2, the second liga entry, which lists no lookups.
  Walk w(layout_table(script_list({{"latn", LangSysDef{{2}}, {}}}),
                      feature_list({{"liga", {0}}, {"kern", {0}}, {"liga", {}}, {"ss01", {}}}),
                      lookup_list({lookup(1, {single_subtable()})})));
  ASSERT_TRUE(w.result) << w.error();
  // Repeats removed, byte order, features no script uses included.
  EXPECT_EQ(w.result->feature_tags, (std::vector<std::string>{"kern", "liga", "ss01"}));
  EXPECT_TRUE(w.result->arab_features.empty());

  // The tags differ only in case; byte order puts 'C' (0x43) before 'c' (0x63), and trailing
  // spaces are kept.
  Walk spaces(layout_table(nullptr, feature_list({{"cv1 ", {}}, {"Cv1 ", {}}}), nullptr));
  ASSERT_TRUE(spaces.result);
  EXPECT_EQ(spaces.result->feature_tags, (std::vector<std::string>{"Cv1 ", "cv1 "}));
}

TEST(LayoutWalk, ArabFeatures) {
  const auto features = feature_list(
      {{"init", {0}}, {"medi", {0}}, {"fina", {0}}, {"rlig", {}}, {"liga", {0}}, {"mark", {0}}});
  const auto lookups = lookup_list({lookup(1, {single_subtable()})});

  // The LangSys uses indices 0–3: init, medi, fina, rlig; rlig lists no lookups and is absent from
  // the result.
  Walk arab(layout_table(script_list({{"arab", LangSysDef{{0, 1, 2, 3}}, {}}}), features, lookups));
  ASSERT_TRUE(arab.result) << arab.error();
  EXPECT_EQ(arab.result->arab_features, (TagSet{"fina", "init", "medi"}));

  // Only the exact tag "arab" counts: "Arab" differs in case and "arb " is another tag.
  for (const char* other : {"DFLT", "latn", "Arab", "arb "}) {
    Walk w(layout_table(script_list({{other, LangSysDef{{0, 1, 2, 3}}, {}}}), features, lookups));
    ASSERT_TRUE(w.result) << other;
    EXPECT_TRUE(w.result->arab_features.empty()) << other;
  }

  // A language system and the required feature count; another script's use does not.
  Walk mixed(layout_table(script_list({{"DFLT", LangSysDef{{5}}, {}},
                                       {"arab", std::nullopt, {{"URD ", LangSysDef{{1, 4}, 0}}}}}),
                          features, lookups));
  // URD uses medi (1) and liga (4) and requires init (0); DFLT's mark (5) is not in the arab set.
  ASSERT_TRUE(mixed.result) << mixed.error();
  EXPECT_EQ(mixed.result->arab_features, (TagSet{"init", "liga", "medi"}));
}

TEST(LayoutWalk, HostileLookupCountsEndInWork) {
  // The builder's counts are large enough that the default bound of 1,000,000 items stops the walk
  // before the table is exhausted.
  Walk w(hostile_lookup_table());
  EXPECT_EQ(w.error(), "Work limit 1000000 exceeded (1000001)");
}

TEST(LayoutWalk, HostileLangSysRecordsEndInWork) {
  // The same bound ends a walk over a huge number of LangSysRecords.
  Walk w(hostile_lang_sys_table());
  EXPECT_EQ(w.error(), "Work limit 1000000 exceeded (1000001)");
}

TEST(LayoutWalk, OverlappingFeatureTables) {
  // Features whose tables share bytes are accepted; their single tag reads as four spaces.
  Walk ok(overlapping_features_table(), LayoutTable::Gpos);
  ASSERT_TRUE(ok.result) << ok.error();
  EXPECT_EQ(ok.result->feature_tags, std::vector<std::string>{"    "});

  // An out-of-range value that the first Features do not reach but later ones do.
  Walk bad(overlapping_features_table(3'000), LayoutTable::Gpos);
  // Only later Features reach the bad value, so the walk checks every Feature's own indices
  // instead of trusting the first scan of shared bytes.
  EXPECT_EQ(bad.error(), "malformed font: feature lookup index");
  // Near the start, found by the first Feature's own scan.
  Walk early(overlapping_features_table(3), LayoutTable::Gpos);
  EXPECT_EQ(early.error(), "malformed font: feature lookup index");
}

}  // namespace
}  // namespace tolvane
