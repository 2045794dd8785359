#pragma once

#include "fontindex/face_record.h"
#include "langs/catalogue.h"

namespace tolvane::previews_detail {

// The catalogue language a face is previewed in, or null: the one call the loader makes. It
// stands in for the library model's preview_language_for_scripts, which becomes its body once
// the model is part of the build.
const CatalogueLanguage* preview_language(const FaceRecord& face);

}  // namespace tolvane::previews_detail
