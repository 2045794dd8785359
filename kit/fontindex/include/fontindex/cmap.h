#pragma once

// Our own reader of the "cmap" table: encoding records, subtable checks, lookups and a streamed
// walk of the (code point, glyph) pairs of the formats 0, 4, 6, 10, 12 and 13. No library's
// idea of a character map is used; every read stays inside the cmap table's bytes.

#include <cstdint>
#include <optional>
#include <vector>

#include "fontindex/readers.h"

namespace tolvane {

struct CmapEncodingRecord {
  std::uint16_t platform_id = 0;
  std::uint16_t encoding_id = 0;
  std::uint32_t offset = 0;  // from the start of the cmap table

  bool operator==(const CmapEncodingRecord&) const = default;
};

// The encoding records in stored order; nothing when the table is shorter than its 4-byte
// header or its numTables records (8 bytes each) do not all fit.
std::optional<std::vector<CmapEncodingRecord>> read_cmap_encoding_records(ByteView cmap);

// One subtable of a cmap table: what the face builder selects as the face's character map and
// hands to the coverage, the preview metrics and the glyph pages. A plain value that borrows
// the font's bytes; it never outlives them.
struct CharacterMap {
  ByteView bytes;  // from the subtable's offset to the end of the cmap table
  std::uint16_t format = 0;
  std::uint16_t platform_id = 0;
  std::uint16_t encoding_id = 0;
  bool symbol = false;  // the Windows symbol encoding (3, 0)
};

// The fixed header size of a subtable format (0: 262, 2: 518, 4: 16, 6: 10, 8: 8208, 10: 20,
// 12 and 13: 16, 14: 10); nothing for any other format.
std::optional<std::uint32_t> cmap_header_size(std::uint16_t format) noexcept;

// Opens the subtable of one record: nothing when its offset is 0 or beyond the table, or when
// the bytes from the offset to the end of the table do not hold its format and the fixed header
// of that format (an unknown format never opens).
std::optional<CharacterMap> open_cmap_subtable(ByteView cmap, const CmapEncodingRecord& record);

// Whether everything the header declares (format 4 segments, the glyph arrays of formats 6 and
// 10, the groups of formats 12 and 13) also fits. Formats 2, 8 and 14 are not decoded here:
// their fixed header is all that is checked.
bool cmap_subtable_fits(const CharacterMap& map) noexcept;

// The rank of an encoding record when a face's Unicode or symbol map is chosen: (3, 0) 3;
// (0, 4), (0, 6) and (3, 10) 2; any other platform 0 encoding except 5, platform 2, and (3, 1)
// 1; everything else 0 (never chosen).
int face_cmap_rank(std::uint16_t platform_id, std::uint16_t encoding_id) noexcept;

// The face builder's choice of the character map: the records are considered from the last to
// the first; one counts only when its subtable opens, fits and has format 4, 12 or 13, and it
// replaces the choice only when it ranks strictly higher, so among records of equal rank the
// last one wins. Nothing when no record qualifies (the builder's "no supported cmap") or the
// record list does not fit.
std::optional<CharacterMap> select_face_cmap(ByteView cmap);

// The glyph of one code point through the subtable alone (binary search for formats 4, 12 and
// 13); nothing when it is not mapped, maps to glyph 0, or the format is not decoded here.
std::optional<std::uint32_t> cmap_subtable_glyph(const CharacterMap& map, char32_t c) noexcept;

// The face's lookup: as above, and for a symbol map a code point below U+0100 that is not
// mapped is looked up again as U+F000 plus the code point.
std::optional<std::uint32_t> cmap_lookup(const CharacterMap& map, char32_t c) noexcept;

struct CmapMapping {
  char32_t code_point = 0;
  std::uint32_t glyph_id = 0;  // never 0

  bool operator==(const CmapMapping&) const = default;
};

// The (code point, glyph) pairs of a subtable, one at a time, never materialised; the caller
// stops whenever it likes and charges its own budget per pair. Glyph 0 is skipped, and so are
// code points above U+10FFFF. The ranged formats (4, 12, 13) are walked in stored order with a
// high-water mark: a code point at or below one already walked is not visited again, so a
// well-formed (ascending) subtable yields ascending code points, each once, and a hostile one
// costs at most one step per code point plus one per segment or group. Formats 2, 8 and 14
// yield nothing; entries, segments or groups that do not fit in the table are not walked.
class CmapWalk {
 public:
  explicit CmapWalk(const CharacterMap& map) noexcept;

  // The next pair, or nothing once the subtable is exhausted (and ever after).
  std::optional<CmapMapping> next() noexcept;

 private:
  std::optional<CmapMapping> next_format4() noexcept;
  std::optional<CmapMapping> next_group() noexcept;

  CharacterMap map_;
  std::uint64_t count_ = 0;       // entries, segments or groups to walk
  std::uint64_t index_ = 0;       // the next one
  std::uint64_t first_code_ = 0;  // formats 6 and 10: the code point of entry 0
  // The open segment or group of a ranged format.
  bool in_range_ = false;
  std::uint64_t code_ = 0;         // next code point in it
  std::uint64_t range_start_ = 0;  // its first code point
  std::uint64_t range_end_ = 0;    // its last code point, inclusive
  std::uint64_t range_glyph_ = 0;  // formats 12 and 13: startGlyphID
  std::uint64_t next_code_ = 0;    // the high-water mark
};

}  // namespace tolvane
