/*
 * Maps UTF-8 text onto code points and UTF-16 units through TextIndex and answers bidi, script and
 * segmentation queries with ICU over those units. Bidi levels come from a per-thread UBiDi for a
 * whole paragraph, are spread back to bytes and trimmed per line by rule L1; order_line() then
 * splits a line into runs by unit and level and reorders them with visual_order(). Boundaries come
 * from per-thread break iterators, falling back to one boundary per character when ICU is
 * unavailable or fails, and results are turned back into character or byte offsets through the
 * index.
 */
#include "gui/itemize.h"

#include <unicode/ubidi.h>
#include <unicode/ubrk.h>
#include <unicode/uchar.h>
#include <unicode/uscript.h>

#include <algorithm>
#include <memory>
#include <numeric>

#include "base/utf8.h"

namespace tolvane::gui {

// Each decoded character appends the byte and UTF-16 offsets just past it, so consecutive entries
// bracket a character.
TextIndex::TextIndex(std::string_view utf8) {
  chars_.reserve(utf8.size());
  utf16_.reserve(utf8.size());
  byte_of_char_.reserve(utf8.size() + 1);
  utf16_of_char_.reserve(utf8.size() + 1);
  std::size_t pos = 0;
  while (pos < utf8.size()) {
    char32_t c = decode_utf8_lenient(utf8, pos);
    chars_.push_back(c);
    // Supplementary characters take a surrogate pair: U+1F600 gives v = 0xF600, high 0xD83D and
    // low 0xDE00.
    if (c >= 0x10000) {
      char32_t v = c - 0x10000;
      utf16_.push_back(static_cast<char16_t>(0xD800 + (v >> 10)));
      utf16_.push_back(static_cast<char16_t>(0xDC00 + (v & 0x3FF)));
    } else {
      utf16_.push_back(static_cast<char16_t>(c));
    }
    byte_of_char_.push_back(static_cast<std::uint32_t>(pos));
    utf16_of_char_.push_back(static_cast<std::uint32_t>(utf16_.size()));
  }
}

std::size_t TextIndex::char_of_byte(std::size_t b) const {
  if (b >= byte_size()) return char_count();
  // The first offset greater than b follows the character containing b, so a byte inside a
  // multibyte character maps to that character.
  auto it = std::upper_bound(byte_of_char_.begin(), byte_of_char_.end(), b);
  return static_cast<std::size_t>(it - byte_of_char_.begin()) - 1;
}

std::size_t TextIndex::char_of_utf16(std::size_t u) const {
  if (u >= utf16_.size()) return char_count();
  auto it = std::upper_bound(utf16_of_char_.begin(), utf16_of_char_.end(), u);
  return static_cast<std::size_t>(it - utf16_of_char_.begin()) - 1;
}

BidiClass bidi_class(char32_t c) {
  // Relies on BidiClass values matching ICU's UCharDirection.
  return static_cast<BidiClass>(u_charDirection(static_cast<UChar32>(c)));
}

bool is_bidi_control(BidiClass c) {
  switch (c) {
    case BidiClass::BN:
    case BidiClass::LRE:
    case BidiClass::RLE:
    case BidiClass::LRO:
    case BidiClass::RLO:
    case BidiClass::PDF:
    case BidiClass::LRI:
    case BidiClass::RLI:
    case BidiClass::FSI:
    case BidiClass::PDI: return true;
    default: return false;
  }
}

bool is_white_space(char32_t c) {
  return u_isUWhiteSpace(static_cast<UChar32>(c)) != 0;
}

namespace {

struct BidiCloser {
  void operator()(UBiDi* b) const { ubidi_close(b); }
};
struct BreakCloser {
  void operator()(UBreakIterator* b) const { ubrk_close(b); }
};

UBiDi* thread_bidi() {
  // One UBiDi per thread, reused across calls and closed when the thread ends.
  thread_local std::unique_ptr<UBiDi, BidiCloser> bidi(ubidi_open());
  return bidi.get();
}

UBreakIterator* thread_breaker(UBreakIteratorType type) {
  // One iterator per break type, indexed by the type's low two bits; a failed open leaves the slot
  // empty so a later call tries again.
  thread_local std::unique_ptr<UBreakIterator, BreakCloser> iters[4];
  auto& slot = iters[static_cast<int>(type) & 3];
  if (!slot) {
    UErrorCode err = U_ZERO_ERROR;
    slot.reset(ubrk_open(type, "", nullptr, 0, &err));
    if (U_FAILURE(err)) slot.reset();
  }
  return slot.get();
}

// Boundaries of `type` over UTF-16 units [u_begin, u_end) of the index, as character offsets
// relative to the whole index, both ends included.
std::vector<std::size_t> boundaries(const TextIndex& index, std::size_t c_begin, std::size_t c_end,
                                    UBreakIteratorType type) {
  std::vector<std::size_t> out;
  const std::size_t u0 = index.utf16_of_char(c_begin);
  const std::size_t u1 = index.utf16_of_char(c_end);
  UBreakIterator* bi = thread_breaker(type);
  UErrorCode err = U_ZERO_ERROR;
  // ICU takes int32 lengths, so longer ranges use the fallback.
  if (bi != nullptr && u1 > u0 && u1 - u0 < 0x7fffffff) {
    ubrk_setText(bi, reinterpret_cast<const UChar*>(index.utf16().data() + u0),
                 static_cast<int32_t>(u1 - u0), &err);
  }
  if (bi == nullptr || U_FAILURE(err) || u1 <= u0) {
    // Without ICU every character stands alone.
    for (std::size_t c = c_begin; c <= c_end; ++c) out.push_back(c);
    return out;
  }
  for (int32_t p = ubrk_first(bi); p != UBRK_DONE; p = ubrk_next(bi)) {
    // ICU positions are relative to u0; adding it back gives offsets in the whole index, and a
    // position past the last unit maps to char_count().
    out.push_back(index.char_of_utf16(u0 + static_cast<std::size_t>(p)));
  }
  ubrk_setText(bi, nullptr, 0, &err);
  // Both ends are guaranteed to appear even if ICU omitted them.
  if (out.empty() || out.front() != c_begin) out.insert(out.begin(), c_begin);
  if (out.back() != c_end) out.push_back(c_end);
  return out;
}

}  // namespace

std::vector<std::uint8_t> char_levels(const TextIndex& index, std::size_t char_begin,
                                      std::size_t char_end, std::uint8_t paragraph_level,
                                      bool* ok) {
  // Only the parity is kept: 0 for left-to-right, 1 for right-to-left.
  paragraph_level &= 1;
  std::vector<std::uint8_t> levels(char_end - char_begin, paragraph_level);
  if (ok != nullptr) *ok = true;
  if (char_end <= char_begin) return levels;
  const std::size_t u0 = index.utf16_of_char(char_begin);
  const std::size_t u1 = index.utf16_of_char(char_end);
  UBiDi* bidi = thread_bidi();
  UErrorCode err = U_ZERO_ERROR;
  if (bidi == nullptr || u1 - u0 >= 0x7fffffff) err = U_MEMORY_ALLOCATION_ERROR;
  if (U_SUCCESS(err)) {
    ubidi_setPara(bidi, reinterpret_cast<const UChar*>(index.utf16().data() + u0),
                  static_cast<int32_t>(u1 - u0), paragraph_level, nullptr, &err);
  }
  const UBiDiLevel* unit_levels = U_SUCCESS(err) ? ubidi_getLevels(bidi, &err) : nullptr;
  // On failure every character keeps the paragraph level and *ok is cleared.
  if (U_FAILURE(err) || unit_levels == nullptr) {
    if (ok != nullptr) *ok = false;
    return levels;
  }
  for (std::size_t c = char_begin; c < char_end; ++c) {
    // A character takes the level of its first UTF-16 unit.
    levels[c - char_begin] = unit_levels[index.utf16_of_char(c) - u0];
  }
  return levels;
}

ParagraphLevels paragraph_levels(std::string_view text, std::uint8_t paragraph_level) {
  TextIndex index(text);
  ParagraphLevels out;
  out.paragraph_level = paragraph_level & 1;
  auto levels = char_levels(index, 0, index.char_count(), out.paragraph_level, &out.ok);
  out.byte_levels.resize(text.size(), out.paragraph_level);
  for (std::size_t c = 0; c < index.char_count(); ++c) {
    // Every byte of a character gets that character's level.
    std::fill(out.byte_levels.begin() + static_cast<std::ptrdiff_t>(index.byte_of_char(c)),
              out.byte_levels.begin() + static_cast<std::ptrdiff_t>(index.byte_of_char(c + 1)),
              levels[c]);
  }
  return out;
}

void apply_rule_l1(const TextIndex& index, std::size_t begin, std::size_t end,
                   std::span<std::uint8_t> levels, std::uint8_t paragraph_level) {
  bool reset = true;  // the end of the line counts like a separator
  // Scans backward so whitespace and controls know whether only more of them lie before the next
  // separator or the line end; those take the paragraph level. Paragraph 0 with a Hebrew word and
  // two trailing spaces at levels 1 1 1 1 ends as 1 1 0 0.
  for (std::size_t c = end; c-- > begin;) {
    const BidiClass cls = bidi_class(index.chars()[c]);
    std::uint8_t& level = levels[c - begin];
    if (cls == BidiClass::S || cls == BidiClass::B) {
      level = paragraph_level;
      reset = true;
    } else if (cls == BidiClass::WS || is_bidi_control(cls)) {
      if (reset) level = paragraph_level;
    } else {
      reset = false;
    }
  }
}

std::vector<std::uint8_t> line_levels(std::string_view text, std::size_t begin, std::size_t end,
                                      std::span<const std::uint8_t> byte_levels,
                                      std::uint8_t paragraph_level) {
  end = std::min({end, text.size(), byte_levels.size()});
  begin = std::min(begin, end);
  // Levels are read per character at its first byte, then spread back over its bytes after rule
  // L1.
  TextIndex index(text.substr(begin, end - begin));
  std::vector<std::uint8_t> levels(index.char_count());
  for (std::size_t c = 0; c < index.char_count(); ++c) {
    levels[c] = byte_levels[begin + index.byte_of_char(c)];
  }
  apply_rule_l1(index, 0, index.char_count(), levels, paragraph_level & 1);
  std::vector<std::uint8_t> out(end - begin, paragraph_level & 1);
  for (std::size_t c = 0; c < index.char_count(); ++c) {
    std::fill(out.begin() + static_cast<std::ptrdiff_t>(index.byte_of_char(c)),
              out.begin() + static_cast<std::ptrdiff_t>(index.byte_of_char(c + 1)), levels[c]);
  }
  return out;
}

std::vector<std::size_t> visual_order(std::span<const std::uint8_t> levels) {
  std::vector<std::size_t> order(levels.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  if (levels.empty()) return order;
  // Rule L2: from the highest level down to the lowest odd one, reverse every maximal run at that
  // level or higher. Levels 0 1 1 2 2 give order 0 1 2 4 3 after level 2 and 0 3 4 2 1 after level
  // 1.
  const std::uint8_t highest = *std::max_element(levels.begin(), levels.end());
  std::uint8_t lowest_odd = *std::min_element(levels.begin(), levels.end());
  if (lowest_odd % 2 == 0) ++lowest_odd;
  for (int level = highest; level >= lowest_odd; --level) {
    std::size_t i = 0;
    while (i < order.size()) {
      if (levels[order[i]] < level) {
        ++i;
        continue;
      }
      std::size_t j = i;
      while (j < order.size() && levels[order[j]] >= level) ++j;
      std::reverse(order.begin() + static_cast<std::ptrdiff_t>(i),
                   order.begin() + static_cast<std::ptrdiff_t>(j));
      i = j;
    }
  }
  return order;
}

std::vector<LineRun> order_line(const TextIndex& index, std::size_t begin, std::size_t end,
                                std::span<const std::uint8_t> levels, std::uint8_t paragraph_level,
                                std::span<const std::size_t> unit_starts) {
  // levels is indexed from begin; the line's part is copied so L1 does not alter the caller's
  // levels.
  std::vector<std::uint8_t> line(levels.begin(),
                                 levels.begin() + static_cast<std::ptrdiff_t>(end - begin));
  // Rule L1 only sets levels to the paragraph's: a line wholly at that level (a plain English
  // label, an unmixed Arabic one) keeps them, and the class look-ups are spared.
  if (std::any_of(line.begin(), line.end(), [&](std::uint8_t l) { return l != paragraph_level; }))
    apply_rule_l1(index, begin, end, line, paragraph_level);

  std::vector<LineRun> runs;
  // unit_starts holds ascending character offsets; the unit containing begin is the last start not
  // after it, or 0 when begin precedes them all.
  const auto after = std::upper_bound(unit_starts.begin(), unit_starts.end(), begin);
  std::size_t unit =
      after == unit_starts.begin() ? 0 : static_cast<std::size_t>(after - unit_starts.begin()) - 1;
  for (std::size_t c = begin; c < end; ++c) {
    while (unit + 1 < unit_starts.size() && unit_starts[unit + 1] <= c) ++unit;
    const std::uint8_t level = line[c - begin];
    // A new run begins wherever the unit or the level changes, so no run spans two units.
    if (runs.empty() || runs.back().unit != unit || runs.back().level != level) {
      runs.push_back(LineRun{unit, c, c + 1, level});
    } else {
      runs.back().end = c + 1;
    }
  }

  std::vector<std::uint8_t> run_levels;
  run_levels.reserve(runs.size());
  for (const LineRun& r : runs) run_levels.push_back(r.level);
  std::vector<LineRun> display;
  display.reserve(runs.size());
  // Runs are reordered as wholes by their levels; characters inside a run keep logical order.
  for (std::size_t i : visual_order(run_levels)) display.push_back(runs[i]);
  return display;
}

std::vector<std::int32_t> char_scripts(const TextIndex& index) {
  const std::size_t n = index.char_count();
  std::vector<std::int32_t> scripts(n, USCRIPT_COMMON);
  std::int32_t current = -1;
  std::size_t pending_from = 0;  // leading Common/Inherited characters wait for a real script
  for (std::size_t c = 0; c < n; ++c) {
    UErrorCode err = U_ZERO_ERROR;
    std::int32_t s = uscript_getScript(static_cast<UChar32>(index.chars()[c]), &err);
    if (U_FAILURE(err)) s = USCRIPT_UNKNOWN;
    // Common and Inherited characters join the preceding real script; those before any real script
    // take the first one, and text with none stays Common. For "(abc" the parenthesis becomes
    // Latin.
    if (s == USCRIPT_COMMON || s == USCRIPT_INHERITED) {
      if (current >= 0) scripts[c] = current;
      continue;
    }
    if (current < 0) {
      for (std::size_t k = pending_from; k < c; ++k) scripts[k] = s;
    }
    current = s;
    scripts[c] = s;
  }
  return scripts;
}

std::vector<ScriptRun> script_runs(std::string_view text) {
  TextIndex index(text);
  auto scripts = char_scripts(index);
  std::vector<ScriptRun> runs;
  for (std::size_t c = 0; c < scripts.size(); ++c) {
    if (runs.empty() || runs.back().script != scripts[c]) {
      runs.push_back({index.byte_of_char(c), index.byte_of_char(c + 1), scripts[c]});
    } else {
      runs.back().end = index.byte_of_char(c + 1);
    }
  }
  return runs;
}

std::vector<bool> grapheme_starts(const TextIndex& index) {
  // Most interface text has no character that joins a grapheme (no marks, joiners, Hangul
  // jamo, emoji modifiers or regional indicators): then every character but the LF of a CR LF
  // starts one, and the break iterator is not needed.
  bool simple = true;
  for (char32_t c : index.chars()) {
    const auto gcb = u_getIntPropertyValue(static_cast<UChar32>(c), UCHAR_GRAPHEME_CLUSTER_BREAK);
    if (gcb != U_GCB_OTHER && gcb != U_GCB_CR && gcb != U_GCB_LF && gcb != U_GCB_CONTROL) {
      simple = false;
      break;
    }
  }
  if (simple) {
    std::vector<bool> starts(index.char_count(), true);
    for (std::size_t c = 1; c < starts.size(); ++c) {
      if (index.chars()[c] == U'\n' && index.chars()[c - 1] == U'\r') starts[c] = false;
    }
    return starts;
  }
  std::vector<bool> starts(index.char_count(), false);
  for (std::size_t c : boundaries(index, 0, index.char_count(), UBRK_CHARACTER)) {
    // The end boundary equals char_count and has no slot.
    if (c < starts.size()) starts[c] = true;
  }
  return starts;
}

std::vector<std::size_t> grapheme_boundaries(std::string_view text) {
  TextIndex index(text);
  std::vector<std::size_t> out;
  for (std::size_t c : boundaries(index, 0, index.char_count(), UBRK_CHARACTER)) {
    out.push_back(index.byte_of_char(c));
  }
  if (out.empty()) out.push_back(0);
  return out;
}

std::size_t next_grapheme_boundary(std::string_view text, std::size_t b) {
  // All boundaries are recomputed on every call, so each step costs a pass over the whole text.
  for (std::size_t x : grapheme_boundaries(text)) {
    if (x > b) return x;
  }
  return text.size();
}

std::size_t previous_grapheme_boundary(std::string_view text, std::size_t b) {
  std::size_t best = 0;
  for (std::size_t x : grapheme_boundaries(text)) {
    if (x >= b) break;
    best = x;
  }
  // Returns 0 when no boundary lies before b.
  return best;
}

std::vector<std::size_t> line_break_chars(const TextIndex& index, std::size_t begin,
                                          std::size_t end) {
  std::vector<std::size_t> out;
  for (std::size_t c : boundaries(index, begin, end, UBRK_LINE)) {
    // Only interior break opportunities; the range's own ends are left out.
    if (c > begin && c < end) out.push_back(c);
  }
  return out;
}

std::pair<std::size_t, std::size_t> word_at(std::string_view text, std::size_t b) {
  TextIndex index(text);
  const std::size_t n = index.char_count();
  if (n == 0) return {0, 0};
  // A byte at or past the end selects the last character, so a caret at the end picks the final
  // segment.
  std::size_t c = std::min(index.char_of_byte(b), n - 1);
  // ICU word segments include runs of spaces and punctuation, so the span may not be a word.
  auto bounds = boundaries(index, 0, n, UBRK_WORD);
  auto hi = std::upper_bound(bounds.begin(), bounds.end(), c);
  std::size_t end = hi == bounds.end() ? n : *hi;
  // The segment runs from the last boundary not after c to the first one after it.
  std::size_t begin = hi == bounds.begin() ? 0 : *(hi - 1);
  return {index.byte_of_char(begin), index.byte_of_char(end)};
}

}  // namespace tolvane::gui
