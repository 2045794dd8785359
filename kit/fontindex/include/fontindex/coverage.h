#pragma once

// Which writing scripts and catalogue languages a face can display: the exemplar table, the
// script and language character sets built once per process, the face's coverage bitset and
// the script and language rows graded from it.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "fontindex/cmap.h"
#include "fontindex/face_record.h"
#include "fontindex/limits.h"
#include "fontindex/readers.h"

namespace tolvane {

// One language of the exemplar table: its catalogue code, the ISO 15924 tag of its script and
// its exemplar characters (UTF-8, each once, ascending), from the CLDR 48.2 main exemplars.
struct ExemplarRow {
  std::string_view code;
  std::string_view script;
  std::string_view characters;
};

inline constexpr std::size_t kExemplarRowCount = 31;

// The 31 rows in catalogue order ("ar", "en", ... "nl"); static data, never freed.
std::span<const ExemplarRow> exemplar_table() noexcept;

// The row whose code is exactly `code`.
const ExemplarRow* find_exemplar_row(std::string_view code) noexcept;

// A compact set of code points: one 64-bit word per block of 64 code points that holds a
// member (code point c is bit c % 64 of the word numbered c / 64), ascending by word number.
struct SparseCharSet {
  struct Word {
    std::uint64_t index = 0;
    std::uint64_t bits = 0;
    bool operator==(const Word&) const = default;
  };
  std::vector<Word> words;
  std::uint64_t total = 0;  // members

  static SparseCharSet from(std::span<const char32_t> members);
  bool contains(char32_t c) const noexcept;
  bool operator==(const SparseCharSet&) const = default;
};

// The character sets every face is graded against; built once per process, then shared
// read-only by every parse on every thread.
struct CoverageTables {
  // The 17 script sets: each writing script's sample characters plus the exemplars of the rows
  // written in it, ascending by the bytes of the tag.
  std::vector<std::pair<std::string, SparseCharSet>> script_sets;
  // One set per exemplar row, in table order.
  std::vector<SparseCharSet> language_sets;
  // The letters of each language set that are of the row's own script (Han, Hiragana and
  // Katakana for Jpan, Hangul for Kore): neither combining marks nor characters of the Common
  // or Inherited script; in the same order.
  std::vector<SparseCharSet> language_letters;
  // 1 + the largest word number of any set (863 with our data: up to U+D7A3).
  std::uint64_t word_count = 0;
};

CoverageTables build_coverage_tables();

// The process-wide tables, built on first use under a one-time guard and never destroyed.
const CoverageTables& coverage_tables();

// A face's mapped code points below 64 × word_count: bit c % 64 of word c / 64 is set when the
// face maps c to a glyph other than 0.
using CoverageBitset = std::vector<std::uint64_t>;

// The face's coverage bitset. `cmap` is the whole cmap table (empty when the face has none),
// `map` the face's character map as the builder selected it (select_face_cmap), `num_glyphs`
// maxp numGlyphs. When the highest-ranked subtable of format 4, 12 or 13 is a format 12
// subtable of a Unicode encoding, its groups are read directly, each cut at num_glyphs;
// otherwise the pairs of `map` are walked, a glyph at or above num_glyphs fails with "cmap
// glyph outside maxp", and for a symbol map U+F000 + c counts as c (c below U+0100). Fails only
// with that text, Work or WallClock.
FontResult<CoverageBitset> cmap_coverage_bitset(ByteView cmap, const CharacterMap& map,
                                                std::uint32_t num_glyphs, Budget& budget);

// One row per script set, in the order of script_sets: covered of total, graded.
FontResult<std::vector<ScriptCoverage>> script_coverage(const CoverageBitset& bitset,
                                                        Budget& budget);

// One row per exemplar row, in table order: Full when every exemplar is mapped, Partial when
// some are and at least one of them is a letter of the row's own script, None otherwise. A
// Partial row keeps its 32 lowest missing characters (all of them when fewer are missing).
FontResult<std::vector<LanguageCoverage>> language_coverage(const CoverageBitset& bitset,
                                                            Budget& budget);

inline constexpr std::size_t kMissingKept = 32;

// The members of `set` that the bitset lacks, ascending, Unicode scalar values only, at most
// `limit` of them.
std::vector<char32_t> missing_exemplar_chars(const SparseCharSet& set, const CoverageBitset& bitset,
                                             std::size_t limit = kMissingKept);

// A language row as the JSON face record writes it: complete (Full or None), or partial with
// at most 32 missing characters.
struct Row {
  struct Complete {
    std::string code;
    Grade grade = Grade::None;
    bool operator==(const Complete&) const = default;
  };
  struct Partial {
    std::string code;
    Grade grade = Grade::Partial;
    std::vector<char32_t> characters;
    bool operator==(const Partial&) const = default;
  };
  std::variant<Complete, Partial> value;
  bool operator==(const Row&) const = default;
};

Row to_coverage_row(const LanguageCoverage& coverage);

}  // namespace tolvane
