#pragma once

// The notice: the one dialog through which errors reach the user.

#include <string>
#include <string_view>

#include "gui/context.h"
#include "gui/ui.h"
#include "worker/scan.h"

namespace tolvane {

// Shows the modal "ambrel-notice" for this frame; true when the user dismissed it (OK, or a
// click on the dimmed backdrop).
bool notice_modal(gui::Context& ctx, bool english, std::string_view title,
                  std::string_view message);

// The dialog's contents; true when OK was pressed.
bool notice_body(gui::Ui& ui, bool english, std::string_view title, std::string_view message);

// The message shown for a notice text: the text itself when it is the "keep at least one
// language" rule in the interface language, else the generic notice text.
std::string notice_message(std::string_view notice, bool english);

// The message of the limit notice: the limits reached and what they left out.
std::string limit_notice_message(const ScanLimitReport& limits, bool english);

}  // namespace tolvane
