#include "unicode_data/unicode_data.h"

#include <algorithm>

namespace tolvane {
namespace embedded {
extern const std::string_view UnicodeNamesText;
extern const std::string_view UnicodeBlocksText;
}  // namespace embedded

namespace {

// Calls fn(line) for every line, without its line feed and a carriage return before it; the
// empty remainder after a final line feed is passed too and gives no entry in either table.
template <class Fn>
void for_each_line(std::string_view text, Fn&& fn) {
  while (true) {
    const std::size_t feed = text.find('\n');
    std::string_view line = text.substr(0, feed);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    fn(line);
    if (feed == std::string_view::npos) return;
    text.remove_prefix(feed + 1);
  }
}

// Hexadecimal digits in either case after an optional "+"; nothing else, not empty, and no
// overflow of 32 bits.
std::optional<std::uint32_t> parse_hex(std::string_view digits) {
  if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
  if (digits.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (char ch : digits) {
    unsigned digit = 0;
    if (ch >= '0' && ch <= '9') {
      digit = static_cast<unsigned>(ch - '0');
    } else if (ch >= 'A' && ch <= 'F') {
      digit = static_cast<unsigned>(ch - 'A' + 10);
    } else if (ch >= 'a' && ch <= 'f') {
      digit = static_cast<unsigned>(ch - 'a' + 10);
    } else {
      return std::nullopt;
    }
    value = value * 16 + digit;
    if (value > UINT32_MAX) return std::nullopt;
  }
  return static_cast<std::uint32_t>(value);
}

bool is_blank(char ch) {
  return ch == ' ' || ch == '\t' || ch == '\n' || ch == '\v' || ch == '\f' || ch == '\r';
}

std::string_view trim(std::string_view text) {
  while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_blank(text.back())) text.remove_suffix(1);
  return text;
}

}  // namespace

std::vector<CharName> parse_unicode_names(std::string_view text) {
  std::vector<CharName> names;
  for_each_line(text, [&](std::string_view line) {
    const std::size_t tab = line.find('\t');
    if (tab == std::string_view::npos) return;
    if (const auto cp = parse_hex(line.substr(0, tab)))
      names.push_back({*cp, line.substr(tab + 1)});
  });
  return names;
}

std::vector<UnicodeBlock> parse_unicode_blocks(std::string_view text) {
  std::vector<UnicodeBlock> blocks;
  for_each_line(text, [&](std::string_view line) {
    line = line.substr(0, line.find('#'));
    const std::size_t semicolon = line.find(';');
    if (semicolon == std::string_view::npos) return;
    const std::string_view range = trim(line.substr(0, semicolon));
    const std::size_t dots = range.find("..");
    if (dots == std::string_view::npos) return;
    const auto start = parse_hex(range.substr(0, dots));
    const auto end = parse_hex(range.substr(dots + 2));
    if (!start || !end) return;
    blocks.push_back({*start, *end, trim(line.substr(semicolon + 1))});
  });
  return blocks;
}

// Both tables are never freed: detached threads may still read them while the process exits.
std::span<const CharName> unicode_names() {
  static const std::vector<CharName>& names =
      *new std::vector<CharName>(parse_unicode_names(embedded::UnicodeNamesText));
  return names;
}

std::span<const UnicodeBlock> unicode_blocks() {
  static const std::vector<UnicodeBlock>& blocks =
      *new std::vector<UnicodeBlock>(parse_unicode_blocks(embedded::UnicodeBlocksText));
  return blocks;
}

std::optional<std::string_view> unicode_char_name(char32_t c) {
  const auto names = unicode_names();
  const auto it = std::lower_bound(
      names.begin(), names.end(), c,
      [](const CharName& entry, char32_t value) { return entry.codepoint < value; });
  if (it == names.end() || it->codepoint != c) return std::nullopt;
  return it->name;
}

std::optional<std::string_view> unicode_block_name(char32_t c) {
  const auto blocks = unicode_blocks();
  // The last block that starts at or before c.
  const auto it = std::upper_bound(
      blocks.begin(), blocks.end(), c,
      [](char32_t value, const UnicodeBlock& block) { return value < block.start; });
  if (it == blocks.begin()) return std::nullopt;
  const UnicodeBlock& block = *std::prev(it);
  if (block.end < c) return std::nullopt;
  return block.name;
}

}  // namespace tolvane
