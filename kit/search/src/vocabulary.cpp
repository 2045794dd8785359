/*
 * Parses the vocabulary text compiled into the binary into rows of normalised labels and terms.
 * Each line holds exactly three tab-separated columns of "|"-separated pieces; comment and blank
 * lines yield no row. load_builtin_vocabulary parses the whole text once on first call and hands
 * every caller the same vector.
 */
#include "search/vocabulary.h"

#include "base/unicode_text.h"
#include "base/utf8.h"
#include "search/text.h"

namespace tolvane {
namespace {

constexpr std::string_view kVocabulary =
#include "vocabulary_text.inc"
    ;

// Appends the normalised pieces of one "|"-separated column, dropping empty ones.
void append_pieces(std::string_view column, std::vector<std::string>& out) {
  while (true) {
    // With no bar left, substr(0, npos) takes the rest as the last piece; "a||b" yields "a" and
    // "b".
    const std::size_t bar = column.find('|');
    std::string piece = normalize_search_text(column.substr(0, bar));
    if (!piece.empty()) out.push_back(std::move(piece));
    if (bar == std::string_view::npos) return;
    column.remove_prefix(bar + 1);
  }
}

}  // namespace

std::optional<VocabularyRow> parse_vocabulary_row(std::string_view line) {
  // Only a '#' in the first byte marks a comment; white space before it does not.
  if (!line.empty() && line.front() == '#') return std::nullopt;
  bool blank = true;
  for_each_code_point(line, [&](char32_t c) { blank = blank && is_white_space(c); });
  if (blank) return std::nullopt;
  std::string_view columns[3];
  std::size_t count = 0;
  std::string_view rest = line;
  while (true) {
    const std::size_t tab = rest.find('\t');
    // Checked before storing, so a line with a fourth tab-separated column is rejected rather than
    // truncated.
    if (count == 3) return std::nullopt;
    columns[count++] = rest.substr(0, tab);
    if (tab == std::string_view::npos) break;
    rest.remove_prefix(tab + 1);
  }
  if (count != 3) return std::nullopt;
  VocabularyRow row;
  append_pieces(columns[0], row.labels);
  // The labels are copied into terms first, so every label is also a term; duplicates across
  // columns are kept.
  row.terms = row.labels;
  append_pieces(columns[1], row.terms);
  append_pieces(columns[2], row.terms);
  return row;
}

std::string_view builtin_vocabulary_text() noexcept {
  return kVocabulary;
}

const std::vector<VocabularyRow>& load_builtin_vocabulary() {
  // The vector is allocated and never deleted, so the reference stays valid even during static
  // destruction; the static local is initialised once.
  static const std::vector<VocabularyRow>& rows = *[] {
    auto* parsed = new std::vector<VocabularyRow>;
    std::string_view text = kVocabulary;
    while (!text.empty()) {
      const std::size_t end = text.find('\n');
      std::string_view line = text.substr(0, end);
      text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
      // Strips the carriage return of CRLF line endings before parsing.
      if (line.ends_with('\r')) line.remove_suffix(1);
      if (auto row = parse_vocabulary_row(line)) parsed->push_back(std::move(*row));
    }
    return parsed;
  }();
  return rows;
}

}  // namespace tolvane
