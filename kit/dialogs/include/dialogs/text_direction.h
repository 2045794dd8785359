#pragma once

// Which way a whole text reads, for the texts the interface lays out in one paragraph direction
// (family and language names, chips, badges, status lines). Characters are classed elsewhere,
// each for its own purpose: by Bidi_Class in the single-line segments (bidi_segments.h), and
// by the toolkit's bidirectional levels (gui/itemize.h) within a paragraph.

#include <string_view>

namespace tolvane {

// True when the text reads right to left: its dominant script (fonts/scripts.h) is Arabic or
// Hebrew. A Latin name with a few Arabic letters reads left to right.
bool reads_right_to_left(std::string_view text) noexcept;

}  // namespace tolvane
