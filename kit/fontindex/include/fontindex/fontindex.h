#pragma once

// The public interface of the font reader.

#include "fontindex/arabic_readiness.h"
#include "fontindex/cmap.h"
#include "fontindex/coverage.h"
#include "fontindex/face_json.h"
#include "fontindex/face_record.h"
#include "fontindex/layout_walk.h"
#include "fontindex/limits.h"
#include "fontindex/readers.h"
#include "fontindex/table_map.h"
#include "fontindex/name_table.h"
#include "fontindex/fvar.h"
#include "fontindex/cff.h"
