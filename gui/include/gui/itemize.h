#pragma once

// The Unicode pieces of text layout, on ICU: the one mapping between UTF-8, UTF-16 and character
// offsets; paragraph embedding levels at a given paragraph level; bidirectional classes; rule
// L1 and rule L2 done in our own code (ubidi_setLine is never used: it refuses lines that cross
// a CR or U+2029, which font names contain); script runs; grapheme and line-break boundaries.
// The text engine and the text field use these, and so does the bidirectional layout of the
// interface texts.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tolvane::gui {

// Offsets of one text in UTF-8 bytes, UTF-16 units (what ICU and HarfBuzz count) and characters.
// Ill-formed UTF-8 decodes as U+FFFD per maximal ill-formed prefix.
class TextIndex {
 public:
  TextIndex() = default;
  explicit TextIndex(std::string_view utf8);

  std::size_t char_count() const { return chars_.size(); }
  std::span<const char32_t> chars() const { return chars_; }
  const std::u16string& utf16() const { return utf16_; }
  std::size_t byte_size() const { return byte_of_char_.back(); }

  // Offsets of the start of character c; c == char_count() gives the end.
  std::size_t byte_of_char(std::size_t c) const { return byte_of_char_[c]; }
  std::size_t utf16_of_char(std::size_t c) const { return utf16_of_char_[c]; }
  // The character that holds byte b (or UTF-16 unit u); the end maps to char_count().
  std::size_t char_of_byte(std::size_t b) const;
  std::size_t char_of_utf16(std::size_t u) const;

 private:
  std::vector<char32_t> chars_;
  std::u16string utf16_;
  std::vector<std::uint32_t> byte_of_char_{0};
  std::vector<std::uint32_t> utf16_of_char_{0};
};

// Bidi_Class values, numbered as ICU's UCharDirection.
enum class BidiClass : std::uint8_t {
  L = 0,
  R = 1,
  EN = 2,
  ES = 3,
  ET = 4,
  AN = 5,
  CS = 6,
  B = 7,
  S = 8,
  WS = 9,
  ON = 10,
  LRE = 11,
  LRO = 12,
  AL = 13,
  RLE = 14,
  RLO = 15,
  PDF = 16,
  NSM = 17,
  BN = 18,
  FSI = 19,
  LRI = 20,
  RLI = 21,
  PDI = 22,
};
BidiClass bidi_class(char32_t c);
// BN and the embedding, override and isolate controls.
bool is_bidi_control(BidiClass c);
// The White_Space property.
bool is_white_space(char32_t c);

// Resolved embedding levels of a paragraph laid out at `paragraph_level` (0 or 1; never
// guessed), one level per byte of `text`. A CR or U+2029 inside the text splits it into ICU
// paragraphs that all take the same given level. When ICU fails (it only fails on allocation or
// texts over 2^31 units) every byte gets the paragraph level and `ok` is false.
struct ParagraphLevels {
  std::vector<std::uint8_t> byte_levels;
  std::uint8_t paragraph_level = 0;
  bool ok = true;
};
ParagraphLevels paragraph_levels(std::string_view text, std::uint8_t paragraph_level);
// The same per character of an index (used by the engine, which already has one).
std::vector<std::uint8_t> char_levels(const TextIndex& index, std::size_t char_begin,
                                      std::size_t char_end, std::uint8_t paragraph_level,
                                      bool* ok = nullptr);

// Rule L1 over the bytes [begin, end) of `text` taken as one line: segment and paragraph
// separators, and white space or isolate controls (with BN and embedding controls) before them
// or at the end of the line, go to the paragraph level. `byte_levels` are the levels of the
// whole text; the result has one level per byte of the range.
std::vector<std::uint8_t> line_levels(std::string_view text, std::size_t begin, std::size_t end,
                                      std::span<const std::uint8_t> byte_levels,
                                      std::uint8_t paragraph_level);
// The same per character, for characters [begin, end) of an index.
void apply_rule_l1(const TextIndex& index, std::size_t begin, std::size_t end,
                   std::span<std::uint8_t> char_levels_of_range, std::uint8_t paragraph_level);

// Rule L2: given the levels of items in logical order, their indices in display order from left
// to right (from the highest level down to the lowest odd level, every maximal stretch at that
// level or above is reversed).
std::vector<std::size_t> visual_order(std::span<const std::uint8_t> levels);

// One line made ready for display, the one reordering every layout uses. The line is the
// characters [begin, end) of `index`; `levels` are their resolved paragraph levels, one per
// character of the line; `unit_starts` are the first characters of the caller's units (runs it
// lays out apart), in logical order, the first at or before `begin`. Rule L1 moves the line's
// trailing white space and separators to `paragraph_level` (0 or 1), the line is cut where a
// unit ends or the level changes, and the runs come back in display order from left to right
// (rule L2). Characters are never reordered within a run.
struct LineRun {
  std::size_t unit = 0;   // index into unit_starts
  std::size_t begin = 0;  // characters [begin, end) of the index, logical order
  std::size_t end = 0;
  std::uint8_t level = 0;  // after rule L1
};
std::vector<LineRun> order_line(const TextIndex& index, std::size_t begin, std::size_t end,
                                std::span<const std::uint8_t> levels, std::uint8_t paragraph_level,
                                std::span<const std::size_t> unit_starts);

// Maximal runs of one script, in bytes; Common and Inherited characters join the run before
// them (or the one after, at the start). `script` is ICU's UScriptCode.
struct ScriptRun {
  std::size_t begin = 0;
  std::size_t end = 0;
  std::int32_t script = 0;
};
std::vector<ScriptRun> script_runs(std::string_view text);
// The same per character: one resolved script code per character of the index.
std::vector<std::int32_t> char_scripts(const TextIndex& index);

// Grapheme cluster boundaries as byte offsets, 0 and the size included.
std::vector<std::size_t> grapheme_boundaries(std::string_view text);
// Per character: true where a grapheme starts.
std::vector<bool> grapheme_starts(const TextIndex& index);
// The grapheme boundary after / before byte offset b (b itself excluded; clamped to the ends).
std::size_t next_grapheme_boundary(std::string_view text, std::size_t b);
std::size_t previous_grapheme_boundary(std::string_view text, std::size_t b);
// Line-break opportunities as character offsets of the index (where a line may start), within
// [begin, end), end excluded.
std::vector<std::size_t> line_break_chars(const TextIndex& index, std::size_t begin,
                                          std::size_t end);
// Word boundaries around byte offset b: the [begin, end) of the word (or run of spaces) at b.
std::pair<std::size_t, std::size_t> word_at(std::string_view text, std::size_t b);

}  // namespace tolvane::gui
