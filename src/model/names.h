#pragma once

// The names of a face and the one name order of the library: the display name (what a family
// is known by), the style name (one member of a family), the normalised form used for grouping,
// the style key that puts the regular member first, the system-private test, and
// compare_names, which puts every non-Arabic name before every Arabic one and orders Arabic
// names with an Arabic collator.

#include <compare>
#include <cstdint>
#include <string>
#include <string_view>

#include "fontindex/face_record.h"

namespace tolvane {

// The first usable name of IDs 16, 21, 1, 4, 6 (present and not blank), as stored, spaces
// included; "Unnamed font" when none is usable.
const std::string& display_name(const FaceRecord& face);

// The first usable name of IDs 17, 22, 2, as stored; otherwise weight, width and slope, as in
// "400 5 Upright".
std::string style_name(const FaceRecord& face);

// Runs of White_Space become one space, none at the ends, then the full lower-case mapping.
std::string normalize_name(std::string_view text);

// Whether the first letter (ASCII, or Alphabetic from U+00AA on) is in an Arabic block.
bool is_arabic_initial(std::string_view text);

// Non-Arabic-initial names first; two Arabic-initial names by the Arabic collator; then the
// normalised bytes, then the raw bytes. Equal only for byte-identical texts.
std::strong_ordering compare_names(std::string_view a, std::string_view b);

// Compared field by field: upright first, then the weight nearest 400, the width nearest 5,
// and a style called regular (or book, roman, normal).
struct StyleSortKey {
  bool sloped = false;
  std::uint16_t weight_distance = 0;
  std::uint16_t width_distance = 0;
  bool non_regular = false;

  auto operator<=>(const StyleSortKey&) const = default;
};

StyleSortKey style_sort_key(const FaceRecord& face);

// Hidden unless the user asks: a display name or a file name that begins with ".".
bool is_system_private(const FaceRecord& face);

}  // namespace tolvane
