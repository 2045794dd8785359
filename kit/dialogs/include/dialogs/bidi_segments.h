#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tolvane {

// A small reordering of single lines of mixed right-to-left and left-to-right text: characters
// are classed, neutrals take the class of their neighbours, the line is cut into direction
// segments (every space a segment of its own) and the segments are ordered for display by rule
// L2 of UAX #9 over segment levels. The specimen layout draws each segment itself, in logical
// order with its direction; only the segments are reordered here.

enum class BidiCharClass : std::uint8_t { Rtl = 0, Ltr = 1, Neutral = 2 };

struct BidiSegment {
  std::string text;  // logical order, UTF-8
  bool rtl = false;
  bool is_space = false;  // a single U+0020
};

// Characters that are shaped together as Arabic: Arabic, its Supplement and Extended-A/B/C
// blocks, the presentation forms and the Arabic mathematical alphabetic symbols.
bool is_arabic_char(char32_t c) noexcept;

// The class of each character, in order. Digits (ASCII, Arabic-Indic, Extended Arabic-Indic)
// are left-to-right; Arabic characters (but the decimal and thousands separators) and every
// other character of Bidi_Class R or AL are right-to-left; letters are left-to-right; the rest
// is neutral. A non-spacing mark outside the Arabic ranges takes the class of the character it
// follows, so marks never come apart from their letters.
std::vector<BidiCharClass> bidi_char_class(std::span<const char32_t> chars);

// The direction segments of a line in logical order; `rtl_base` sets the class that neutrals
// take between characters of different directions and at the ends of the line. A closing
// bracket that closes an opening one of the line takes its partner's class. Ill-formed
// UTF-8 is read as U+FFFD, so every segment holds valid UTF-8.
std::vector<BidiSegment> bidi_segments(std::string_view text, bool rtl_base);

// Indices of `segments` in display order, left to right.
std::vector<std::size_t> bidi_visual_order(std::span<const BidiSegment> segments, bool rtl_base);

// Appends `text` with each bracket of the pairs () <> [] {} and «» replaced by its partner.
void push_mirrored(std::string_view text, std::string& out);

// Appends `text` in reverse character order, with the same bracket replacement.
void push_reversed_mirrored(std::string_view text, std::string& out);

}  // namespace tolvane
