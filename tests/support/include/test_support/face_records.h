#pragma once

#include <cstddef>
#include <random>

#include "fontindex/face_record.h"

namespace tolvane::testing {

// A face record shaped like those of an installed font library (Noto-like names, tables,
// features, 31 language rows, Arabic analysis for Arabic families), different for each n.
FaceRecord realistic_face_record(std::mt19937& rng, std::size_t n);

}  // namespace tolvane::testing
