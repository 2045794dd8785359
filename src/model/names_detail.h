#pragma once

// Pieces of the name operations for the model's own use and its tests.

#include <unicode/coll.h>

#include <compare>
#include <string_view>

#include "model/names.h"

namespace tolvane::model_detail {

// compare_names with the Arabic collator handed in, so that tests can take it away.
// `collator_of` is asked only when both names are Arabic-initial; null means no collator.
std::strong_ordering compare_names_with(std::string_view a, std::string_view b,
                                        const icu::Collator* (*collator_of)());

// The style key of a face whose style name is already normalised.
StyleSortKey style_sort_key_of(const FaceRecord& face, std::string_view normalized_style);

}  // namespace tolvane::model_detail
