/*
 * Maps a catalogue code to its row in the catalogue. The first call builds one shared table: codes
 * of exactly two lower-case ASCII letters go into a 676-slot array indexed by their letters, and
 * every other code goes into a short list. Lookups read the array directly for two-byte codes and
 * scan the list otherwise.
 */
#include "model/catalogue_index.h"

#include <array>
#include <cstdint>

namespace tolvane::model_detail {
namespace {

// Two-letter codes by their letters, and the longer codes by text: every coverage row of
// every face is looked up, so no hashing.
struct Table {
  std::array<std::int8_t, 26 * 26> two_letters;
  std::array<std::pair<std::string_view, std::size_t>, kCatalogueSize> longer;
  std::size_t longer_count = 0;
};

constexpr bool lower_letter(char c) {
  return c >= 'a' && c <= 'z';
}

const Table& table() {
  // The table is built once on first call and never freed, so the reference stays valid for the
  // rest of the process.
  static const Table& t = *[] {
    auto* out = new Table;
    // -1 marks a letter pair with no row; an int8 slot is enough because the header asserts at
    // most 32 catalogue rows.
    out->two_letters.fill(-1);
    const auto rows = catalogue_languages();
    for (std::size_t i = 0; i < rows.size(); ++i) {
      const std::string_view code = rows[i].code;
      if (code.size() == 2 && lower_letter(code[0]) && lower_letter(code[1]))
        out->two_letters[(code[0] - 'a') * 26 + (code[1] - 'a')] = static_cast<std::int8_t>(i);
      else
        out->longer[out->longer_count++] = {code, i};
    }
    return out;
  }();
  return t;
}

}  // namespace

std::optional<std::size_t> catalogue_index(std::string_view code) {
  const Table& t = table();
  if (code.size() == 2) {
    if (!lower_letter(code[0]) || !lower_letter(code[1])) return std::nullopt;
    // For "ar", 'a' is 0 and 'r' is 17, so the slot is 0*26+17 = 17.
    const std::int8_t at = t.two_letters[(code[0] - 'a') * 26 + (code[1] - 'a')];
    if (at < 0) return std::nullopt;
    return static_cast<std::size_t>(at);
  }
  // Codes of any other length are compared in full against the list, in catalogue order.
  for (std::size_t k = 0; k < t.longer_count; ++k)
    if (t.longer[k].first == code) return t.longer[k].second;
  return std::nullopt;
}

}  // namespace tolvane::model_detail
