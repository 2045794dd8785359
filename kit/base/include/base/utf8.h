#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tolvane {

inline constexpr char32_t kReplacementChar = U'\uFFFD';

// True when the bytes are well-formed UTF-8 (no surrogates, no overlongs, at most U+10FFFF).
bool is_valid_utf8(std::string_view bytes) noexcept;

// Decodes the code point at `pos` and advances `pos` past it. An ill-formed sequence yields
// U+FFFD and advances by its maximal valid prefix (at least one byte), never past the end.
// Requires pos < bytes.size().
char32_t decode_utf8_lenient(std::string_view bytes, std::size_t& pos) noexcept;

// Calls fn(char32_t) for every code point, decoding leniently; no allocation.
template <class Fn>
void for_each_code_point(std::string_view bytes, Fn&& fn) {
  std::size_t pos = 0;
  while (pos < bytes.size()) fn(decode_utf8_lenient(bytes, pos));
}

// Replaces every ill-formed sequence with U+FFFD.
std::string to_valid_utf8_lossy(std::string_view bytes);

// Appends the UTF-8 form of a scalar value; a surrogate or a value above U+10FFFF appends U+FFFD.
void append_utf8(std::string& out, char32_t cp);

std::string utf8_of(char32_t cp);

inline bool is_scalar_value(char32_t cp) noexcept {
  return cp <= 0x10FFFF && (cp < 0xD800 || cp > 0xDFFF);
}

}  // namespace tolvane
