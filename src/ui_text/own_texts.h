#pragma once

// The program's own texts that the interface draws in its proportional fonts, gathered for the
// one question every interface font must answer: can it draw all of them?

#include <string>
#include <vector>

namespace tolvane {

// The text table and its count texts, and the Unicode block names, in both languages, and the
// catalogue's English, Arabic and native language names.
std::vector<std::string> own_texts();

// The characters of those texts that are drawn with a glyph, each once, in ascending order:
// default-ignorable code points (directional marks and isolates among them) and line feeds are
// left out.
std::u32string own_text_characters();

// The same characters as one UTF-8 text.
std::string own_text_characters_utf8();

}  // namespace tolvane
