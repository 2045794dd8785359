#pragma once

// The variation axes and named instances of a face's fvar table.

#include <cstdint>
#include <vector>

#include "fontindex/face_record.h"
#include "fontindex/limits.h"
#include "fontindex/name_table.h"
#include "fontindex/readers.h"
#include "fontindex/table_map.h"

namespace tolvane {

struct FvarData {
  std::vector<Axis> axes;
  std::vector<Instance> instances;
};

// Reads the fvar table of a face's table map; both lists are empty, and nothing is charged,
// when the face has no fvar. Axis and instance names come from `names`, the index that
// `parse_name_table` filled for the same face. Charges one work item per axis and per
// instance record, 4 metadata bytes per instance coordinate, and what the name lookups charge.
// Fails with "fvar", "fvar arrays", "table bounds", "fvar record size", "fvar axis range",
// "fvar instance coordinates" or a limit of the budget.
FontResult<FvarData> parse_fvar(const TableMap& tables, const NameIndex& names, Budget& budget);

// The 16.16 fixed value as the nearest float (ties to even); every such value is finite.
float fixed_to_f32(std::int32_t fixed);

// A run of big-endian 16.16 values as floats; a trailing partial value is ignored.
std::vector<float> fixed_to_f32_coords(ByteView run);

}  // namespace tolvane
