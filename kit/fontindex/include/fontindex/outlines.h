#pragma once

// What the face builder learns from a face's glyph data: outline format, hinting, and the
// vertical metrics and measured body heights that size previews.

#include <cstdint>
#include <functional>
#include <optional>

#include "fontindex/face_record.h"
#include "fontindex/limits.h"
#include "fontindex/readers.h"
#include "fontindex/table_map.h"

namespace tolvane {

struct OutlineInfo {
  FontFormat format = FontFormat::Ttf;
  bool hinted = false;
};

// The outline format and hinting; requires glyf when the face has neither CFF nor CFF2.
FontResult<OutlineInfo> outline_step(const TableMap& tables, bool collection,
                                     std::uint32_t num_glyphs, Budget& budget);

// Non-empty fpgm or prep, or any glyph (simple or composite) with instructions.
FontResult<bool> detect_truetype_hinting(const TableMap& tables, std::uint32_t num_glyphs,
                                         Budget& budget);

// Maps a character to its glyph id through the face's character map; 0 when unmapped.
using GlyphLookup = std::function<std::uint32_t(char32_t)>;

FontResult<PreviewMetrics> measure_preview_metrics(const TableMap& tables,
                                                   const GlyphLookup& lookup, ByteView hhea,
                                                   std::optional<ByteView> os2,
                                                   const CmapKind& cmap_kind,
                                                   const Metrics& metrics, Budget& budget);

}  // namespace tolvane
