#include "fontindex/coverage.h"

#include <unicode/uchar.h>
#include <unicode/uscript.h>

#include <algorithm>
#include <bit>
#include <iterator>
#include <map>

#include "base/utf8.h"
#include "fonts/scripts.h"

namespace tolvane {
namespace {

constexpr ExemplarRow kExemplarRows[] = {
#include "exemplars/exemplars.inc"
};
static_assert(std::size(kExemplarRows) == kExemplarRowCount);

std::vector<char32_t> decode(std::string_view utf8) {
  std::vector<char32_t> out;
  for_each_code_point(utf8, [&](char32_t c) { out.push_back(c); });
  return out;
}

Grade grade_of(std::uint64_t covered, std::uint64_t total) {
  if (covered == 0) return Grade::None;
  return covered == total ? Grade::Full : Grade::Partial;
}

bool is_combining_mark(char32_t c) {
  return (U_GET_GC_MASK(static_cast<UChar32>(c)) & U_GC_M_MASK) != 0;
}

// Whether `c` is a letter that writes a row of script `tag`: not a combining mark, and of the
// row's own script (for the tags that name a writing system, of one of its scripts). Characters
// of the Common and Inherited scripts, which fonts of every script map, never are.
bool is_own_script_letter(std::string_view tag, char32_t c) {
  if (is_combining_mark(c)) return false;
  UErrorCode error = U_ZERO_ERROR;
  const UScriptCode script = uscript_getScript(static_cast<UChar32>(c), &error);
  if (U_FAILURE(error)) return false;
  if (tag == "Hans" || tag == "Hant") return script == USCRIPT_HAN;
  if (tag == "Jpan")
    return script == USCRIPT_HAN || script == USCRIPT_HIRAGANA || script == USCRIPT_KATAKANA;
  if (tag == "Kore") return script == USCRIPT_HANGUL;
  const std::string name(tag);
  return script == u_getPropertyValueEnum(UCHAR_SCRIPT, name.c_str());
}

// The members of the set that the face maps.
std::uint64_t count_covered(const SparseCharSet& set, const CoverageBitset& bitset) {
  std::uint64_t covered = 0;
  for (const auto& word : set.words)
    if (word.index < bitset.size()) covered += std::popcount(word.bits & bitset[word.index]);
  return covered;
}

// The same count, charged one work item per word of the set.
FontResult<std::uint64_t> covered_count(const SparseCharSet& set, const CoverageBitset& bitset,
                                        Budget& budget) {
  for (std::size_t i = 0; i < set.words.size(); ++i) TV_TRY(charge_work(budget));
  return count_covered(set, bitset);
}

void set_bit(CoverageBitset& bitset, std::uint64_t c) {
  bitset[c / 64] |= std::uint64_t{1} << (c % 64);
}

// Sets the bits of [begin, end) a word at a time; `end` is within the bitset.
void set_bits(CoverageBitset& bitset, std::uint64_t begin, std::uint64_t end) {
  while (begin < end) {
    const std::uint64_t word = begin / 64;
    const std::uint64_t from = begin % 64;
    const std::uint64_t to = std::min<std::uint64_t>(64, end - word * 64);
    const std::uint64_t high = to == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << to) - 1;
    bitset[word] |= high & (~std::uint64_t{0} << from);
    begin = word * 64 + to;
  }
}

// Work charged in one addition, as the direct path counts a whole group: the count saturates,
// fails once it passes the limit (reporting the new count), and the clock is read when the
// count crossed a multiple of 64.
FontResult<void> charge_work_at_once(Budget& budget, std::uint64_t count) {
  const std::uint64_t before = budget.work_items;
  const std::uint64_t after = saturating_add(before, count);
  budget.work_items = after;
  if (after > budget.limits->max_work_items)
    return fail(
        FontIndexError::limit_exceeded(LimitKind::Work, budget.limits->max_work_items, after));
  if (after / 64 != before / 64) return check_wall_clock(budget);
  return {};
}

// The subtable for the direct path: the highest-priority record of format 4, 12 or 13 (the
// last of equal priority), when it is a format 12 subtable and not the symbol record. A
// candidate whose header cannot be read ends the choice: the general path is taken.
std::optional<CharacterMap> direct_path_subtable(ByteView cmap) {
  const auto records = read_cmap_encoding_records(cmap);
  if (!records) return std::nullopt;
  std::optional<CharacterMap> best;
  int best_priority = 0;
  for (auto it = records->rbegin(); it != records->rend(); ++it) {
    const int priority = face_cmap_rank(it->platform_id, it->encoding_id);
    if (priority <= best_priority) continue;
    auto map = open_cmap_subtable(cmap, *it);
    if (!map) return std::nullopt;
    if (map->format == 4 || map->format == 12 || map->format == 13) {
      best = map;
      best_priority = priority;
    }
  }
  if (best && best->format == 12 && !best->symbol) return best;
  return std::nullopt;
}

FontResult<void> fill_from_format12(const CharacterMap& map, std::uint64_t num_glyphs,
                                    CoverageBitset& bitset, Budget& budget) {
  const ByteView b = map.bytes;
  std::uint64_t groups = read_u32_at(b, 12).value_or(0);
  if (16 + 12 * groups > b.size()) groups = 0;
  const std::uint64_t limit = 64 * std::uint64_t{bitset.size()};
  std::uint64_t mark = 0;
  for (std::uint64_t k = 0; k < groups; ++k) {
    if (k % 64 == 0) TV_TRY(check_wall_clock(budget));
    const std::uint64_t at = 16 + 12 * k;
    const std::uint64_t s = TV_TRY(read_u32_at(b, at));
    const std::uint64_t e = TV_TRY(read_u32_at(b, at + 4));
    const std::uint64_t g = TV_TRY(read_u32_at(b, at + 8));
    // Only the code points whose glyph g + (c - s) is below num_glyphs.
    const std::uint64_t glyph_bound = g < num_glyphs ? s + (num_glyphs - g) : s;
    const std::uint64_t end = std::min(glyph_bound, 1 + std::min<std::uint64_t>(e, 0x10FFFE));
    const std::uint64_t begin = std::max(mark, g == 0 ? s + 1 : s);
    mark = std::max(mark, end);
    if (begin < end) {
      TV_TRY(charge_work_at_once(budget, end - begin));
      set_bits(bitset, begin, std::min(end, limit));
    }
  }
  return {};
}

FontResult<void> fill_from_map(const CharacterMap& map, std::uint64_t num_glyphs,
                               CoverageBitset& bitset, Budget& budget) {
  const std::uint64_t words = bitset.size();
  CmapWalk walk(map);
  while (const auto m = walk.next()) {
    TV_TRY(charge_work(budget));
    if (m->code_point / 64 >= words) continue;
    if (m->glyph_id >= num_glyphs)
      return fail(FontIndexError::malformed("cmap glyph outside maxp"));
    set_bit(bitset, m->code_point);
  }
  if (!map.symbol) return {};
  // Symbol fonts place their characters at U+F000 to U+F0FF; the lookup counts them as the
  // characters U+0000 to U+00FF.
  for (std::uint64_t w = 0; w < words; ++w) {
    bitset[w] = 0;
    for (std::uint64_t c = 64 * w; c < 64 * w + 64; ++c) {
      TV_TRY(charge_work(budget));
      const auto g = cmap_lookup(map, static_cast<char32_t>(c));
      if (!g) continue;
      if (*g >= num_glyphs) return fail(FontIndexError::malformed("cmap glyph outside maxp"));
      set_bit(bitset, c);
    }
  }
  return {};
}

}  // namespace

std::span<const ExemplarRow> exemplar_table() noexcept {
  return kExemplarRows;
}

const ExemplarRow* find_exemplar_row(std::string_view code) noexcept {
  for (const auto& row : kExemplarRows)
    if (row.code == code) return &row;
  return nullptr;
}

SparseCharSet SparseCharSet::from(std::span<const char32_t> members) {
  std::vector<char32_t> sorted(members.begin(), members.end());
  std::sort(sorted.begin(), sorted.end());
  sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
  SparseCharSet set;
  for (char32_t c : sorted) {
    const std::uint64_t index = c / 64;
    if (set.words.empty() || set.words.back().index != index) set.words.push_back({index, 0});
    set.words.back().bits |= std::uint64_t{1} << (c % 64);
  }
  set.total = sorted.size();
  return set;
}

bool SparseCharSet::contains(char32_t c) const noexcept {
  const std::uint64_t index = c / 64;
  const auto it = std::lower_bound(words.begin(), words.end(), index,
                                   [](const Word& w, std::uint64_t i) { return w.index < i; });
  return it != words.end() && it->index == index && ((it->bits >> (c % 64)) & 1);
}

CoverageTables build_coverage_tables() {
  // Ordered by the tag's bytes, which is the order of the script rows.
  std::map<std::string, std::vector<char32_t>, std::less<>> script_chars;
  for (Script script : kAllScripts)
    script_chars.emplace(std::string(script_tag(script)), script_sample_chars(script));
  for (const auto& row : kExemplarRows) {
    auto& chars = script_chars[std::string(row.script)];
    for_each_code_point(row.characters, [&](char32_t c) { chars.push_back(c); });
  }

  CoverageTables tables;
  for (auto& [tag, chars] : script_chars)
    tables.script_sets.emplace_back(tag, SparseCharSet::from(chars));
  for (const auto& row : kExemplarRows) {
    std::vector<char32_t> chars = decode(row.characters);
    tables.language_sets.push_back(SparseCharSet::from(chars));
    std::erase_if(chars, [&](char32_t c) { return !is_own_script_letter(row.script, c); });
    tables.language_letters.push_back(SparseCharSet::from(chars));
  }

  std::optional<std::uint64_t> largest;
  const auto note = [&](const SparseCharSet& set) {
    if (!set.words.empty()) largest = std::max(largest.value_or(0), set.words.back().index);
  };
  for (const auto& [tag, set] : tables.script_sets) note(set);
  for (const auto& set : tables.language_sets) note(set);
  tables.word_count = largest ? *largest + 1 : 0;
  return tables;
}

const CoverageTables& coverage_tables() {
  static const CoverageTables& tables = *new CoverageTables(build_coverage_tables());
  return tables;
}

FontResult<CoverageBitset> cmap_coverage_bitset(ByteView cmap, const CharacterMap& map,
                                                std::uint32_t num_glyphs, Budget& budget) {
  CoverageBitset bitset(coverage_tables().word_count, 0);
  if (const auto direct = direct_path_subtable(cmap))
    TV_TRY(fill_from_format12(*direct, num_glyphs, bitset, budget));
  else
    TV_TRY(fill_from_map(map, num_glyphs, bitset, budget));
  return bitset;
}

FontResult<std::vector<ScriptCoverage>> script_coverage(const CoverageBitset& bitset,
                                                        Budget& budget) {
  const auto& tables = coverage_tables();
  std::vector<ScriptCoverage> rows;
  rows.reserve(tables.script_sets.size());
  for (const auto& [tag, set] : tables.script_sets) {
    const std::uint64_t covered = TV_TRY(covered_count(set, bitset, budget));
    rows.push_back({tag, static_cast<std::uint32_t>(covered), static_cast<std::uint32_t>(set.total),
                    grade_of(covered, set.total)});
  }
  return rows;
}

FontResult<std::vector<LanguageCoverage>> language_coverage(const CoverageBitset& bitset,
                                                            Budget& budget) {
  const auto& tables = coverage_tables();
  const std::size_t n = std::min(tables.language_sets.size(), kExemplarRowCount);
  std::vector<LanguageCoverage> rows;
  rows.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    const SparseCharSet& set = tables.language_sets[i];
    const std::uint64_t covered = TV_TRY(covered_count(set, bitset, budget));
    // A face supports a language only with one of its letters: combining marks (the acute of
    // Dutch, the Arabic harakat) and shared characters (the Ukrainian apostrophe U+02BC, which
    // fonts of every script map) write no word of it.
    Grade grade = grade_of(covered, set.total);
    if (grade == Grade::Partial && count_covered(tables.language_letters[i], bitset) == 0)
      grade = Grade::None;
    LanguageCoverage row{std::string(kExemplarRows[i].code), grade, {}};
    if (row.grade == Grade::Partial) row.missing = missing_exemplar_chars(set, bitset);
    rows.push_back(std::move(row));
  }
  return rows;
}

std::vector<char32_t> missing_exemplar_chars(const SparseCharSet& set, const CoverageBitset& bitset,
                                             std::size_t limit) {
  std::vector<char32_t> missing;
  if (limit == 0) return missing;
  for (const auto& word : set.words) {
    std::uint64_t bits = word.bits & ~(word.index < bitset.size() ? bitset[word.index] : 0);
    for (; bits != 0; bits &= bits - 1) {
      const std::uint64_t c = word.index * 64 + static_cast<unsigned>(std::countr_zero(bits));
      if (c > 0x10FFFF || !is_scalar_value(static_cast<char32_t>(c))) continue;
      missing.push_back(static_cast<char32_t>(c));
      if (missing.size() == limit) return missing;
    }
  }
  return missing;
}

Row to_coverage_row(const LanguageCoverage& coverage) {
  if (coverage.grade != Grade::Partial) return Row{Row::Complete{coverage.code, coverage.grade}};
  const std::size_t n = std::min(coverage.missing.size(), kMissingKept);
  return Row{Row::Partial{
      coverage.code, coverage.grade, {coverage.missing.begin(), coverage.missing.begin() + n}}};
}

}  // namespace tolvane
