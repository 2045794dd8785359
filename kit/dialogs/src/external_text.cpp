#include "dialogs/external_text.h"

#include <algorithm>

#include "base/utf8.h"
#include "gui/itemize.h"
#include "json/writer.h"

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

// Characters that would act on a terminal, on the line's reading order (every Bidi_Control
// character) or on where a reader splits lines (the Unicode line and paragraph separators).
bool acts_on_terminal_or_order(char32_t c) {
  return c == 0x7F || (c >= 0x80 && c <= 0x9F) || c == 0x061C || c == 0x200E || c == 0x200F ||
         (c >= 0x2028 && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

bool is_right_to_left_letter(char32_t c) {
  const gui::BidiClass cls = gui::bidi_class(c);
  return cls == gui::BidiClass::R || cls == gui::BidiClass::AL;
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

std::string escape_controls(std::string_view text, bool quotes_and_backslashes) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(text.size());
  for_each_code_point(text, [&](char32_t c) {
    if (c < 0x20 || (quotes_and_backslashes && (c == U'"' || c == U'\\'))) {
      const char byte = static_cast<char>(c);
      json::append_escaped(out, std::string_view(&byte, 1));
    } else if (acts_on_terminal_or_order(c)) {
      out += "\\u";
      for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(c >> shift) & 0xF];
    } else {
      append_utf8(out, c);
    }
  });
  return out;
}

std::string path_display_text(std::string_view path) {
  const std::string escaped = escape_controls(path);
  bool right_to_left = false;
  for_each_code_point(escaped, [&](char32_t c) { right_to_left |= is_right_to_left_letter(c); });
  if (!right_to_left) return escaped;
  // In a left-to-right line the separators between two right-to-left names would join them
  // into one right-to-left run and swap them; each part isolated keeps its place.
  std::string out;
  out.reserve(escaped.size() + 8 * static_cast<std::size_t>(std::ranges::count(escaped, '/')));
  std::size_t start = 0;
  while (true) {
    const std::size_t slash = escaped.find('/', start);
    const std::string_view part = std::string_view(escaped).substr(start, slash - start);
    if (!part.empty()) {
      append_utf8(out, 0x2066);  // LEFT-TO-RIGHT ISOLATE
      out += part;
      append_utf8(out, 0x2069);  // POP DIRECTIONAL ISOLATE
    }
    if (slash == std::string::npos) break;
    out += '/';
    start = slash + 1;
  }
  return out;
}

}  // namespace tolvane
