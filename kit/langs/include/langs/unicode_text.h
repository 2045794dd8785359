#pragma once

// Small Unicode text helpers on UTF-8 (ill-formed bytes decode leniently), in the root locale
// so that the user's locale never changes a result.

#include <string>
#include <string_view>

namespace tolvane {

// The Unicode White_Space property.
bool is_white_space(char32_t c) noexcept;

// Cuts characters with the Unicode White_Space property from both ends. Ill-formed bytes
// are never white space, so they stay.
std::string_view trim_white_space(std::string_view text);

// The full default lower-case mapping (root locale, so the user's locale never changes it;
// a final capital sigma becomes final small sigma).
std::string lower_case_full(std::string_view text);

// Lower-cases ASCII A to Z only.
std::string lower_case_ascii(std::string_view text);

}  // namespace tolvane
