#include "langs/unicode_text.h"

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <cstddef>

#include "base/utf8.h"

namespace tolvane {

bool is_white_space(char32_t c) noexcept {
  if (c < 0x80) return c == 0x20 || (c >= 0x09 && c <= 0x0D);
  return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_WHITE_SPACE);
}

std::string_view trim_white_space(std::string_view text) {
  std::size_t begin = 0;
  while (begin < text.size()) {
    std::size_t next = begin;
    if (!is_white_space(decode_utf8_lenient(text, next))) break;
    begin = next;
  }
  // Scan forward and remember where the last non-space character ends, so that no
  // backward UTF-8 decoding is needed.
  std::size_t end = begin;
  std::size_t pos = begin;
  while (pos < text.size()) {
    const char32_t cp = decode_utf8_lenient(text, pos);
    if (!is_white_space(cp)) end = pos;
  }
  return text.substr(begin, end - begin);
}

std::string lower_case_full(std::string_view text) {
  // Most names are ASCII, whose full mapping is the ASCII one.
  bool ascii = true;
  for (const char c : text) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
  if (ascii) return lower_case_ascii(text);
  // ICU lengths are 32-bit; no name is anywhere near this long.
  if (text.size() > (std::size_t{1} << 30)) return lower_case_ascii(text);
  icu::UnicodeString s = icu::UnicodeString::fromUTF8(
      icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
  s.toLower(icu::Locale::getRoot());
  std::string out;
  s.toUTF8String(out);
  return out;
}

std::string lower_case_ascii(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

}  // namespace tolvane
