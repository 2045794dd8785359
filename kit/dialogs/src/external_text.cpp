#include "dialogs/external_text.h"

#include "base/utf8.h"

namespace tolvane {
namespace {

bool is_directional_control(char32_t c) {
  return (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

bool is_separator_but_line_feed(char32_t c) {
  switch (c) {
    case 0x000B:
    case 0x000C:
    case 0x000D:
    case 0x001C:
    case 0x001D:
    case 0x001E:
    case 0x0085:
    case 0x2028:
    case 0x2029: return true;
    default: return false;
  }
}

void append_clean(std::string& out, std::string_view text, bool keep_line_feeds) {
  out.reserve(out.size() + text.size());
  for_each_code_point(text, [&](char32_t c) {
    if (is_directional_control(c)) return;
    if (is_separator_but_line_feed(c) || (c == U'\n' && !keep_line_feeds)) c = U' ';
    append_utf8(out, c);
  });
}

}  // namespace

std::string clean_external_text(std::string_view text) {
  std::string out;
  append_clean(out, text, true);
  return out;
}

std::string isolate_external_text(std::string_view text) {
  std::string out;
  append_utf8(out, 0x2068);  // FIRST STRONG ISOLATE
  append_clean(out, text, false);
  append_utf8(out, 0x2069);  // POP DIRECTIONAL ISOLATE
  return out;
}

}  // namespace tolvane
