#pragma once

// Reads a real font file's table directory, for corpus tests that need a table's bytes before
// (or without) the face builder. Bounds-checked; a damaged file yields nothing.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace tolvane::testing {

// 1 for a single SFNT face, numFonts for a 'ttcf' collection, 0 for anything else.
std::uint32_t sfnt_face_count(std::span<const std::uint8_t> file);

// The bytes of table `tag` of face `face`, when its directory lists it inside the file.
std::optional<std::span<const std::uint8_t>> find_sfnt_table(std::span<const std::uint8_t> file,
                                                             std::uint32_t face,
                                                             std::string_view tag);

}  // namespace tolvane::testing
