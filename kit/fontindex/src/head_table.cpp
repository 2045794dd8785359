/*
 * Reads the head fields used by the index (magic number, units per em, created and modified times,
 * style bits) from fixed offsets. check_head_table separately requires the fixed magic value and
 * units per em within 16..16384.
 */
#include "fontindex/head_table.h"

#include "fontindex/readers.h"

namespace tolvane {

FontResult<HeadTable> read_head_table(const TableMap& tables) {
  const auto head = tables.find("head");
  // The last field read ends at byte 46, so a 54-byte minimum leaves every read in range.
  if (!head || head->size() < 54) return fail(FontIndexError::malformed("head"));
  HeadTable out;
  out.magic_number = TV_TRY(read_u32_at(*head, 12));
  out.units_per_em = TV_TRY(read_u16_at(*head, 18));
  out.created = TV_TRY(read_i64_at(*head, 20));
  out.modified = TV_TRY(read_i64_at(*head, 28));
  out.mac_style = TV_TRY(read_u16_at(*head, 44));
  return out;
}

FontResult<void> check_head_table(const HeadTable& head) {
  if (head.magic_number != 0x5F0F3CF5 || head.units_per_em < 16 || head.units_per_em > 16384)
    return fail(FontIndexError::malformed("head magic or unitsPerEm"));
  return {};
}

}  // namespace tolvane
