/*
 * Reads ascender, descender and line gap from an hhea table of at least 36 bytes, and keeps the
 * table's bytes alongside them.
 */
#include "fontindex/hhea_table.h"

namespace tolvane {

FontResult<HheaTable> read_hhea_table(const TableMap& tables) {
  const auto hhea = tables.find("hhea");
  if (!hhea || hhea->size() < 36) return fail(FontIndexError::malformed("hhea"));
  HheaTable out;
  out.bytes = *hhea;
  out.ascender = TV_TRY(read_i16_at(*hhea, 4));
  out.descender = TV_TRY(read_i16_at(*hhea, 6));
  out.line_gap = TV_TRY(read_i16_at(*hhea, 8));
  return out;
}

}  // namespace tolvane
