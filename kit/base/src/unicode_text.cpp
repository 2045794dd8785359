#include "base/unicode_text.h"

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>

#include <cstddef>

namespace tolvane {

namespace unicode_detail {

bool has_white_space_property(char32_t c) noexcept {
  return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_WHITE_SPACE);
}

bool is_alphanumeric_beyond_ascii(char32_t c) noexcept {
  if (c < 0xAA) return false;
  const auto cp = static_cast<UChar32>(c);
  if (u_hasBinaryProperty(cp, UCHAR_ALPHABETIC)) return true;
  const auto category = u_charType(cp);
  return category == U_DECIMAL_DIGIT_NUMBER || category == U_LETTER_NUMBER ||
         category == U_OTHER_NUMBER;
}

LowerMapping lower_mapping(char32_t c) noexcept {
  LowerMapping out;
  UChar source[2] = {};
  std::int32_t source_length = 0;
  UBool error = false;
  U16_APPEND(source, source_length, 2, static_cast<UChar32>(c), error);
  // The empty locale id is ICU's root locale.
  UChar lower[8];  // a full mapping gives at most three characters
  UErrorCode status = U_ZERO_ERROR;
  const std::int32_t length = u_strToLower(lower, 8, source, source_length, "", &status);
  if (error || U_FAILURE(status)) {
    out.chars[out.size++] = c;
    return out;
  }
  for (std::int32_t i = 0; i < length;) {
    UChar32 unit;
    U16_NEXT(lower, i, length, unit);
    out.chars[out.size++] = static_cast<char32_t>(unit);
  }
  return out;
}

}  // namespace unicode_detail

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
