#pragma once

// The horizontal header ('hhea'): the face's vertical metrics before OS/2 overrides them.

#include <cstdint>

#include "fontindex/limits.h"
#include "fontindex/readers.h"
#include "fontindex/table_map.h"

namespace tolvane {

struct HheaTable {
  ByteView bytes;  // the whole table, 36 bytes at least
  std::int16_t ascender = 0;
  std::int16_t descender = 0;
  std::int16_t line_gap = 0;
};

// Fails with "hhea" when the face has no hhea table or one shorter than its 36 bytes.
FontResult<HheaTable> read_hhea_table(const TableMap& tables);

}  // namespace tolvane
