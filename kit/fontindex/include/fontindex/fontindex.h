#pragma once

// The public interface of the font reader.

#include "fontindex/face_json.h"
#include "fontindex/face_record.h"
#include "fontindex/limits.h"
#include "fontindex/readers.h"
#include "fontindex/table_map.h"
