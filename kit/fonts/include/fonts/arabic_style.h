#pragma once

#include <cstdint>

#include "base/enum_names.h"

namespace tolvane {

// Arabic calligraphic style of a family; `other` when no classifier rule matched.
enum class ArabicStyle : std::uint8_t {
  naskh,
  kufi,
  thuluth,
  diwani,
  ruqah,
  nastaliq,
  maghribi,
  modern,
  other,
};
TOLVANE_ENUM_NAMES(ArabicStyle, "naskh", "kufi", "thuluth", "diwani", "ruqah", "nastaliq",
                   "maghribi", "modern", "other");

}  // namespace tolvane
