#pragma once

#include <string>
#include <string_view>

namespace tolvane {

// Every text that comes from a font or a file (names, paths, sample texts) passes here before it
// is shown, so that a crafted string cannot reorder the interface text around it.

// The text with the bidirectional embedding, override and isolate controls (U+202A-U+202E,
// U+2066-U+2069) removed and every line or paragraph separator but the line feed (CR, VT, FF,
// U+001C-U+001E, U+0085, U+2028, U+2029) turned into a space. Ill-formed UTF-8 becomes U+FFFD.
std::string clean_external_text(std::string_view text);

// The cleaned text between FIRST STRONG ISOLATE and POP DIRECTIONAL ISOLATE, for a text that is
// combined with other text: it keeps its own direction and cannot take part in the order of its
// surroundings. Line feeds become spaces too, since an isolate ends with its paragraph.
std::string isolate_external_text(std::string_view text);

}  // namespace tolvane
