#pragma once

// The font header ('head'): what a face record takes from it, and the checks every face passes.

#include <cstdint>

#include "fontindex/limits.h"
#include "fontindex/table_map.h"

namespace tolvane {

struct HeadTable {
  std::uint32_t magic_number = 0;
  std::uint16_t units_per_em = 0;
  std::int64_t created = 0;   // seconds since 1904-01-01
  std::int64_t modified = 0;  // seconds since 1904-01-01
  std::uint16_t mac_style = 0;
};

// Fails with "head" when the face has no head table or one shorter than its 54 bytes.
FontResult<HeadTable> read_head_table(const TableMap& tables);

// Fails with "head magic or unitsPerEm" unless the magic number is 0x5F0F3CF5 and units per
// em lie within 16 to 16384. Apart from the read, so that a face missing maxp reports that first.
FontResult<void> check_head_table(const HeadTable& head);

}  // namespace tolvane
