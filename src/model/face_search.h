#pragma once

// One search item per face: its display name and Arabic family name scored in full, and as
// aliases its other names, the languages it covers (code, names, script and "lang:" form), its
// Arabic style in English and Arabic, and its layout feature tags.

#include <span>
#include <vector>

#include "fontindex/face_record.h"
#include "search/index.h"

namespace tolvane {

// One item per face, in list order; item i has the id "i" and category 1.
std::vector<SearchItem> face_search_entries(std::span<const FaceRecord> faces);

}  // namespace tolvane
