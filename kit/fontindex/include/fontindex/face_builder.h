#pragma once

// One SFNT face of a font file becomes one FaceRecord. The order of the checks decides which
// error a damaged file reports; the first one ends the file.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

#include "fontindex/face_record.h"
#include "fontindex/limits.h"
#include "fontindex/os2_table.h"
#include "fontindex/readers.h"
#include "fontindex/table_map.h"

namespace tolvane {

FontResult<FaceRecord> build_face_record(ByteView file, std::uint64_t face_offset, const FaceId& id,
                                         const std::filesystem::path& path, bool collection,
                                         Budget& budget);

// 0x00010000, 'OTTO' or 'true': the first four bytes of a single SFNT face.
bool is_sfnt_version(std::uint32_t tag);

// The face's table directory: the tag map (slices of `file`) and the rows sorted by tag.
struct TableDirectory {
  TableMap tables;
  std::vector<TableEntry> rows;
};
FontResult<TableDirectory> read_table_directory(ByteView file, std::uint64_t face_offset,
                                                Budget& budget);

// The table directory of face `face_index` of a whole font file (a single face or a
// collection); nothing when the container or the directory does not read. The second form
// charges a budget of its own under the default limits.
std::optional<TableDirectory> read_face_directory(ByteView file, std::uint32_t face_index,
                                                  Budget& budget);
std::optional<TableDirectory> read_face_directory(ByteView file, std::uint32_t face_index);

FontResult<ByteView> require_table(const TableMap& tables, std::string_view tag);
FontResult<std::uint16_t> read_optional_u16(std::optional<ByteView> table, std::uint64_t offset);
FontResult<CmapKind> classify_cmap(bool symbol, std::optional<ByteView> os2,
                                   const FaceNames& names);
bool find_arabic_coverage(const std::vector<ScriptCoverage>& scripts);

}  // namespace tolvane
