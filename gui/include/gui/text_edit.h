#pragma once

// Text editing: a single-line text field and a multi-row text box that takes line feeds. The
// text is laid out by our engine with the bidirectional algorithm at the field's base
// direction; caret, hit-testing and selection use that layout; deletion and caret movement go
// by grapheme, so an emoji above U+FFFF or a letter with its marks is one step.

#include <optional>
#include <string>
#include <string_view>

#include "gui/style.h"
#include "gui/ui.h"
#include "gui/widgets.h"

namespace tolvane::gui {

struct TextEditOptions {
  std::string_view id_salt;
  std::optional<Id> id;  // an exact id instead of one made from the salt
  WidgetText hint;       // shown while the text is empty
  float width = 0.0f;    // 0: the available width
  bool rtl = false;      // base direction; a right-to-left field aligns right
  TextStyle style = TextStyle::Body;
  int rows = 1;  // visible rows of a text box
  std::size_t char_limit = 1u << 20;
};

// Enter leaves the field (lost_focus); `changed` reports an edit.
Response text_field(Ui& ui, std::string& text, const TextEditOptions& options);
// Enter inserts a line feed.
Response text_box(Ui& ui, std::string& text, const TextEditOptions& options);

}  // namespace tolvane::gui
