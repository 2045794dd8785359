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

// The text with every character that would break its line, act on a terminal or on the reading
// order written as an escape, as JSON writes one: \b, \t, \n, \f and \r, and \uXXXX for the
// other C0 controls, DEL, the C1 controls, the bidirectional controls (U+061C, U+200E, U+200F,
// U+202A-U+202E, U+2066-U+2069) and U+2028, U+2029. With `quotes_and_backslashes`, " and \ are
// escaped too, which makes it the inside of a JSON string. Ill-formed UTF-8 becomes U+FFFD.
std::string escape_controls(std::string_view text, bool quotes_and_backslashes = false);

// A file path as the window shows it, laid out left to right: its controls escaped as above (a
// line feed in a name reads "\n" and breaks no line). When it holds a right-to-left letter, each
// part between "/" separators stands between LEFT-TO-RIGHT ISOLATE and POP DIRECTIONAL ISOLATE:
// the parts keep file-system order from left to right, each right-to-left name reading in its
// own order in its own place, and the "/" stay outside the isolates.
std::string path_display_text(std::string_view path);

}  // namespace tolvane
