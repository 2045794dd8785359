/*
 * Reads big-endian fields from an in-memory sfnt font file or "ttcf" collection to count its faces
 * and to find the bytes of a tagged table in one face. sfnt_face_count decides how many faces
 * exist, and find_sfnt_table uses that count to reject bad face indices before walking the table
 * directory. Each read is checked against the span's size, and truncated input yields nullopt or
 * zero.
 */
#include "test_support/sfnt_tables.h"

#include <cstring>

namespace tolvane::testing {
namespace {

std::optional<std::uint32_t> u32_at(std::span<const std::uint8_t> b, std::uint64_t at) {
  // The sum is 64-bit, so an offset near the 32-bit limit cannot wrap past the check.
  if (at + 4 > b.size()) return std::nullopt;
  return (std::uint32_t{b[at]} << 24) | (std::uint32_t{b[at + 1]} << 16) |
         (std::uint32_t{b[at + 2]} << 8) | b[at + 3];
}

std::optional<std::uint16_t> u16_at(std::span<const std::uint8_t> b, std::uint64_t at) {
  if (at + 2 > b.size()) return std::nullopt;
  return static_cast<std::uint16_t>((b[at] << 8) | b[at + 1]);
}

bool is_collection(std::span<const std::uint8_t> file) {
  return file.size() >= 4 && std::memcmp(file.data(), "ttcf", 4) == 0;
}

}  // namespace

std::uint32_t sfnt_face_count(std::span<const std::uint8_t> file) {
  // A collection stores its face count at byte 8; if the file is too short to hold it, the count
  // is 0.
  if (is_collection(file)) return u32_at(file, 8).value_or(0);
  const auto version = u32_at(file, 0);
  if (!version) return 0;
  // A single-face file counts as one face only when its first word is one of three accepted
  // version values.
  return *version == 0x00010000 || *version == 0x4F54544F || *version == 0x74727565 ? 1 : 0;
}

std::optional<std::span<const std::uint8_t>> find_sfnt_table(std::span<const std::uint8_t> file,
                                                             std::uint32_t face,
                                                             std::string_view tag) {
  if (tag.size() != 4 || face >= sfnt_face_count(file)) return std::nullopt;
  std::uint64_t directory = 0;
  if (is_collection(file)) {
    // Per-face directory offsets start at byte 12, four bytes each, so face 2 reads at byte 20.
    const auto offset = u32_at(file, 12 + 4 * std::uint64_t{face});
    if (!offset) return std::nullopt;
    directory = *offset;
  }
  const auto tables = u16_at(file, directory + 4);
  if (!tables) return std::nullopt;
  for (std::uint64_t i = 0; i < *tables; ++i) {
    // Table records are 16 bytes each, starting 12 bytes into the directory; with the directory at
    // 0, record 1 sits at byte 28.
    const std::uint64_t record = directory + 12 + 16 * i;
    if (record + 16 > file.size()) return std::nullopt;
    if (std::memcmp(file.data() + record, tag.data(), 4) != 0) continue;
    // The check above keeps the record inside the file, so these reads always succeed.
    const std::uint64_t offset = *u32_at(file, record + 8);
    const std::uint64_t length = *u32_at(file, record + 12);
    if (offset + length > file.size()) return std::nullopt;
    return file.subspan(offset, length);
  }
  return std::nullopt;
}

}  // namespace tolvane::testing
