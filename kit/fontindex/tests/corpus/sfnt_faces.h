#pragma once

// The faces of a corpus font file with their table maps, read just far enough for tests of
// single tables.

#include <cstdint>
#include <vector>

#include "fontindex/readers.h"
#include "fontindex/table_map.h"

namespace tolvane::testing {

struct SfntFace {
  std::uint32_t index = 0;
  TableMap tables;  // slices of the file's bytes
};

// Every face of a single SFNT or a 'ttcf' collection; a face whose directory cannot be read
// is left out.
inline std::vector<SfntFace> sfnt_faces(ByteView file) {
  std::vector<std::uint64_t> offsets;
  const auto tag = read_u32_at(file, 0);
  if (!tag) return {};
  if (*tag == 0x74746366) {  // 'ttcf'
    const std::uint32_t count = read_u32_at(file, 8).value_or(0);
    for (std::uint32_t i = 0; i < count; ++i) {
      const auto offset = read_u32_at(file, 12 + 4 * std::uint64_t{i});
      if (!offset) break;
      offsets.push_back(*offset);
    }
  } else {
    offsets.push_back(0);
  }
  std::vector<SfntFace> faces;
  for (std::uint32_t i = 0; i < offsets.size(); ++i) {
    const auto num_tables = read_u16_at(file, offsets[i] + 4);
    if (!num_tables) continue;
    SfntFace face{i, {}};
    for (std::uint64_t t = 0; t < *num_tables; ++t) {
      const std::uint64_t r = offsets[i] + 12 + 16 * t;
      const auto name = read_tag_string(file, r);
      const auto offset = read_u32_at(file, r + 8);
      const auto length = read_u32_at(file, r + 12);
      if (!name || !offset || !length) break;
      const auto bytes = slice_range(file, *offset, *length);
      if (bytes) face.tables.insert(*name, *bytes);
    }
    faces.push_back(std::move(face));
  }
  return faces;
}

}  // namespace tolvane::testing
