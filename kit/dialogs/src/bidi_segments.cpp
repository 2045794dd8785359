#include "dialogs/bidi_segments.h"

#include <unicode/uchar.h>

#include <algorithm>

#include "base/utf8.h"
#include "gui/itemize.h"

namespace tolvane {
namespace {

bool is_listed_digit(char32_t c) {
  return (c >= U'0' && c <= U'9') || (c >= 0x0660 && c <= 0x0669) || (c >= 0x06F0 && c <= 0x06F9);
}

bool is_right_to_left_class(char32_t c) {
  const UCharDirection direction = u_charDirection(static_cast<UChar32>(c));
  return direction == U_RIGHT_TO_LEFT || direction == U_RIGHT_TO_LEFT_ARABIC;
}

BidiCharClass own_class(char32_t c) {
  if (is_listed_digit(c)) return BidiCharClass::Ltr;
  if (is_arabic_char(c) && c != 0x066B && c != 0x066C) return BidiCharClass::Rtl;
  if (is_right_to_left_class(c)) return BidiCharClass::Rtl;
  if ((c >= U'A' && c <= U'Z') || (c >= U'a' && c <= U'z')) return BidiCharClass::Ltr;
  if (c >= 0xAA && u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ALPHABETIC))
    return BidiCharClass::Ltr;
  return BidiCharClass::Neutral;
}

bool follows_its_base(char32_t c) {
  return !is_arabic_char(c) && u_charDirection(static_cast<UChar32>(c)) == U_DIR_NON_SPACING_MARK;
}

char32_t mirror(char32_t c) {
  switch (c) {
    case U'(': return U')';
    case U')': return U'(';
    case U'<': return U'>';
    case U'>': return U'<';
    case U'[': return U']';
    case U']': return U'[';
    case U'{': return U'}';
    case U'}': return U'{';
    case 0x00AB: return 0x00BB;
    case 0x00BB: return 0x00AB;
    default: return c;
  }
}

bool is_opening_bracket(char32_t c) {
  return c == U'(' || c == U'<' || c == U'[' || c == U'{' || c == 0x00AB;
}

// Deeper nesting than this leaves the brackets past it unpaired, as UAX #9 stops its stack.
constexpr std::size_t kMaxOpenBrackets = 63;

// A closing bracket takes the class its opening partner on the line resolved to, so that a pair
// reads as a pair: "(test)" at the end of a right-to-left line would otherwise close with the
// base direction. A closing bracket pairs with the nearest unclosed opening bracket of its kind
// before it; one without a partner is left as it resolved.
void pair_brackets(std::u32string_view chars, std::vector<BidiCharClass>& classes) {
  std::vector<std::size_t> open;
  for (std::size_t i = 0; i < chars.size(); ++i) {
    const char32_t c = chars[i];
    if (is_opening_bracket(c)) {
      if (open.size() == kMaxOpenBrackets) return;
      open.push_back(i);
      continue;
    }
    if (c == mirror(c)) continue;
    for (std::size_t k = open.size(); k-- > 0;) {
      if (chars[open[k]] != mirror(c)) continue;
      classes[i] = classes[open[k]];
      open.resize(k);
      break;
    }
  }
}

std::u32string decode(std::string_view text) {
  std::u32string chars;
  chars.reserve(text.size());
  for_each_code_point(text, [&](char32_t c) { chars.push_back(c); });
  return chars;
}

}  // namespace

bool is_arabic_char(char32_t c) noexcept {
  return (c >= 0x0600 && c <= 0x06FF) || (c >= 0x0750 && c <= 0x077F) ||
         (c >= 0x0870 && c <= 0x08FF) || (c >= 0xFB50 && c <= 0xFDFF) ||
         (c >= 0xFE70 && c <= 0xFEFF) || (c >= 0x10EC0 && c <= 0x10EFF) ||
         (c >= 0x1EE00 && c <= 0x1EEFF);
}

std::vector<BidiCharClass> bidi_char_class(std::span<const char32_t> chars) {
  std::vector<BidiCharClass> classes;
  classes.reserve(chars.size());
  for (std::size_t i = 0; i < chars.size(); ++i) {
    if (i > 0 && follows_its_base(chars[i]))
      classes.push_back(classes.back());
    else
      classes.push_back(own_class(chars[i]));
  }
  return classes;
}

std::vector<BidiSegment> bidi_segments(std::string_view text, bool rtl_base) {
  const std::u32string chars = decode(text);
  std::vector<BidiCharClass> classes = bidi_char_class(chars);
  const BidiCharClass base = rtl_base ? BidiCharClass::Rtl : BidiCharClass::Ltr;

  // Each run of neutrals takes the class its two neighbours share, else the base class.
  for (std::size_t i = 0; i < classes.size();) {
    if (classes[i] != BidiCharClass::Neutral) {
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < classes.size() && classes[end] == BidiCharClass::Neutral) ++end;
    const BidiCharClass before = i == 0 ? base : classes[i - 1];
    const BidiCharClass after = end == classes.size() ? base : classes[end];
    std::fill(classes.begin() + static_cast<std::ptrdiff_t>(i),
              classes.begin() + static_cast<std::ptrdiff_t>(end), before == after ? before : base);
    i = end;
  }
  pair_brackets(chars, classes);

  std::vector<BidiSegment> segments;
  bool previous_arabic = false;
  for (std::size_t i = 0; i < chars.size(); ++i) {
    const char32_t c = chars[i];
    const bool rtl = classes[i] == BidiCharClass::Rtl;
    const bool arabic = is_arabic_char(c);
    const bool space = c == U' ';
    const bool starts = segments.empty() || segments.back().rtl != rtl || space ||
                        (rtl && arabic != previous_arabic) || segments.back().is_space;
    if (starts) segments.push_back({.text = {}, .rtl = rtl, .is_space = space});
    append_utf8(segments.back().text, c);
    previous_arabic = arabic;
  }
  return segments;
}

std::vector<std::size_t> bidi_visual_order(std::span<const BidiSegment> segments, bool rtl_base) {
  // Left-to-right segments of a right-to-left line sit one level above it.
  std::vector<std::uint8_t> levels;
  levels.reserve(segments.size());
  for (const BidiSegment& segment : segments)
    levels.push_back(segment.rtl ? 1 : (rtl_base ? 2 : 0));
  return gui::visual_order(levels);
}

void push_mirrored(std::string_view text, std::string& out) {
  out.reserve(out.size() + text.size());
  for_each_code_point(text, [&](char32_t c) { append_utf8(out, mirror(c)); });
}

void push_reversed_mirrored(std::string_view text, std::string& out) {
  const std::u32string chars = decode(text);
  out.reserve(out.size() + text.size());
  for (auto it = chars.rbegin(); it != chars.rend(); ++it) append_utf8(out, mirror(*it));
}

}  // namespace tolvane
