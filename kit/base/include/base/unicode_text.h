#pragma once

// Unicode properties and case mappings of characters and UTF-8 texts (ill-formed bytes decode
// leniently), in the root locale so that the user's locale never changes a result.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/utf8.h"

namespace tolvane {

namespace unicode_detail {
bool has_white_space_property(char32_t c) noexcept;
bool is_alphanumeric_beyond_ascii(char32_t c) noexcept;

// The full lower-case mapping of one character beyond ASCII; the character itself when ICU
// cannot map it.
struct LowerMapping {
  std::array<char32_t, 8> chars{};
  std::uint8_t size = 0;
};
LowerMapping lower_mapping(char32_t c) noexcept;
}  // namespace unicode_detail

// The Unicode White_Space property.
inline bool is_white_space(char32_t c) noexcept {
  if (c < 0x80) return c == 0x20 || (c >= 0x09 && c <= 0x0D);
  return unicode_detail::has_white_space_property(c);
}

// Alphabetic, or a number of general category Nd, Nl or No.
inline bool is_alphanumeric(char32_t c) noexcept {
  if (c < 0x80) return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
  return unicode_detail::is_alphanumeric_beyond_ascii(c);
}

// Calls fn(char32_t) for each character of the full lower-case mapping of one character taken
// on its own, so that no neighbour changes it (a capital sigma always becomes σ).
template <class Fn>
void for_each_lower(char32_t c, Fn&& fn) {
  if (c < 0x80) {
    fn(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
    return;
  }
  const unicode_detail::LowerMapping lower = unicode_detail::lower_mapping(c);
  for (std::uint8_t i = 0; i < lower.size; ++i) fn(lower.chars[i]);
}

// Appends the UTF-8 form of for_each_lower's characters.
inline void append_lower(std::string& out, char32_t c) {
  for_each_lower(c, [&out](char32_t lower) { append_utf8(out, lower); });
}

// Cuts characters with the Unicode White_Space property from both ends. Ill-formed bytes
// are never white space, so they stay.
std::string_view trim_white_space(std::string_view text);

// The full default lower-case mapping of a whole text, in context: a final capital sigma
// becomes final small sigma. Ill-formed bytes become U+FFFD.
std::string lower_case_full(std::string_view text);

// Lower-cases ASCII A to Z only.
std::string lower_case_ascii(std::string_view text);

}  // namespace tolvane
