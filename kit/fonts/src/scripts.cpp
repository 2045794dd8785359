/*
 * Maps a character to one of the 14 scripts by fixed code-point ranges, lists the sample
 * characters used to measure each script's coverage, and picks the dominant script of a UTF-8
 * text. dominant_script decodes code points one by one, counts them per script and records where
 * each script first appears. It then folds Han into Japanese when kana occur, and takes the
 * largest count, breaking ties by earliest appearance. Every sample character must classify back
 * to its own script, which the tests check.
 */
#include "fonts/scripts.h"

#include <algorithm>
#include <limits>

#include "base/utf8.h"

namespace tolvane {
namespace {

// Both ends are inclusive.
void append_range(std::vector<char32_t>& out, char32_t first, char32_t last) {
  for (char32_t c = first; c <= last; ++c) out.push_back(c);
}

// Code points are appended in text order, so the literal's order becomes the sample order.
void append_text(std::vector<char32_t>& out, std::string_view utf8) {
  for_each_code_point(utf8, [&](char32_t c) { out.push_back(c); });
}

constexpr bool in(char32_t c, char32_t first, char32_t last) {
  return c >= first && c <= last;
}

}  // namespace

std::vector<char32_t> script_sample_chars(Script script) {
  std::vector<char32_t> out;
  switch (script) {
    case Script::Latn:
      append_range(out, 0x41, 0x5A);
      append_range(out, 0x61, 0x7A);
      break;
    case Script::Arab:
      append_range(out, 0x621, 0x63A);
      append_range(out, 0x641, 0x64A);
      break;
    case Script::Hebr: append_range(out, 0x5D0, 0x5EA); break;
    case Script::Grek:
      append_range(out, 0x391, 0x3A1);  // U+03A2 is unassigned
      append_range(out, 0x3A3, 0x3A9);
      append_range(out, 0x3B1, 0x3C9);
      break;
    case Script::Cyrl: append_range(out, 0x410, 0x44F); break;
    case Script::Armn: append_range(out, 0x531, 0x556); break;
    case Script::Geor: append_range(out, 0x10D0, 0x10F0); break;
    case Script::Deva: append_range(out, 0x905, 0x939); break;
    case Script::Beng:
      // The Bengali consonant block holds 37 code points. Skipping U+09A9, U+09B1 and U+09B3 to
      // U+09B5 leaves 32.
      for (char32_t c = 0x995; c <= 0x9B9; ++c)
        if (c != 0x9A9 && c != 0x9B1 && !in(c, 0x9B3, 0x9B5)) out.push_back(c);
      break;
    // Written as text because the samples follow the Tamil alphabet order, which is not code-point
    // order.
    case Script::Taml: append_text(out, "அஆஇஈஉஊஎஏஐஒஓஔகஙசஞடணதநபமயரலவழளறன"); break;
    case Script::Thai: append_range(out, 0xE01, 0xE2E); break;
    case Script::Hani: append_text(out, "一二三人大中日月山水木火土上下天"); break;
    case Script::Jpan:
      append_text(out,
                  "あいうえおかきくけこさしすせそたちつてとなにぬねのはひふへほまみむめもやゆよ"
                  "らりるれろわをんアイウエオカキクケコ");
      break;
    case Script::Kore: append_text(out, "가나다라마바사아자차카타파하한국어"); break;
  }
  return out;
}

// The order of the tests matters. The sign exclusions must run before the Latin-1 range that
// contains U+00D7 and U+00F7, and the full-width Latin letters are tested before the half-width
// kana range further down.
std::optional<Script> script_of_char(char32_t c) noexcept {
  if (in(c, 0x41, 0x5A) || in(c, 0x61, 0x7A)) return Script::Latn;
  if (c == 0xD7 || c == 0xF7) return std::nullopt;  // multiplication and division signs
  if (in(c, 0xC0, 0x24F) || in(c, 0x1E00, 0x1EFF) || in(c, 0x2C60, 0x2C7F) || in(c, 0xA720, 0xA7FF))
    return Script::Latn;
  if (in(c, 0xFF21, 0xFF3A) || in(c, 0xFF41, 0xFF5A)) return Script::Latn;
  if (in(c, 0x600, 0x6FF) || in(c, 0x750, 0x77F) || in(c, 0x870, 0x8FF) || in(c, 0xFB50, 0xFDFF) ||
      in(c, 0xFE70, 0xFEFF))
    return Script::Arab;
  if (in(c, 0x590, 0x5FF) || in(c, 0xFB1D, 0xFB4F)) return Script::Hebr;
  if (in(c, 0x370, 0x3FF) || in(c, 0x1F00, 0x1FFF)) return Script::Grek;
  if (in(c, 0x400, 0x52F) || in(c, 0x1C80, 0x1C8F) || in(c, 0x2DE0, 0x2DFF) ||
      in(c, 0xA640, 0xA69F))
    return Script::Cyrl;
  if (in(c, 0x530, 0x58F)) return Script::Armn;
  if (in(c, 0x10A0, 0x10FF) || in(c, 0x1C90, 0x1CBF) || in(c, 0x2D00, 0x2D2F)) return Script::Geor;
  if (in(c, 0x900, 0x97F) || in(c, 0xA8E0, 0xA8FF)) return Script::Deva;
  if (in(c, 0x980, 0x9FF)) return Script::Beng;
  if (in(c, 0xB80, 0xBFF)) return Script::Taml;
  if (in(c, 0xE00, 0xE7F)) return Script::Thai;
  // Includes every code point of the two supplementary ideographic planes up to U+3FFFF.
  if (in(c, 0x3400, 0x4DBF) || in(c, 0x4E00, 0x9FFF) || in(c, 0xF900, 0xFAFF) ||
      in(c, 0x20000, 0x3FFFF))
    return Script::Hani;
  if (in(c, 0x3040, 0x30FF) || in(c, 0x31F0, 0x31FF) || in(c, 0xFF66, 0xFF9F)) return Script::Jpan;
  if (in(c, 0x1100, 0x11FF) || in(c, 0x3130, 0x318F) || in(c, 0xAC00, 0xD7AF)) return Script::Kore;
  return std::nullopt;
}

// Positions count code points, not bytes. kNone is the largest value, so any real position
// compares smaller.
Script dominant_script(std::string_view text) noexcept {
  constexpr std::uint64_t kNone = std::numeric_limits<std::uint64_t>::max();
  std::array<std::uint64_t, kScriptCount> count{};
  std::array<std::uint64_t, kScriptCount> first;
  first.fill(kNone);

  std::uint64_t position = 0;
  std::size_t pos = 0;
  // decode_utf8_lenient advances pos itself. position still increases for characters that have no
  // script.
  while (pos < text.size()) {
    if (const auto script = script_of_char(decode_utf8_lenient(text, pos))) {
      const auto s = static_cast<std::size_t>(*script);
      ++count[s];
      if (first[s] == kNone) first[s] = position;
    }
    ++position;
  }

  const auto hani = static_cast<std::size_t>(Script::Hani);
  const auto jpan = static_cast<std::size_t>(Script::Jpan);
  // The fold happens only when kana occur, so "日本" stays Han. In "日本にほ", Japanese 2 plus Han 2
  // gives Japanese 4, starting at position 0.
  if (count[jpan] > 0) {
    count[jpan] += count[hani];
    first[jpan] = std::min(first[jpan], first[hani]);
    count[hani] = 0;
  }

  std::optional<std::size_t> best;
  // The strict greater-than keeps the earlier script on equal counts only when it appeared first.
  // In "ab 東京", Latin has 2 from position 0 and Han has 2 from position 3, so Latin wins. No two
  // scripts can share a first position.
  for (std::size_t s = 0; s < kScriptCount; ++s) {
    if (count[s] == 0) continue;
    if (!best || count[s] > count[*best] || (count[s] == count[*best] && first[s] < first[*best]))
      best = s;
  }
  // Latin when no character had a script, as in an empty text or only digits and punctuation.
  return best ? static_cast<Script>(*best) : Script::Latn;
}

}  // namespace tolvane
