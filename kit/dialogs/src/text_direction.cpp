/*
 * Decides paragraph direction from the dominant script: Arabic or Hebrew reads right to left.
 */
#include "dialogs/text_direction.h"

#include "fonts/scripts.h"

namespace tolvane {

bool reads_right_to_left(std::string_view text) noexcept {
  const Script script = dominant_script(text);
  return script == Script::Arab || script == Script::Hebr;
}

}  // namespace tolvane
