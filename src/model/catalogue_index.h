#pragma once

// The place of a catalogue code in the catalogue, looked up in constant time: families, search
// entries and sections ask it for every coverage row of every face.

#include <cstddef>
#include <optional>
#include <string_view>

#include "langs/catalogue.h"

namespace tolvane::model_detail {

// The index of the catalogue row whose code equals `code` byte for byte.
std::optional<std::size_t> catalogue_index(std::string_view code);

// Sets of catalogue languages are kept as bits of a 32-bit word.
static_assert(kCatalogueSize <= 32);

}  // namespace tolvane::model_detail
