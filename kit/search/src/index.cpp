/*
 * Builds the search index and answers queries from it. Building interns each distinct normalised
 * text once, normalising each distinct raw text on all cores, stores per item the ids of its
 * texts, and inverts them into postings listing, for each text, the items holding it and in which
 * role. A query scores each posted text once with a TextScorer and hands the score, adjusted by
 * role, to every item holding it; when no item reaches 5000, the two keyboard retypings are scored
 * at a penalty. Recent ids add a bonus, disabled items lose points, and hits are grouped by
 * category and ranked.
 */
#include "search/index.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <unordered_set>
#include <utility>

#include "base/parallel.h"
#include "search/vocabulary.h"

namespace tolvane {
namespace {

constexpr std::size_t kMaxQueryChars = 512;
// If any item scores at least this from the query as typed, the retyped queries are not tried.
constexpr std::int32_t kRetypeThreshold = 5000;
// Taken from every score won through a retyped query, so it ranks below the same match typed
// directly.
constexpr std::int32_t kRetypePenalty = 200;
constexpr std::int32_t kAliasPenalty = 400;
constexpr std::int32_t kVocabularyPenalty = 700;
constexpr std::int32_t kDisabledPenalty = 600;
// Only the first 120 recent ids earn a bonus, and the empty-query list scores its hits from 120
// down to 0, where later hits stay.
constexpr std::size_t kRecentCap = 120;
constexpr std::uint8_t kRecentCategory = 6;

// The four roles fit in two bits, so a posting packs an item and its role as item * 4 + role; the
// order matches by_role in the search.
enum Role : std::uint32_t { kRoleName, kRoleAlias, kRoleVocabulary, kRoleMinor };

// A fast hash for short texts: eight bytes at a time, multiplied and folded.
std::uint64_t hash_text(std::string_view text) {
  // The length seeds the hash, so texts that differ only by trailing zero bytes, which the
  // zero-padded tail alone would not tell apart, still hash differently.
  constexpr std::uint64_t kMul = 0x9E3779B97F4A7C15ull;
  std::uint64_t h = text.size() * kMul;
  std::size_t i = 0;
  for (; i + 8 <= text.size(); i += 8) {
    std::uint64_t word;
    std::memcpy(&word, text.data() + i, 8);
    h = (h ^ word) * kMul;
    h ^= h >> 29;
  }
  if (i < text.size()) {
    std::uint64_t word = 0;
    std::memcpy(&word, text.data() + i, text.size() - i);
    h = (h ^ word) * kMul;
    h ^= h >> 29;
  }
  h *= kMul;
  // Folding the high half into the low half makes the slot, taken from the low bits, depend on
  // every round; the high half, used as the tag, is left as it was.
  return h ^ (h >> 32);
}

// Distinct texts, each with a dense id in order of first appearance. Open addressing over
// one byte buffer: a library of 20,000 faces interns millions of short texts.
class Interner {
 public:
  // The slot count starts at a power of two and only doubles, so hash & (size - 1) picks a slot.
  Interner() { slots_.assign(1024, 0); }

  // The id of the text, and whether it was new.
  std::pair<std::uint32_t, bool> add(std::string_view text) {
    // Grows before the table could pass half full: with 1024 slots, adding to 511 texts doubles it
    // first, so probing always finds a free slot.
    if ((begin_.size() + 1) * 2 > slots_.size()) grow();
    const std::uint64_t hash = hash_text(text);
    // The high 32 bits are kept in the slot, so most probes are rejected without comparing text.
    const std::uint64_t tag = hash >> 32;
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
      const std::uint64_t slot = slots_[i];
      if (slot == 0) {
        const auto id = static_cast<std::uint32_t>(begin_.size() - 1);
        bytes_.append(text);
        begin_.push_back(bytes_.size());
        // Storing id + 1 keeps an occupied slot non-zero even when its tag is zero, so 0 can mark
        // a free slot.
        slots_[i] = (tag << 32) | (std::uint64_t{id} + 1);
        return {id, true};
      }
      if ((slot >> 32) == tag) {
        const auto id = static_cast<std::uint32_t>(slot & 0xFFFFFFFF) - 1;
        if (this->text(id) == text) return {id, false};
      }
    }
  }

  std::string_view text(std::uint32_t id) const {
    return std::string_view(bytes_).substr(begin_[id], begin_[id + 1] - begin_[id]);
  }
  std::size_t size() const { return begin_.size() - 1; }

  std::string bytes_;
  std::vector<std::uint64_t> begin_{0};

 private:
  void grow() {
    std::vector<std::uint64_t> old = std::move(slots_);
    slots_.assign(old.size() * 2, 0);
    const std::size_t mask = slots_.size() - 1;
    for (const std::uint64_t slot : old) {
      if (slot == 0) continue;
      // Slots keep only half the hash, so each text is hashed again to find its place in the
      // doubled table.
      const std::uint64_t hash = hash_text(text((slot & 0xFFFFFFFF) - 1));
      std::size_t i = hash & mask;
      while (slots_[i] != 0) i = (i + 1) & mask;
      slots_[i] = slot;
    }
  }

  std::vector<std::uint64_t> slots_;  // (hash >> 32) << 32 | (id + 1); 0 is free
};

// The vocabulary rows by canonical label, built with the vocabulary.
struct VocabularyLabels {
  // The views point into the rows load_builtin_vocabulary keeps for the process, so they stay
  // valid.
  std::unordered_map<std::string_view, std::vector<std::size_t>> rows_of_label;
};

const VocabularyLabels& vocabulary_labels() {
  // Built once on first use and never deleted, so the map stays valid for the whole process;
  // function-local static initialisation runs the lambda on one thread only.
  static const VocabularyLabels& labels = *[] {
    auto* out = new VocabularyLabels;
    const auto& rows = load_builtin_vocabulary();
    for (std::size_t r = 0; r < rows.size(); ++r)
      for (const auto& label : rows[r].labels) {
        auto& list = out->rows_of_label[label];
        // Rows are visited in increasing order, so checking the last entry is enough to list a row
        // once even if it repeats a label.
        if (list.empty() || list.back() != r) list.push_back(r);
      }
    return out;
  }();
  return labels;
}

// The terms of every row, in row order, whose labels hold `name` or `alt_name`; sorted by
// bytes, without repeats. Nothing when both are empty.
std::vector<std::string_view> vocabulary_terms(std::string_view name, std::string_view alt_name) {
  std::vector<std::string_view> terms;
  if (name.empty() && alt_name.empty()) return terms;
  const auto& labels = vocabulary_labels().rows_of_label;
  std::vector<std::size_t> rows;
  for (const std::string_view text : {name, alt_name})
    if (auto found = labels.find(text); found != labels.end())
      rows.insert(rows.end(), found->second.begin(), found->second.end());
  if (rows.empty()) return terms;
  // Both names may hit the same row, so rows are sorted and made unique before their terms are
  // gathered.
  std::sort(rows.begin(), rows.end());
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
  const auto& vocabulary = load_builtin_vocabulary();
  for (const std::size_t r : rows)
    for (const auto& term : vocabulary[r].terms) terms.push_back(term);
  // Rows can share terms; sorting by bytes and dropping repeats gives the order PreparedItem
  // promises. Example: rows with terms b, a and a, c give a, b, c.
  std::sort(terms.begin(), terms.end());
  terms.erase(std::unique(terms.begin(), terms.end()), terms.end());
  return terms;
}

}  // namespace

PreparedItem prepare_item(const SearchItem& item) {
  PreparedItem p;
  p.name = normalize_search_text(item.name);
  p.alt_name = normalize_search_text(item.alt_name);
  p.minor_text_a = normalize_search_text(item.minor_text_a);
  p.minor_text_b = normalize_search_text(item.minor_text_b);
  p.aliases.reserve(item.aliases.size());
  for (const auto& alias : item.aliases) p.aliases.push_back(normalize_search_text(alias));
  // Looked up with the normalised names, since the vocabulary labels are normalised.
  for (const std::string_view term : vocabulary_terms(p.name, p.alt_name))
    p.vocabulary_aliases.emplace_back(term);
  return p;
}

// An item's aliases and vocabulary terms run from its begin entry to the next item's, so each
// begin array holds one entry more than there are items.
PreparedItem PreparedItems::operator[](std::size_t item) const {
  PreparedItem p;
  const auto& fixed = fixed_[item];
  p.name = text(fixed[kName]);
  p.alt_name = text(fixed[kAltName]);
  p.minor_text_a = text(fixed[kMinorA]);
  p.minor_text_b = text(fixed[kMinorB]);
  for (std::uint32_t i = alias_begin_[item]; i < alias_begin_[item + 1]; ++i)
    p.aliases.emplace_back(text(alias_ids_[i]));
  for (std::uint32_t i = vocabulary_begin_[item]; i < vocabulary_begin_[item + 1]; ++i)
    p.vocabulary_aliases.emplace_back(text(vocabulary_ids_[i]));
  return p;
}

// Builds and reads the prepared form; the one friend of PreparedItems.
struct SearchEngine {
  static PreparedItems prepare(const std::vector<SearchItem>& items);
  static std::vector<SearchGroup> search(const SearchIndex& index, std::string_view query,
                                         std::uint64_t limit,
                                         std::span<const std::string> recent_ids);
};

PreparedItems SearchEngine::prepare(const std::vector<SearchItem>& items) {
  PreparedItems out;
  Interner texts;
  // Any raw text that normalises to nothing also maps to this id 0, which is left out of the
  // postings.
  texts.add("");  // id 0
  // Raw texts repeat across items far more than normalised ones differ: each distinct raw
  // text is normalised once. First every raw text gets its id (raw id 0 stands for the empty
  // text), then the new ones are normalised on all cores, then the normalised texts are taken
  // in the order of their raw texts' first appearance, as one pass over the items would.
  Interner raw;
  raw.add("");
  std::vector<std::uint32_t> raw_ids;
  const auto raw_id = [&](std::string_view text) -> std::uint32_t {
    return text.empty() ? 0 : raw.add(text).first;
  };
  // Four raw ids per item, then one per alias; the loop below reads raw_ids back in this same
  // layout through `at`.
  for (const SearchItem& item : items) {
    raw_ids.insert(raw_ids.end(), {raw_id(item.name), raw_id(item.alt_name),
                                   raw_id(item.minor_text_a), raw_id(item.minor_text_b)});
    for (const auto& alias : item.aliases) raw_ids.push_back(raw_id(alias));
  }
  std::vector<std::string> normalized(raw.size());
  // Each call writes only the slots from first to last of normalized, so no two calls share an
  // element; slot 0 stays empty for the empty text.
  parallel_ranges(raw.size(), 2048, [&](std::size_t first, std::size_t last) {
    for (std::size_t r = std::max<std::size_t>(first, 1); r < last; ++r)
      normalized[r] = normalize_search_text(raw.text(static_cast<std::uint32_t>(r)));
  });
  std::vector<std::uint32_t> raw_to_text(raw.size(), 0);
  // Raw ids were handed out in order of first appearance and raw_ids is reread in that order, so
  // an id is new exactly when it equals first_unseen. Example: names A, B, A give raw ids 1, 2, 1;
  // the third sees 1 below first_unseen 3 and reuses raw_to_text[1].
  std::uint32_t first_unseen = 1;  // raw ids appear in increasing order of first use
  const auto intern = [&](std::uint32_t id) -> std::uint32_t {
    if (id == first_unseen) {
      raw_to_text[id] = texts.add(normalized[id]).first;
      ++first_unseen;
    }
    return raw_to_text[id];
  };

  out.fixed_.reserve(items.size());
  out.alias_begin_.reserve(items.size() + 1);
  out.vocabulary_begin_.reserve(items.size() + 1);
  out.alias_begin_.push_back(0);
  out.vocabulary_begin_.push_back(0);
  std::size_t at = 0;
  for (const SearchItem& item : items) {
    const std::array<std::uint32_t, 4> fixed = {intern(raw_ids[at]), intern(raw_ids[at + 1]),
                                                intern(raw_ids[at + 2]), intern(raw_ids[at + 3])};
    at += 4;
    out.fixed_.push_back(fixed);
    for (std::size_t a = 0; a < item.aliases.size(); ++a)
      out.alias_ids_.push_back(intern(raw_ids[at++]));
    out.alias_begin_.push_back(static_cast<std::uint32_t>(out.alias_ids_.size()));
    // The name views point into texts, which texts.add may grow, but vocabulary_terms has returned
    // before the first add and its terms point into the vocabulary, not into texts.
    for (const std::string_view term : vocabulary_terms(texts.text(fixed[PreparedItems::kName]),
                                                        texts.text(fixed[PreparedItems::kAltName])))
      out.vocabulary_ids_.push_back(texts.add(term).first);
    out.vocabulary_begin_.push_back(static_cast<std::uint32_t>(out.vocabulary_ids_.size()));
  }

  // The postings: for each text, the items that hold it and in which role.
  const std::size_t text_count = texts.size();
  // A counting sort: counts go one slot ahead, and the running sum turns count[t] into the first
  // posting of text t. Example: text 1 held by two items and text 2 by one give posting_begin_ 0,
  // 0, 2, 3.
  std::vector<std::uint32_t> count(text_count + 1, 0);
  // Called twice, once to count and once to fill, so both calls must visit the same postings in
  // the same order.
  const auto for_each_posting = [&](auto&& fn) {
    for (std::uint32_t item = 0; item < out.fixed_.size(); ++item) {
      const auto& fixed = out.fixed_[item];
      fn(fixed[PreparedItems::kName], item, kRoleName);
      // An alt name equal to the name, or a second minor text equal to the first, is posted once.
      if (fixed[PreparedItems::kAltName] != fixed[PreparedItems::kName])
        fn(fixed[PreparedItems::kAltName], item, kRoleName);
      fn(fixed[PreparedItems::kMinorA], item, kRoleMinor);
      if (fixed[PreparedItems::kMinorB] != fixed[PreparedItems::kMinorA])
        fn(fixed[PreparedItems::kMinorB], item, kRoleMinor);
      for (std::uint32_t i = out.alias_begin_[item]; i < out.alias_begin_[item + 1]; ++i)
        fn(out.alias_ids_[i], item, kRoleAlias);
      for (std::uint32_t i = out.vocabulary_begin_[item]; i < out.vocabulary_begin_[item + 1]; ++i)
        fn(out.vocabulary_ids_[i], item, kRoleVocabulary);
    }
  };
  for_each_posting([&](std::uint32_t text, std::uint32_t, Role) {
    if (text != 0) ++count[text + 1];
  });
  for (std::size_t t = 0; t < text_count; ++t) count[t + 1] += count[t];
  // Copied before the filling pass uses count as per-text write cursors, so each text's postings
  // list items in increasing order.
  out.posting_begin_ = count;
  out.postings_.resize(count[text_count]);
  for_each_posting([&](std::uint32_t text, std::uint32_t item, Role role) {
    if (text != 0) out.postings_[count[text]++] = item * 4 + role;
  });

  // Stored so each query hands character counts to TextScorer instead of counting again.
  out.text_chars_.reserve(text_count);
  for (std::uint32_t t = 0; t < text_count; ++t)
    out.text_chars_.push_back(static_cast<std::uint32_t>(utf8_char_count(texts.text(t))));
  out.text_bytes_ = std::move(texts.bytes_);
  out.text_begin_ = std::move(texts.begin_);
  return out;
}

SearchIndex build_search_index(std::vector<SearchItem> items) {
  SearchIndex index;
  index.prepared = SearchEngine::prepare(items);
  index.id_to_index.reserve(items.size());
  // A repeated id keeps its first item, so the empty-query list can show only that one, while the
  // recency bonus, looked up by id, reaches every item with it.
  for (std::size_t i = 0; i < items.size(); ++i) index.id_to_index.try_emplace(items[i].id, i);
  index.items = std::move(items);
  return index;
}

std::vector<SearchGroup> SearchEngine::search(const SearchIndex& index, std::string_view query,
                                              std::uint64_t limit,
                                              std::span<const std::string> recent_ids) {
  std::vector<SearchGroup> groups;
  if (limit == 0) return groups;
  const std::string q = normalize_search_text(query);

  // A query that normalises to nothing lists the recent items. Example: recent ids b, a, b, zz
  // with a and b as items 0 and 1 give item 1 at 120 and item 0 at 119; the repeat and the unknown
  // id take no place and no score step.
  if (q.empty()) {
    SearchGroup recent{{}, kRecentCategory};
    std::vector<bool> listed(index.items.size(), false);
    for (const std::string& id : recent_ids) {
      if (recent.hits.size() >= limit) break;
      const auto found = index.id_to_index.find(id);
      if (found == index.id_to_index.end() || listed[found->second]) continue;
      listed[found->second] = true;
      const auto k = static_cast<std::int32_t>(std::min(recent.hits.size(), kRecentCap));
      recent.hits.push_back({found->second, static_cast<std::int32_t>(kRecentCap) - k});
    }
    if (!recent.hits.empty()) groups.push_back(std::move(recent));
    return groups;
  }
  if (utf8_char_count(q) > kMaxQueryChars) return groups;

  const PreparedItems& prepared = index.prepared;
  constexpr std::int32_t kNoMatch = std::numeric_limits<std::int32_t>::min();
  // kNoMatch marks unscored items; matched lists each scored item once, and only those are read
  // afterwards.
  std::vector<std::int32_t> best(prepared.size(), kNoMatch);
  std::vector<std::uint32_t> matched;

  // Scores each distinct text once and hands the score to every item that holds it.
  const auto score_pass = [&](std::string_view pass_query, std::int32_t penalty) {
    const TextScorer scorer(pass_query);
    const std::size_t text_count = prepared.text_chars_.size();
    for (std::uint32_t t = 1; t < text_count; ++t) {
      const std::uint32_t first = prepared.posting_begin_[t];
      const std::uint32_t last = prepared.posting_begin_[t + 1];
      if (first == last) continue;
      const auto score = scorer.score(prepared.text(t), prepared.text_chars_[t]);
      if (!score) continue;
      // Indexed by Role. Example: a text scoring 8000 gives 8000 as a name, 7600 as an alias, 7300
      // as a vocabulary term and 2666 as a minor text, before the pass penalty.
      const std::int32_t by_role[4] = {*score, *score - kAliasPenalty, *score - kVocabularyPenalty,
                                       *score / 3};
      for (std::uint32_t p = first; p < last; ++p) {
        const std::uint32_t posting = prepared.postings_[p];
        const std::uint32_t item = posting / 4;
        const std::int32_t candidate = by_role[posting % 4] - penalty;
        // An item keeps its best score over all its texts and over every pass.
        if (best[item] == kNoMatch) {
          matched.push_back(item);
          best[item] = candidate;
        } else if (candidate > best[item]) {
          best[item] = candidate;
        }
      }
    }
  };

  score_pass(q, 0);
  // Judged on pass scores alone, before the recency bonus and the disabled penalty.
  const bool strong = std::any_of(matched.begin(), matched.end(), [&](std::uint32_t item) {
    return best[item] >= kRetypeThreshold;
  });
  if (!strong) {
    std::optional<std::string> kept;
    // Both retypings start from the raw query. One is skipped when it normalises to nothing, to
    // the query itself or to the other alternative, so no query text is scored twice.
    for (const std::string& raw : {retype_latin_to_arabic(query), retype_arabic_to_latin(query)}) {
      std::string alternative = normalize_search_text(raw);
      if (alternative.empty() || alternative == q || (kept && alternative == *kept)) continue;
      score_pass(alternative, kRetypePenalty);
      kept = std::move(alternative);
    }
  }

  std::unordered_map<std::string_view, std::int32_t> bonus;
  // The first recent id adds 120, the 120th adds 1, later ones nothing; try_emplace keeps a
  // repeated id's first, larger bonus.
  for (std::size_t p = 0; p < recent_ids.size() && p < kRecentCap; ++p)
    bonus.try_emplace(recent_ids[p], static_cast<std::int32_t>(kRecentCap - p));

  std::sort(matched.begin(), matched.end());
  std::map<std::uint8_t, std::vector<SearchHit>> by_category;
  for (const std::uint32_t item : matched) {
    if (item >= index.items.size()) continue;  // items taken away after the build
    const SearchItem& it = index.items[item];
    std::int32_t score = best[item];
    if (!bonus.empty())
      if (const auto found = bonus.find(it.id); found != bonus.end()) score += found->second;
    if (!it.enabled) score -= kDisabledPenalty;
    by_category[it.category].push_back({item, score});
  }
  // std::map visits categories in increasing order, and the limit cuts each group, not the total.
  for (auto& [category, hits] : by_category) {
    std::sort(hits.begin(), hits.end(), [](const SearchHit& a, const SearchHit& b) {
      return a.score != b.score ? a.score > b.score : a.index < b.index;
    });
    if (hits.size() > limit) hits.resize(limit);
    groups.push_back({std::move(hits), category});
  }
  // A category enters by_category only with a hit, so front() is each group's top score; groups
  // rank by it, then by category. Example: tops of 7000 in category 0 and 9000 in category 3 put
  // category 3 first.
  std::sort(groups.begin(), groups.end(), [](const SearchGroup& a, const SearchGroup& b) {
    const std::int32_t sa = a.hits.front().score, sb = b.hits.front().score;
    return sa != sb ? sa > sb : a.category < b.category;
  });
  return groups;
}

// Forwards to SearchEngine, the friend that reads the internals of PreparedItems.
std::vector<SearchGroup> search(const SearchIndex& index, std::string_view query,
                                std::uint64_t limit, std::span<const std::string> recent_ids) {
  return SearchEngine::search(index, query, limit, recent_ids);
}

}  // namespace tolvane
