#pragma once

// The text layer of the search library: the one normalisation of every searched text and
// query, the tiered score of a query inside one text, the two keyboard retypings between the
// Arabic and the Latin (QWERTY) layouts, and the score of a query against one prepared item.
// Everything here is a pure function, safe from any thread.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tolvane {

// Arabic marks, tatweel, zero-width and bidirectional controls: removed without a gap.
bool is_search_ignorable(char32_t c) noexcept;

// Lower-cased runs of letters and digits separated by single spaces, Arabic letter variants
// folded and marks removed. Ill-formed UTF-8 reads as U+FFFD, a separator.
std::string normalize_search_text(std::string_view text);

// The score of a normalised query inside one normalised text: 10000 equal, 8000 prefix, 6000
// every query word begins a text word, 4000 contained, 2000 letters in order, each tier less
// the text's extra length (capped at 200); nothing when no tier holds.
std::optional<std::int32_t> score_text(std::string_view query, std::string_view text);

// One key of the keyboard table: an ASCII key of the Latin layout and what the same key types
// on the Arabic layout.
struct KeyboardKey {
  char key;
  std::string_view arabic;
};

inline constexpr std::size_t kKeyboardKeyCount = 34;
const std::array<KeyboardKey, kKeyboardKeyCount>& keyboard_keys() noexcept;

// What the same key presses would have typed on the other layout (for a query typed with the
// wrong layout active). The results are not normalised.
std::string retype_latin_to_arabic(std::string_view text);
std::string retype_arabic_to_latin(std::string_view text);

// The normalised texts of one searchable item.
struct PreparedItem {
  std::string name;
  std::string alt_name;      // scored like `name`
  std::string minor_text_a;  // scored at one third
  std::string minor_text_b;
  std::vector<std::string> aliases;             // item order; empty ones stay
  std::vector<std::string> vocabulary_aliases;  // sorted, unique

  bool operator==(const PreparedItem&) const = default;
};

// The best score of a normalised query over the item's texts: names in full, aliases 400
// lower, vocabulary terms 700 lower, minor texts at a third.
std::optional<std::int32_t> score_item(const PreparedItem& prepared, std::string_view query);

// The score of one query against many texts: the query is taken apart once. Gives exactly
// score_text(query, text); `text_chars` must be the text's length in characters.
class TextScorer {
 public:
  explicit TextScorer(std::string_view query);
  TextScorer(const TextScorer&) = delete;
  TextScorer& operator=(const TextScorer&) = delete;

  std::optional<std::int32_t> score(std::string_view text, std::size_t text_chars) const;
  std::optional<std::int32_t> score(std::string_view text) const;

  std::size_t query_chars() const { return query_chars_; }

 private:
  bool words_prefix_text_words(std::string_view text) const;
  std::optional<std::int32_t> in_order(std::string_view text, std::int32_t d) const;

  std::string query_;
  std::size_t query_chars_ = 0;
  std::vector<std::string_view> words_;  // views into query_, hence no copies
  std::u32string letters_;               // the query without White_Space, for the in-order tier
  std::string letter_bytes_;             // the same, as UTF-8, for a quick byte-level reject
};

// The number of characters of a UTF-8 text, each ill-formed sequence counting as one.
std::size_t utf8_char_count(std::string_view text) noexcept;

}  // namespace tolvane
