#pragma once

// The public interface of the font reader: a font file or its bytes become face records
// (parse_font_file, parse_font_bytes, parse_faces) within the bounds of a Limits value, or one
// error with its display text (font_index_error_text); write_face_record gives a record's JSON.

#include <string>

#include "fontindex/arabic_readiness.h"
#include "fontindex/cff.h"
#include "fontindex/cmap.h"
#include "fontindex/coverage.h"
#include "fontindex/face_builder.h"
#include "fontindex/face_json.h"
#include "fontindex/face_record.h"
#include "fontindex/font_file.h"
#include "fontindex/fvar.h"
#include "fontindex/layout_walk.h"
#include "fontindex/limits.h"
#include "fontindex/name_table.h"
#include "fontindex/outlines.h"
#include "fontindex/readers.h"
#include "fontindex/table_map.h"

namespace tolvane {

// Appends the record's JSON object (the font cache's compact form) to `out`. Fails only when
// the path is not valid UTF-8, and then leaves `out` as it was.
inline json::JsonResult<void> write_face_record(const FaceRecord& record, std::string& out) {
  const std::size_t size = out.size();
  json::Writer writer(out);
  auto written = write_face_record(writer, record);
  if (!written) out.resize(size);
  return written;
}

}  // namespace tolvane
