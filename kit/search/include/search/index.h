#pragma once

// The index side of the search library: the items a caller hands in, the index built once
// from them, and the search that turns a query into ranked hits grouped by category (or, for
// an empty query, the recently used items).

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "search/text.h"

namespace tolvane {

struct SearchItem {
  std::string id;  // the caller's identifier; recent ids refer to it
  std::string name;
  std::string alt_name;
  std::string minor_text_a;
  std::string minor_text_b;
  std::vector<std::string> aliases;
  std::string unscored_text_a;  // carried, never scored
  std::string unscored_text_b;
  bool enabled = true;  // false costs 600
  std::uint8_t category = 0;

  bool operator==(const SearchItem&) const = default;
};

struct SearchHit {
  std::uint64_t index = 0;  // item index
  std::int32_t score = 0;

  bool operator==(const SearchHit&) const = default;
};

struct SearchGroup {
  std::vector<SearchHit> hits;  // never empty
  std::uint8_t category = 0;

  bool operator==(const SearchGroup&) const = default;
};

// The prepared form of every item of an index. Each distinct normalised text is kept once,
// with the items that hold it, so that a query scores each distinct text once rather than
// every text of every item. operator[] gives an item's PreparedItem as prepare_item would.
class PreparedItems {
 public:
  std::size_t size() const { return fixed_.size(); }
  bool empty() const { return fixed_.empty(); }
  PreparedItem operator[](std::size_t item) const;

 private:
  friend struct SearchEngine;

  enum Fixed : std::size_t { kName, kAltName, kMinorA, kMinorB };

  std::string_view text(std::uint32_t id) const {
    return std::string_view(text_bytes_)
        .substr(text_begin_[id], text_begin_[id + 1] - text_begin_[id]);
  }

  // Distinct normalised texts; text 0 is the empty text.
  std::string text_bytes_;
  std::vector<std::uint64_t> text_begin_;  // one more than the texts
  std::vector<std::uint32_t> text_chars_;
  // Per item: the four fixed texts, then its aliases and vocabulary terms as text ids.
  std::vector<std::array<std::uint32_t, 4>> fixed_;
  std::vector<std::uint32_t> alias_begin_;
  std::vector<std::uint32_t> alias_ids_;
  std::vector<std::uint32_t> vocabulary_begin_;
  std::vector<std::uint32_t> vocabulary_ids_;
  // Per text: the items that hold it, as item * 4 + role (name, alias, vocabulary, minor).
  std::vector<std::uint32_t> posting_begin_;
  std::vector<std::uint32_t> postings_;
};

struct SearchIndex {
  std::vector<SearchItem> items;                             // as handed in
  PreparedItems prepared;                                    // one per item
  std::unordered_map<std::string, std::size_t> id_to_index;  // first item of each id
};

// The normalised texts of one item and the vocabulary terms its name or alt_name calls in.
PreparedItem prepare_item(const SearchItem& item);

SearchIndex build_search_index(std::vector<SearchItem> items);

// The ranked result of one query (raw text as typed). A zero limit, or a query longer than
// 512 characters once normalised, gives nothing; an empty query lists the recent ids.
std::vector<SearchGroup> search(const SearchIndex& index, std::string_view query,
                                std::uint64_t limit, std::span<const std::string> recent_ids = {});

}  // namespace tolvane
