#pragma once

// The PostScript table ('post'): optional, and nothing of it goes into a face record.

#include "fontindex/limits.h"
#include "fontindex/table_map.h"

namespace tolvane {

// Fails with "post" when the face has a post table shorter than its 32-byte header.
FontResult<void> check_post_table(const TableMap& tables);

}  // namespace tolvane
