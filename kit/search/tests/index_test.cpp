/*
 * GoogleTest cases for build_search_index and search, pinning exact scores that follow from the
 * tier values and penalties of the scoring code. They cover empty inputs, the recent-items listing
 * for an empty query, the query length cap, aliases and keyboard retyping, disabled items,
 * category grouping and limits, vocabulary aliases and repeated ids. plain_search scores every
 * item directly with score_item, and randomised indexes, including one large enough to prepare
 * items on several threads, must give identical groups through search.
 */
#include "search/index.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "search/vocabulary.h"

namespace tolvane {

// Found by GoogleTest through argument lookup, so failing comparisons print hits as (index,
// score).
void PrintTo(const SearchHit& hit, std::ostream* os) {
  *os << "(" << hit.index << ", " << hit.score << ")";
}

namespace {

// Builds an item with category 1 and enabled unless the caller says otherwise.
SearchItem item(std::string id, std::string name, std::vector<std::string> aliases = {},
                std::uint8_t category = 1, bool enabled = true) {
  SearchItem it;
  it.id = std::move(id);
  it.name = std::move(name);
  it.aliases = std::move(aliases);
  it.category = category;
  it.enabled = enabled;
  return it;
}

using Hits = std::vector<SearchHit>;

TEST(Search, EmptyIndexAndEmptyQueries) {
  const SearchIndex empty;
  EXPECT_TRUE(search(empty, "anything", 10).empty());
  EXPECT_TRUE(search(build_search_index({}), "anything", 10).empty());

  const SearchIndex index = build_search_index({item("A", "Alpha"), item("B", "Beta")});
  // " - " normalises to an empty query without a recent list, and a limit of 0 keeps no hit, so
  // both return no groups.
  EXPECT_TRUE(search(index, " - ", 10).empty());
  EXPECT_TRUE(search(index, "alpha", 0).empty());
  // Recent items score 120 minus their first position: A at 0 gets 120, B at 1 gets 119, and A's
  // repeat is ignored.
  const std::vector<std::string> recent = {"A", "B", "A"};
  const auto groups = search(index, "", 10, recent);
  ASSERT_EQ(groups.size(), 1u);
  EXPECT_EQ(groups[0].category, 6);
  EXPECT_EQ(groups[0].hits, (Hits{{0, 120}, {1, 119}}));
  EXPECT_EQ(search(index, "", 1, recent)[0].hits, (Hits{{0, 120}}));
  const std::vector<std::string> unknown = {"Z"};
  EXPECT_TRUE(search(index, "", 10, unknown).empty());
}

// With 130 recent items, position 119 scores 120 - 119 = 1 and every later one stays at 0 instead
// of going negative.
TEST(Search, RecentListingScoresNeverFallBelowZero) {
  std::vector<SearchItem> items;
  std::vector<std::string> recent;
  for (int i = 0; i < 130; ++i) {
    items.push_back(item(std::to_string(i), "n"));
    recent.push_back(std::to_string(i));
  }
  const auto groups = search(build_search_index(std::move(items)), "", 1000, recent);
  ASSERT_EQ(groups.size(), 1u);
  ASSERT_EQ(groups[0].hits.size(), 130u);
  EXPECT_EQ(groups[0].hits[119].score, 1);
  EXPECT_EQ(groups[0].hits[120].score, 0);
  EXPECT_EQ(groups[0].hits[129].score, 0);
}

TEST(Search, QueryLengthCap) {
  const std::string name(512, 'a');
  const SearchIndex index = build_search_index({item("0", name)});
  const auto groups = search(index, name, 10);
  ASSERT_EQ(groups.size(), 1u);
  EXPECT_EQ(groups[0].hits, (Hits{{0, 10000}}));
  // One character past the 512-character cap yields no result even though the name still contains
  // the query.
  EXPECT_TRUE(search(index, name + "a", 10).empty());
  // The cap counts normalised characters: separators around the query do not count.
  EXPECT_EQ(search(index, "  " + name + " !", 10).size(), 1u);
}

TEST(Search, AliasesAndRetyping) {
  const SearchIndex index =
      build_search_index({item("0", "Arial", {"Arial Nova"}), item("1", "الغربية")});
  EXPECT_EQ(search(index, "arial", 10)[0].hits, (Hits{{0, 10000}}));
  EXPECT_EQ(search(index, "nova", 10)[0].hits, (Hits{{0, 5594}}));
  // Typed with the Latin layout active: nothing reaches 5000, the Arabic retyping finds it.
  EXPECT_EQ(search(index, "hgyvfdm", 10)[0].hits, (Hits{{1, 9800}}));
  // And the other way round.
  EXPECT_EQ(search(index, "شقهشم", 10)[0].hits, (Hits{{0, 9800}}));
}

TEST(Search, NoRetypingOnceSomethingScores5000) {
  const SearchIndex index =
      build_search_index({item("0", "hgyvfdm collection"), item("1", "الغربية")});
  EXPECT_EQ(search(index, "hgyvfdm", 10)[0].hits, (Hits{{0, 7989}}));
  // Below 5000, both count: the retyped match outranks the weak one.
  const SearchIndex weak = build_search_index({item("0", "h g y v f d m"), item("1", "الغربية")});
  // The spaced text keeps the letters in order: d is 13 - 7 = 6 and the six spaces are skips, so
  // 2000 - 6 - 6 = 1988.
  EXPECT_EQ(search(weak, "hgyvfdm", 10)[0].hits, (Hits{{1, 9800}, {0, 1988}}));
}

TEST(Search, DisabledItemsTiesAndGroups) {
  std::vector<SearchItem> items = {
      item("0", "Kufi", {}, 2, false), item("1", "Kufi", {}, 2), item("2", "Kufi Sans", {}, 3),
      item("3", "Kufi", {}, 2),        item("4", "Kufi", {}, 1), item("5", "Sans Kufi", {}, 3),
  };
  const auto groups = search(build_search_index(std::move(items)), "kufi", 2);
  ASSERT_EQ(groups.size(), 3u);
  // Equal best scores: the lower category first; each group holds at most the limit.
  EXPECT_EQ(groups[0].category, 1);
  EXPECT_EQ(groups[0].hits, (Hits{{4, 10000}}));
  EXPECT_EQ(groups[1].category, 2);
  EXPECT_EQ(groups[1].hits, (Hits{{1, 10000}, {3, 10000}}));
  EXPECT_EQ(groups[2].category, 3);
  // "kufi sans" is a prefix hit, 8000 - 5 = 7995; "sans kufi" only matches by word prefix, 6000 -
  // 5 = 5995.
  EXPECT_EQ(groups[2].hits, (Hits{{2, 7995}, {5, 5995}}));

  const auto disabled = search(build_search_index({item("0", "Kufi", {}, 2, false)}), "kufi", 9);
  // A disabled item is still returned, 600 below its score: 10000 - 600.
  EXPECT_EQ(disabled[0].hits, (Hits{{0, 9400}}));
}

TEST(Search, RecentBonus) {
  const SearchIndex index =
      build_search_index({item("a", "Naskh One"), item("b", "Naskh Two"), item("c", "Naskh 3")});
  // The unknown id "x" still takes position 1, which is why b at position 2 gets 118.
  const std::vector<std::string> recent = {"c", "x", "b", "c"};
  const auto groups = search(index, "naskh", 10, recent);
  ASSERT_EQ(groups.size(), 1u);
  // 8000 - 2 or - 4, then + 120 for c (its first position) and + 118 for b.
  EXPECT_EQ(groups[0].hits, (Hits{{2, 8118}, {1, 8114}, {0, 7996}}));
}

TEST(Search, Vocabulary) {
  const SearchIndex index = build_search_index({item("0", "Brush Tool"), item("1", "Brush")});
  // The vocabulary term matches exactly and loses the 700 vocabulary penalty: 10000 - 700.
  EXPECT_EQ(search(index, "paintbrush", 10)[0].hits, (Hits{{0, 9300}}));
  EXPECT_EQ(index.prepared[1].vocabulary_aliases, std::vector<std::string>{});
  const auto terms = index.prepared[0].vocabulary_aliases;
  EXPECT_TRUE(std::is_sorted(terms.begin(), terms.end()));
  EXPECT_EQ(terms.size(), 8u);

  // A name that is a label of two rows ("save as" in the Save row, "color" in the Color row)
  // through its name and alt_name takes the terms of both, without repeats.
  SearchItem both = item("2", "Save As");
  both.alt_name = "Colour";
  const PreparedItem prepared = prepare_item(both);
  EXPECT_EQ(prepared.vocabulary_aliases.size(), 5u + 8u);
  EXPECT_TRUE(
      std::is_sorted(prepared.vocabulary_aliases.begin(), prepared.vocabulary_aliases.end()));
  EXPECT_TRUE(prepare_item(item("3", "")).vocabulary_aliases.empty());
}

TEST(Search, RepeatedIds) {
  const SearchIndex index = build_search_index({item("x", "One"), item("x", "Two")});
  // A repeated id maps to its first item, so only index 0 gets the recent bonus.
  EXPECT_EQ(index.id_to_index.at("x"), 0u);
  const std::vector<std::string> recent = {"x"};
  EXPECT_EQ(search(index, "", 10, recent)[0].hits, (Hits{{0, 120}}));
}

TEST(Search, PreparedItemsMatchPrepareItem) {
  std::vector<SearchItem> items = {item("0", "  Noto Sans Arabic ", {"", "Sans", "Noto-Sans"}),
                                   item("1", "Brush Tool", {"Kufi", "كوفي"}), item("2", "")};
  items[0].alt_name = "نوتو سانس";
  items[1].minor_text_a = "Glyphs";
  items[2].minor_text_b = "Glyphs";
  const SearchIndex index = build_search_index(items);
  ASSERT_EQ(index.prepared.size(), 3u);
  EXPECT_EQ(index.items, items);
  for (std::size_t i = 0; i < items.size(); ++i)
    EXPECT_EQ(index.prepared[i], prepare_item(items[i])) << i;
  // Empty aliases are kept as empty strings, and "Noto-Sans" normalises to "noto sans".
  EXPECT_EQ(index.prepared[0].aliases, (std::vector<std::string>{"", "sans", "noto sans"}));
}

// The index scores each distinct text once; its results must be those of scoring every item
// in turn with score_item, as the plain reading of the rules goes.
std::vector<SearchGroup> plain_search(const std::vector<SearchItem>& items, std::string_view query,
                                      std::uint64_t limit) {
  std::vector<PreparedItem> prepared;
  for (const auto& it : items) prepared.push_back(prepare_item(it));
  // Every item is scored against the normalised query; a score of 5000 or more anywhere turns
  // retyping off.
  const std::string q = normalize_search_text(query);
  std::vector<std::optional<std::int32_t>> score(items.size());
  bool strong = false;
  for (std::size_t i = 0; i < items.size(); ++i) {
    score[i] = score_item(prepared[i], q);
    strong = strong || (score[i] && *score[i] >= 5000);
  }
  if (!strong) {
    std::vector<std::string> kept;
    for (const auto& raw : {retype_latin_to_arabic(query), retype_arabic_to_latin(query)}) {
      const std::string alt = normalize_search_text(raw);
      // Skips a retyping that is empty, equals the query, or repeats the previous one, so no text
      // is scored twice.
      if (alt.empty() || alt == q || (!kept.empty() && kept.back() == alt)) continue;
      kept.push_back(alt);
      for (std::size_t i = 0; i < items.size(); ++i)
        if (const auto s = score_item(prepared[i], alt))
          score[i] = std::max(score[i].value_or(*s - 200), *s - 200);
    }
  }
  std::map<std::uint8_t, std::vector<SearchHit>> by_category;
  for (std::size_t i = 0; i < items.size(); ++i)
    if (score[i])
      by_category[items[i].category].push_back({i, *score[i] - (items[i].enabled ? 0 : 600)});
  std::vector<SearchGroup> groups;
  for (auto& [category, hits] : by_category) {
    std::sort(hits.begin(), hits.end(), [](const SearchHit& a, const SearchHit& b) {
      return a.score != b.score ? a.score > b.score : a.index < b.index;
    });
    if (hits.size() > limit) hits.resize(limit);
    groups.push_back({hits, category});
  }
  // Groups are created only for hits, so hits[0] always exists; ties in best score go to the lower
  // category.
  std::sort(groups.begin(), groups.end(), [](const SearchGroup& a, const SearchGroup& b) {
    return a.hits[0].score != b.hits[0].score ? a.hits[0].score > b.hits[0].score
                                              : a.category < b.category;
  });
  return groups;
}

TEST(Search, SameResultsAsScoringEveryItem) {
  const std::vector<std::string> words = {"noto",  "sans",  "naskh",   "kufi",    "amiri",   "نسخ",
                                          "كوفي",  "اميري", "arabic",  "bold",    "lang:ar", "ar",
                                          "brush", "tool",  "save as", "hgyvfdm", "mono",    "ي"};
  // Fixed seeds keep the random items, and any failure, reproducible.
  std::mt19937 rng(7);
  const auto pick = [&] { return words[rng() % words.size()]; };
  std::vector<SearchItem> items;
  for (int i = 0; i < 300; ++i) {
    // Ids cycle through 250 values, so some ids repeat across items.
    SearchItem it =
        item(std::to_string(i % 250), pick() + " " + pick(), {}, rng() % 3, rng() % 5 != 0);
    if (rng() % 2) it.alt_name = pick();
    if (rng() % 4 == 0) it.name = rng() % 2 ? "Brush Tool" : "Save";
    if (rng() % 6 == 0) it.minor_text_a = pick() + pick();
    for (unsigned a = rng() % 6; a > 0; --a) it.aliases.push_back(pick() + "-" + pick());
    items.push_back(std::move(it));
  }
  const SearchIndex index = build_search_index(items);
  std::vector<std::string> queries = words;
  for (const char* q :
       {"n", "s a", "amr", "ل", "ar sans", "xyz", "فثسف", "tool brush", "paintbrush", "aaaa"})
    queries.push_back(q);
  for (const auto& q : queries)
    for (const std::uint64_t limit : {3u, 1000u})
      EXPECT_EQ(search(index, q, limit), plain_search(items, q, limit)) << q;
}

TEST(Search, ALargeIndexPreparesEveryItemAsAloneAndFindsTheSame) {
  // Enough distinct texts that the index normalises them on several threads.
  std::mt19937 rng(11);
  const std::vector<std::string> parts = {"Noto", "Sans",    "نسخ",        "Kufi", "Amiri",
                                          "BOLD", "lang:ar", "Brush Tool", "Mono", "مغربي"};
  std::vector<SearchItem> items;
  for (int i = 0; i < 6000; ++i) {
    SearchItem it = item(std::to_string(i), parts[rng() % parts.size()] + " " + std::to_string(i));
    if (i % 7 == 0) it.name = "Brush Tool";
    if (i % 3 == 0) it.alt_name = parts[rng() % parts.size()];
    for (int a = 0; a < 4; ++a)
      it.aliases.push_back(parts[rng() % parts.size()] + "-" + std::to_string(rng() % 3000));
    items.push_back(std::move(it));
  }
  const SearchIndex index = build_search_index(items);
  ASSERT_EQ(index.prepared.size(), items.size());
  // Checks every 13th item against prepare_item to sample the whole range.
  for (std::size_t i = 0; i < items.size(); i += 13)
    ASSERT_EQ(index.prepared[i], prepare_item(items[i])) << i;
  for (const char* q : {"noto 12", "brush", "نسخ", "kufi-1", "amiri 5999"})
    EXPECT_EQ(search(index, q, 50), plain_search(items, q, 50)) << q;
}

}  // namespace
}  // namespace tolvane
