#pragma once

#include <string>
#include <string_view>

namespace tolvane::langs_detail {

// Cuts characters with the Unicode White_Space property from both ends. Ill-formed bytes
// are never white space, so they stay.
std::string_view trim_white_space(std::string_view text);

// The full default lower-case mapping (root locale, so the user's locale never changes it;
// a final capital sigma becomes final small sigma).
std::string lower_case_full(std::string_view text);

// Lower-cases ASCII A to Z only.
std::string lower_case_ascii(std::string_view text);

}  // namespace tolvane::langs_detail
