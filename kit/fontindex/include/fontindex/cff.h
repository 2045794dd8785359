#pragma once

// Structural checks of a face's 'CFF ' table and whether its charstrings carry hints.

#include <cstdint>
#include <optional>

#include "fontindex/limits.h"
#include "fontindex/readers.h"

namespace tolvane {

// A CFF INDEX: `count` objects, each spanning offset i to offset i + 1 counted from the byte
// before `data`. Views into the table; the offsets may stop short where the table ends.
struct CffIndex {
  std::uint32_t count = 0;
  std::uint8_t off_size = 0;  // 1 to 4 when count > 0
  ByteView offsets;           // at most (count + 1) × off_size bytes
  ByteView data;              // from the byte after the offsets to the end of the table

  // Object i, or nothing when it is unavailable: an offset unreadable (or 0), its end before
  // its start, or its end past the data.
  std::optional<ByteView> object(std::uint32_t i) const;
};

// The INDEX at `offset` of `table`, or nothing when none can be made there: fewer than 2 bytes,
// exactly 2 with a non-zero count, or an offSize outside 1 to 4.
std::optional<CffIndex> make_cff_index(ByteView table, std::uint64_t offset);

// Checks the table (`cff`: the 'CFF ' table's bytes from the face's table map) and returns
// whether a hint operator occurs in its CharStrings INDEX, the local subroutines of any Private
// DICT reached, or its global subroutines. `num_glyphs` is maxp's numGlyphs; the CharStrings
// INDEX must hold exactly that many objects. Every DICT entry, INDEX object and charstring
// token costs one work item and every Font DICT its length in metadata bytes, so a large table
// ends in the work limit. Fails with a malformed-font reason ("CFF", "CFF top dictionary
// count", "CFF top dictionary", "CFF dictionary", "CFF private dictionary", "CFF index",
// "CFF glyph count", "cyclic CFF dictionary", "CFF font dictionary", "missing CFF
// charstrings", "CFF program index", "table offset", "table bounds") or a limit of the budget.
FontResult<bool> parse_cff(ByteView cff, std::uint32_t num_glyphs, Budget& budget);

// Whether any object of `index` contains a hint operator (hstem, vstem, hstemhm, hintmask,
// cntrmask, vstemhm), by one linear token walk per object: no subroutine is followed. Each
// object and each token costs one work item; every object is walked, also after a hint.
FontResult<bool> scan_cff_charstrings(const CffIndex& index, Budget& budget);

}  // namespace tolvane
