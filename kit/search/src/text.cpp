/*
 * Normalises search text by dropping ignorable marks and format characters, folding Arabic letter
 * variants and digits, lowercasing, and collapsing each run of non-alphanumerics into one space.
 * TextScorer precomputes a query's letters, their UTF-8 bytes and its words once, then rates any
 * number of texts in descending tiers, with exact match highest and letters merely in order
 * lowest. One key table, kKeys, drives retyping between the Latin and Arabic layouts in both
 * directions. score_item applies one scorer to every field of a prepared item and keeps the best
 * adjusted score.
 */
#include "search/text.h"

#include <algorithm>
#include <cstring>

#include "base/unicode_text.h"
#include "base/utf8.h"

namespace tolvane {
namespace {

constexpr bool in(char32_t c, char32_t first, char32_t last) {
  return c >= first && c <= last;
}

// The next character of a UTF-8 text, with a fast path for ASCII.
inline char32_t next_char(std::string_view text, std::size_t& pos) {
  const auto byte = static_cast<unsigned char>(text[pos]);
  if (byte < 0x80) {
    ++pos;
    return byte;
  }
  // Non-ASCII lead bytes go to the lenient decoder, which advances pos past the whole sequence.
  return decode_utf8_lenient(text, pos);
}

// Several code points map to one so that spelling variants compare equal; digit ranges shift onto
// ASCII, for example 0x0660 - 0x630 = 0x30 and 0x06F0 - 0x6C0 = 0x30, both '0'.
char32_t fold_arabic(char32_t c) {
  switch (c) {
    case 0x0622:
    case 0x0623:
    case 0x0625:
    case 0x0671: return 0x0627;
    case 0x0629: return 0x0647;
    case 0x0649: return 0x064A;
    default: break;
  }
  if (in(c, 0x0660, 0x0669)) return c - 0x630;
  if (in(c, 0x06F0, 0x06F9)) return c - 0x6C0;
  return c;
}

// Each entry pairs a Latin key with the Arabic text the same key types; the 'b' entry is two
// letters long.
constexpr std::array<KeyboardKey, kKeyboardKeyCount> kKeys = {{
    {'`', "\u0630"}, {'q', "\u0636"}, {'w', "\u0635"}, {'e', "\u062B"},       {'r', "\u0642"},
    {'t', "\u0641"}, {'y', "\u063A"}, {'u', "\u0639"}, {'i', "\u0647"},       {'o', "\u062E"},
    {'p', "\u062D"}, {'[', "\u062C"}, {']', "\u062F"}, {'a', "\u0634"},       {'s', "\u0633"},
    {'d', "\u064A"}, {'f', "\u0628"}, {'g', "\u0644"}, {'h', "\u0627"},       {'j', "\u062A"},
    {'k', "\u0646"}, {'l', "\u0645"}, {';', "\u0643"}, {'\'', "\u0637"},      {'z', "\u0626"},
    {'x', "\u0621"}, {'c', "\u0624"}, {'v', "\u0631"}, {'b', "\u0644\u0627"}, {'n', "\u0649"},
    {'m', "\u0629"}, {',', "\u0648"}, {'.', "\u0632"}, {'/', "\u0638"},
}};

const KeyboardKey* key_of_latin(char32_t c) {
  // Table keys are single ASCII chars, so nothing at or above 0x80 can match.
  if (c >= 0x80) return nullptr;
  for (const auto& key : kKeys)
    if (static_cast<char32_t>(key.key) == c) return &key;
  return nullptr;
}

// The key whose Arabic text is exactly this one letter.
const KeyboardKey* key_of_arabic(char32_t c) {
  if (c < 0x80) return nullptr;
  for (const auto& key : kKeys) {
    std::size_t pos = 0;
    // Requiring pos to reach the end rejects the two-letter entry, so only single-letter texts
    // match here.
    if (decode_utf8_lenient(key.arabic, pos) == c && pos == key.arabic.size()) return &key;
  }
  return nullptr;
}

bool is_lam_alef_second(char32_t c) {
  return c == 0x0622 || c == 0x0623 || c == 0x0625 || c == 0x0627;
}

// Byte-level subsequence: necessary for the characters to be a subsequence.
bool bytes_in_order(std::string_view needle, std::string_view text) {
  // Each needle byte is searched only after the previous match, so order is enforced; an empty
  // needle returns true.
  const char* at = text.data();
  const char* const end = text.data() + text.size();
  for (const char b : needle) {
    // Once the last text byte is consumed the length is zero and memchr finds nothing.
    at = static_cast<const char*>(std::memchr(at, b, static_cast<std::size_t>(end - at)));
    if (!at) return false;
    ++at;
  }
  return true;
}

// Calls fn(word) for each run of non-White_Space characters; stops when fn returns true.
template <class Fn>
bool any_word(std::string_view text, Fn&& fn) {
  std::size_t pos = 0;
  std::size_t start = 0;
  bool in_word = false;
  while (pos < text.size()) {
    const std::size_t at = pos;
    const char32_t c = next_char(text, pos);
    if (is_white_space(c)) {
      // A word ends at the first white space after it; the word is passed without that white
      // space.
      if (in_word && fn(text.substr(start, at - start))) return true;
      in_word = false;
    } else if (!in_word) {
      in_word = true;
      start = at;
    }
  }
  // Flushes a word that runs to the end of the text, which has no trailing white space.
  return in_word && fn(text.substr(start));
}

}  // namespace

bool is_search_ignorable(char32_t c) noexcept {
  // Every listed range starts at or above 0x0610, so lower code points, including all ASCII,
  // return early.
  if (c < 0x0610) return false;
  return in(c, 0x0610, 0x061A) || c == 0x061C || c == 0x0640 || in(c, 0x064B, 0x065F) ||
         c == 0x0670 || in(c, 0x06D6, 0x06DC) || in(c, 0x06DF, 0x06E4) || in(c, 0x06E7, 0x06E8) ||
         in(c, 0x06EA, 0x06ED) || in(c, 0x08D3, 0x08FF) || in(c, 0x200B, 0x200F) ||
         in(c, 0x202A, 0x202E) || in(c, 0x2066, 0x2069) || c == 0xFEFF;
}

std::string normalize_search_text(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  // pending marks a dropped separator, so a space is written only between two kept runs, never
  // leading or trailing: "  Noto-Sans " becomes "noto sans".
  bool pending = false;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const char32_t raw = next_char(text, pos);
    // Ignorable characters are skipped without setting pending, so they do not split a word.
    if (is_search_ignorable(raw)) continue;
    const char32_t c = fold_arabic(raw);
    if (!is_alphanumeric(c)) {
      pending = true;
      continue;
    }
    if (pending && !out.empty()) out.push_back(' ');
    pending = false;
    // These two code points expand to two letters, so the output can be longer than one character
    // per input character.
    if (c == 0x00DF || c == 0x1E9E) {
      out += "ss";
    } else if (c < 0x80) {
      out.push_back(static_cast<char>(in(c, 'A', 'Z') ? c + ('a' - 'A') : c));
    } else {
      for_each_lower(c, [&](char32_t lower) { append_utf8(out, lower); });
    }
  }
  return out;
}

std::size_t utf8_char_count(std::string_view text) noexcept {
  std::size_t count = 0;
  std::size_t pos = 0;
  while (pos < text.size()) {
    next_char(text, pos);
    ++count;
  }
  return count;
}

TextScorer::TextScorer(std::string_view query) : query_(query) {
  std::size_t pos = 0;
  while (pos < query_.size()) {
    const std::size_t at = pos;
    const char32_t c = next_char(query_, pos);
    // query_chars_ counts white space too, while letters_ and letter_bytes_ hold only the
    // non-white-space characters.
    ++query_chars_;
    if (!is_white_space(c)) {
      letters_.push_back(c);
      letter_bytes_.append(query_, at, pos - at);
    }
  }
  any_word(query_, [&](std::string_view word) {
    words_.push_back(word);
    return false;
  });
}

bool TextScorer::words_prefix_text_words(std::string_view text) const {
  // Each query word needs only some text word it prefixes; order is not checked and one text word
  // may serve several query words.
  for (const std::string_view word : words_) {
    const bool found = any_word(text, [&](std::string_view text_word) {
      return text_word.size() >= word.size() && text_word.starts_with(word);
    });
    if (!found) return false;
  }
  return true;
}

std::optional<std::int32_t> TextScorer::in_order(std::string_view text, std::int32_t d) const {
  std::size_t next = 0;
  std::int32_t skips = 0;
  std::size_t pos = 0;
  // Greedy match of letters_ against the text; each mismatched text character, white space
  // included, costs a skip, up to 200, and characters after the last letter cost nothing.
  while (next < letters_.size() && pos < text.size()) {
    if (next_char(text, pos) == letters_[next])
      ++next;
    else if (skips < 200)
      ++skips;
  }
  if (next < letters_.size()) return std::nullopt;
  // Query "amr" on "amiri": only "i" is skipped, d is 5 - 3 = 2, so 2000 - 2 - 1 = 1997.
  return 2000 - d - skips;
}

std::optional<std::int32_t> TextScorer::score(std::string_view text, std::size_t text_chars) const {
  if (text.empty()) return std::nullopt;
  // With one word at most, every tier needs the query's letters in order in the text.
  if (words_.size() == 1 && !bytes_in_order(letter_bytes_, text)) return std::nullopt;
  // d counts the text's extra characters, capped at 200: "naskh two" against "naskh" gives 4 and a
  // prefix score of 7996.
  const auto d = static_cast<std::int32_t>(
      text_chars > query_chars_ ? std::min<std::size_t>(text_chars - query_chars_, 200) : 0);
  if (text == query_) return 10000;
  if (text.starts_with(query_)) return 8000 - d;
  if (words_prefix_text_words(text)) return 6000 - d;
  if (text.find(query_) != std::string_view::npos) return 4000 - d;
  return in_order(text, d);
}

std::optional<std::int32_t> TextScorer::score(std::string_view text) const {
  return score(text, utf8_char_count(text));
}

std::optional<std::int32_t> score_text(std::string_view query, std::string_view text) {
  return TextScorer(query).score(text);
}

const std::array<KeyboardKey, kKeyboardKeyCount>& keyboard_keys() noexcept {
  return kKeys;
}

std::string retype_latin_to_arabic(std::string_view text) {
  std::string out;
  std::size_t pos = 0;
  while (pos < text.size()) {
    // Each character is lowercased first, so 'Q' types like 'q'; characters without a key pass
    // through unchanged.
    for_each_lower(next_char(text, pos), [&](char32_t c) {
      if (const KeyboardKey* key = key_of_latin(c))
        out += key->arabic;
      else
        append_utf8(out, c);
    });
  }
  return out;
}

std::string retype_arabic_to_latin(std::string_view text) {
  std::u32string chars;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const char32_t c = next_char(text, pos);
    // Ignorable marks are removed first so they cannot separate the two letters of a pair below.
    if (!is_search_ignorable(c)) chars.push_back(c);
  }
  std::string out;
  for (std::size_t i = 0; i < chars.size(); ++i) {
    const char32_t c = chars[i];
    // 0x0644 followed by an is_lam_alef_second letter is typed with the single 'b' key, so both
    // characters are consumed.
    if (c == 0x0644 && i + 1 < chars.size() && is_lam_alef_second(chars[i + 1])) {
      out.push_back('b');
      ++i;
    } else if (const KeyboardKey* key = key_of_arabic(c)) {
      out.push_back(key->key);
    } else {
      append_utf8(out, c);
    }
  }
  return out;
}

std::optional<std::int32_t> score_item(const PreparedItem& prepared, std::string_view query) {
  const TextScorer scorer(query);
  std::optional<std::int32_t> best;
  // Compares the adjusted score with best, so a field wins only after its own penalty.
  const auto offer = [&](std::optional<std::int32_t> score, auto adjust) {
    if (score && (!best || adjust(*score) > *best)) best = adjust(*score);
  };
  const auto same = [](std::int32_t s) { return s; };
  offer(scorer.score(prepared.name), same);
  offer(scorer.score(prepared.alt_name), same);
  for (const auto& alias : prepared.aliases)
    offer(scorer.score(alias), [](std::int32_t s) { return s - 400; });
  for (const auto& term : prepared.vocabulary_aliases)
    offer(scorer.score(term), [](std::int32_t s) { return s - 700; });
  // Integer division truncates: an exact match here gives 10000 / 3 = 3333.
  const auto third = [](std::int32_t s) { return s / 3; };
  offer(scorer.score(prepared.minor_text_a), third);
  offer(scorer.score(prepared.minor_text_b), third);
  return best;
}

}  // namespace tolvane
