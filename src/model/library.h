#pragma once

// The library model: names and the name order, families, language support and sections, the
// navigation filter, the search query, and the search entries of the faces. Link the CMake
// target tolvane_model, which brings the search library and the font reader with it.

#include "model/face_search.h"
#include "model/families.h"
#include "model/filters.h"
#include "model/languages.h"
#include "model/library_step.h"
#include "model/names.h"
#include "model/nav_view.h"
#include "search/search.h"
