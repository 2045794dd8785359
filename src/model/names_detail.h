#pragma once

// compare_names with the Arabic collator handed in, so that tests can take it away.

#include <unicode/coll.h>

#include <compare>
#include <string_view>

namespace tolvane::model_detail {

// `collator_of` is asked only when both names are Arabic-initial; null means no collator.
std::strong_ordering compare_names_with(std::string_view a, std::string_view b,
                                        const icu::Collator* (*collator_of)());

}  // namespace tolvane::model_detail
