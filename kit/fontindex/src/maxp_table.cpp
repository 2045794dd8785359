/*
 * Reads the glyph count at offset 4 of a maxp table of at least 6 bytes. A count above max_glyphs
 * fails as a limit error before a count of zero fails as malformed.
 */
#include "fontindex/maxp_table.h"

#include "fontindex/readers.h"

namespace tolvane {

FontResult<std::uint16_t> read_glyph_count(const TableMap& tables, const Limits& limits) {
  const auto maxp = tables.find("maxp");
  if (!maxp || maxp->size() < 6) return fail(FontIndexError::malformed("maxp"));
  const std::uint16_t num_glyphs = TV_TRY(read_u16_at(*maxp, 4));
  if (num_glyphs > limits.max_glyphs)
    return fail(FontIndexError::limit_exceeded(LimitKind::Glyphs, limits.max_glyphs, num_glyphs));
  if (num_glyphs == 0) return fail(FontIndexError::malformed("empty glyph repertoire"));
  return num_glyphs;
}

}  // namespace tolvane
