/*
 * Turns a scanned face list into the library model, sorting the faces first so that the face
 * numbers in the families and the search index refer to the final order.
 */
#include "model/library_step.h"

#include <utility>

#include "base/parallel.h"
#include "model/face_search.h"

namespace tolvane {

LibraryModel build_library_model(std::vector<FaceRecord> faces, bool show_system_private_fonts) {
  LibraryModel model;
  if (faces.size() >= 2) sort_face_list(faces);
  run_side_by_side([&] { model.families = build_families(faces, show_system_private_fonts); },
                   [&] { model.search_index = build_search_index(face_search_entries(faces)); });
  // The move has to come after both builders, because they read faces by reference.
  model.faces = std::move(faces);
  return model;
}

}  // namespace tolvane
