#pragma once

// The public interface of the font reader.

#include "fontindex/cmap.h"
#include "fontindex/coverage.h"
#include "fontindex/face_record.h"
#include "fontindex/limits.h"
#include "fontindex/readers.h"
#include "fontindex/table_map.h"
