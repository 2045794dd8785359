#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace tolvane {

// One character of the name table; `name` points into the embedded text.
struct CharName {
  std::uint32_t codepoint = 0;
  std::string_view name;
};

// One block of the block table; `end` is inclusive and `name` points into the embedded text.
struct UnicodeBlock {
  std::uint32_t start = 0;
  std::uint32_t end = 0;
  std::string_view name;
};

// The Unicode 17.0 character names (UnicodeData.txt less the characters it only describes as
// ranges: CJK unified ideographs, Hangul syllables, Tangut ideographs, controls, private use),
// in ascending code point order. Built on the first call, under a once-guard, and kept for the
// life of the process.
std::span<const CharName> unicode_names();

// The 346 blocks of Unicode 17.0 in ascending order of `start`, built like the names.
std::span<const UnicodeBlock> unicode_blocks();

// The name of a character, or nothing when the table has no line for it.
std::optional<std::string_view> unicode_char_name(char32_t c);

// The name of the block holding a character, or nothing for a code point outside every block.
std::optional<std::string_view> unicode_block_name(char32_t c);

// The parsers behind the two tables, for texts in the same forms: "<hex>\t<name>" lines, and
// "<start>..<end>; <name>" lines with "#" comments. Lines that do not parse give no entry; the
// entries keep the text's order and point into it.
std::vector<CharName> parse_unicode_names(std::string_view text);
std::vector<UnicodeBlock> parse_unicode_blocks(std::string_view text);

}  // namespace tolvane
