#pragma once

// The face-library step of the per-frame update: the faces of a library in face order, their
// search index and their families.

#include <vector>

#include "fontindex/face_record.h"
#include "model/families.h"
#include "search/index.h"

namespace tolvane {

struct LibraryModel {
  std::vector<FaceRecord> faces;  // in face order
  SearchIndex search_index;
  std::vector<Family> families;
};

// Sorts the faces, then builds the search index and the families from them side by side (both
// only read the sorted faces, so the result is that of building one after the other).
LibraryModel build_library_model(std::vector<FaceRecord> faces, bool show_system_private_fonts);

}  // namespace tolvane
