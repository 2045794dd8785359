#pragma once

#include "fontindex/face_record.h"
#include "fontindex/layout_walk.h"

namespace tolvane {

// Whether the "arab" script of a face's GSUB and GPOS offers joining forms, the required
// ligatures and mark placement. Takes the `arab_features` of the two walks (empty for an
// absent table). Cannot fail and allocates nothing.
ArabicReadiness arabic_readiness(const TagSet& gsub, const TagSet& gpos) noexcept;

}  // namespace tolvane
