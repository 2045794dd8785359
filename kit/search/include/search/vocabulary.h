#pragma once

// The small built-in vocabulary of alternative terms: an item whose normalised name is one of
// a row's canonical labels is also found by the row's English and Arabic aliases.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tolvane {

struct VocabularyRow {
  std::vector<std::string> labels;  // normalised canonical labels
  std::vector<std::string> terms;   // normalised labels, English aliases, Arabic aliases

  bool operator==(const VocabularyRow&) const = default;
};

// One line of the tab-separated form (labels, English aliases, Arabic aliases, each a list
// separated by "|"), without its line feed. Nothing for a blank line, a comment (first byte
// "#") or a line with other than three columns. Pieces that normalise to nothing are dropped.
std::optional<VocabularyRow> parse_vocabulary_row(std::string_view line);

// The whole text carried by the library.
std::string_view builtin_vocabulary_text() noexcept;

// Its rows, parsed on first use by whichever thread comes first and kept for the process.
const std::vector<VocabularyRow>& load_builtin_vocabulary();

}  // namespace tolvane
