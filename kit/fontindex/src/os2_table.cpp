/*
 * Reads the OS/2 table into an Os2Table that keeps the raw bytes next to the decoded fields, so
 * read_os2_heights can later take version 2 fields from those same bytes. read_os2_code_page_range
 * reads straight from a byte view instead. decode_fs_type splits the fsType word into an embedding
 * level and two flags.
 */
#include "fontindex/os2_table.h"

namespace tolvane {

FontResult<std::optional<Os2Table>> read_os2_table(const TableMap& tables) {
  const auto os2 = tables.find("OS/2");
  // A missing OS/2 table is not an error and gives an empty optional. A present table shorter than
  // 78 bytes fails, and 78 bytes covers every offset read below.
  if (!os2) return std::optional<Os2Table>();
  if (os2->size() < 78) return fail(FontIndexError::malformed("OS/2"));
  Os2Table out;
  out.bytes = *os2;
  out.version = TV_TRY(read_u16_at(*os2, 0));
  out.weight_class = TV_TRY(read_u16_at(*os2, 4));
  out.width_class = TV_TRY(read_u16_at(*os2, 6));
  out.fs_type = TV_TRY(read_u16_at(*os2, 8));
  out.fs_selection = TV_TRY(read_u16_at(*os2, 62));
  out.typo_ascender = TV_TRY(read_i16_at(*os2, 68));
  out.typo_descender = TV_TRY(read_i16_at(*os2, 70));
  out.typo_line_gap = TV_TRY(read_i16_at(*os2, 72));
  return std::optional(out);
}

FontResult<std::optional<Os2Heights>> read_os2_heights(const Os2Table& os2) {
  // Heights are read only from version 2 on. The reads at 86 and 88 still go through the checked
  // readers, so a version 2 table cut off at 78 bytes returns their error instead of reading past
  // the end.
  if (os2.version < 2) return std::optional<Os2Heights>();
  Os2Heights out;
  out.x_height = TV_TRY(read_i16_at(os2.bytes, 86));
  out.cap_height = TV_TRY(read_i16_at(os2.bytes, 88));
  return std::optional(out);
}

FontResult<std::optional<std::uint32_t>> read_os2_code_page_range(ByteView os2) {
  const auto bounds = [] { return fail(FontIndexError::malformed("table bounds")); };
  if (os2.size() < 2) return bounds();
  // Version 0 returns the empty optional before the length check. Any other version needs 82
  // bytes, which covers the u32 at 78.
  if (TV_TRY(read_u16_at(os2, 0)) == 0) return std::optional<std::uint32_t>();
  if (os2.size() < 82) return bounds();
  return std::optional(TV_TRY(read_u32_at(os2, 78)));
}

FsType decode_fs_type(std::uint16_t raw) {
  FsType fs;
  fs.raw = raw;
  // Bits 1 to 3 (mask 0x000E) choose the level. Only no bit or a single bit maps to a known level,
  // so for example 0x0006 gives Unknown. Bit 0 is ignored.
  switch (raw & 0x000E) {
    case 0x0000: fs.embedding = Embedding::Installable; break;
    case 0x0002: fs.embedding = Embedding::Restricted; break;
    case 0x0004: fs.embedding = Embedding::PreviewPrint; break;
    case 0x0008: fs.embedding = Embedding::Editable; break;
    default: fs.embedding = Embedding::Unknown; break;
  }
  // These two flags are read whatever the embedding bits hold.
  fs.no_subsetting = (raw & 0x0100) != 0;
  fs.bitmap_only = (raw & 0x0200) != 0;
  return fs;
}

}  // namespace tolvane
