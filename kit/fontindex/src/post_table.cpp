/*
 * Accepts a missing post table but fails one shorter than 32 bytes.
 */
#include "fontindex/post_table.h"

namespace tolvane {

FontResult<void> check_post_table(const TableMap& tables) {
  if (const auto post = tables.find("post"); post && post->size() < 32)
    return fail(FontIndexError::malformed("post"));
  return {};
}

}  // namespace tolvane
