#pragma once

// The OS/2 and Windows metrics table ('OS/2'): weight, width, style bits, embedding
// permissions, typographic metrics, heights and code pages. The table is optional.

#include <cstdint>
#include <optional>

#include "fontindex/face_record.h"
#include "fontindex/limits.h"
#include "fontindex/readers.h"
#include "fontindex/table_map.h"

namespace tolvane {

// The fields of the 78 bytes that every version holds.
struct Os2Table {
  ByteView bytes;  // the whole table
  std::uint16_t version = 0;
  std::uint16_t weight_class = 0;
  std::uint16_t width_class = 0;
  std::uint16_t fs_type = 0;
  std::uint16_t fs_selection = 0;
  std::int16_t typo_ascender = 0;
  std::int16_t typo_descender = 0;
  std::int16_t typo_line_gap = 0;
};

// Nothing when the face has no OS/2 table; fails with "OS/2" when it is shorter than 78 bytes.
FontResult<std::optional<Os2Table>> read_os2_table(const TableMap& tables);

struct Os2Heights {
  std::int16_t x_height = 0;
  std::int16_t cap_height = 0;
};

// sxHeight and sCapHeight, which versions 2 and later hold; nothing for an older version.
// Fails with "table bounds" when the table ends before them.
FontResult<std::optional<Os2Heights>> read_os2_heights(const Os2Table& os2);

// ulCodePageRange1, which versions 1 and later hold; nothing for version 0. Takes the table's
// bytes unchecked: fails with "table bounds" when they end before the version or the range.
FontResult<std::optional<std::uint32_t>> read_os2_code_page_range(ByteView os2);

FsType decode_fs_type(std::uint16_t raw);

}  // namespace tolvane
