/*
 * Checks, decodes, encodes and repairs UTF-8 by the strict well-formedness rules, with
 * sequence_length as the single decoder. is_valid_utf8 calls it after skipping ASCII eight bytes
 * at a time. decode_utf8_lenient steps past the maximal valid prefix on error and yields U+FFFD.
 * append_utf8 encodes, and to_valid_utf8_lossy combines both, copying valid bytes unchanged.
 */
#include "base/utf8.h"

#include <cstdint>
#include <cstring>

namespace tolvane {
namespace {

// Length of the valid sequence starting at pos, or 0 when the bytes there are ill-formed.
// Also reports the length of the maximal valid prefix through `prefix` for error recovery.
std::size_t sequence_length(std::string_view s, std::size_t pos, char32_t& cp,
                            std::size_t& prefix) noexcept {
  const auto* p = reinterpret_cast<const unsigned char*>(s.data()) + pos;
  const std::size_t left = s.size() - pos;
  // Callers must pass pos < s.size(), since p[0] is read before any length check.
  const unsigned char b0 = p[0];
  prefix = 1;
  if (b0 < 0x80) {
    cp = b0;
    return 1;
  }
  std::size_t need;
  // The second byte's range depends on the lead byte. E0 needs A0..BF (no overlong forms), ED
  // needs 80..9F (no surrogates), F0 needs 90..BF, and F4 needs 80..8F (nothing above U+10FFFF).
  // C0, C1 and F5..FF reach the else branch and are rejected.
  unsigned char lo = 0x80, hi = 0xBF;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    need = 2;
    cp = b0 & 0x1F;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    need = 3;
    cp = b0 & 0x0F;
    if (b0 == 0xE0) lo = 0xA0;
    if (b0 == 0xED) hi = 0x9F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    need = 4;
    cp = b0 & 0x07;
    if (b0 == 0xF0) lo = 0x90;
    if (b0 == 0xF4) hi = 0x8F;
  } else {
    return 0;
  }
  for (std::size_t i = 1; i < need; ++i) {
    // A truncated sequence fails here instead of reading beyond the view. prefix holds how many
    // bytes were valid: E2 82 at the end gives prefix 2, so the pair becomes one U+FFFD.
    if (i >= left) return 0;
    const unsigned char b = p[i];
    if (b < (i == 1 ? lo : 0x80) || b > (i == 1 ? hi : 0xBF)) return 0;
    cp = (cp << 6) | (b & 0x3F);
    prefix = i + 1;
  }
  return need;
}

}  // namespace

bool is_valid_utf8(std::string_view bytes) noexcept {
  std::size_t pos = 0;
  const std::size_t n = bytes.size();
  while (pos < n) {
    // Fast path over ASCII runs, eight bytes at a time.
    for (std::uint64_t word; pos + 8 <= n; pos += 8) {
      std::memcpy(&word, bytes.data() + pos, 8);
      if ((word & 0x8080808080808080u) != 0) break;
    }
    while (pos < n && static_cast<unsigned char>(bytes[pos]) < 0x80) ++pos;
    if (pos == n) break;
    char32_t cp;
    std::size_t prefix;
    const std::size_t len = sequence_length(bytes, pos, cp, prefix);
    if (len == 0) return false;
    pos += len;
  }
  return true;
}

char32_t decode_utf8_lenient(std::string_view bytes, std::size_t& pos) noexcept {
  char32_t cp;
  std::size_t prefix;
  const std::size_t len = sequence_length(bytes, pos, cp, prefix);
  if (len == 0) {
    pos += prefix;
    return kReplacementChar;
  }
  pos += len;
  return cp;
}

void append_utf8(std::string& out, char32_t cp) {
  if (!is_scalar_value(cp)) cp = kReplacementChar;
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

std::string utf8_of(char32_t cp) {
  std::string s;
  append_utf8(s, cp);
  return s;
}

std::string to_valid_utf8_lossy(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    const std::size_t start = pos;
    const char32_t cp = decode_utf8_lenient(bytes, pos);
    // A genuine encoded U+FFFD (EF BF BD) is copied as is; any other replacement marks an error
    // and is re-encoded.
    if (cp == kReplacementChar && !(pos - start == 3 && bytes.substr(start, 3) == "\xEF\xBF\xBD")) {
      append_utf8(out, kReplacementChar);
    } else {
      out.append(bytes.substr(start, pos - start));
    }
  }
  return out;
}

}  // namespace tolvane
