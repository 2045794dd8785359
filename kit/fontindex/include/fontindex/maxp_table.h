#pragma once

// The maximum profile ('maxp'): the face's glyph count.

#include <cstdint>

#include "fontindex/limits.h"
#include "fontindex/table_map.h"

namespace tolvane {

// Fails with "maxp" when the face has no maxp table or one shorter than 6 bytes, with the
// Glyphs limit when the count is over `max_glyphs`, and with "empty glyph repertoire" for none.
FontResult<std::uint16_t> read_glyph_count(const TableMap& tables, const Limits& limits);

}  // namespace tolvane
