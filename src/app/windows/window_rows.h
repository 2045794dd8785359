#pragma once

// A row of a window body whose items are all centred on the row's full height. The toolkit's
// rows centre each item on the height known when it is placed, so a tall item placed late
// (an arrow from the symbol font, a native name in a tall script) leaves the earlier ones high;
// this row takes the height its items needed in the previous frame.

#include <algorithm>
#include <functional>
#include <string_view>

#include "gui/context.h"
#include "gui/ui.h"

namespace tolvane {

inline gui::Response centred_row(gui::Ui& ui, std::string_view id, bool rtl,
                                 const std::function<void(gui::Ui&)>& body) {
  gui::Context& ctx = ui.ctx();
  const gui::Id row_id = ui.make_id("centred-row", id);
  float& height = ctx.memory().data<float>(row_id);
  const float least = ui.style().interact_size.y;
  const float used_height = std::max(height, least);
  gui::Rect rect = ui.available_rect();
  rect.max.y = rect.min.y + used_height;
  gui::Ui row(ctx, ui.window(), row_id, rect, ui.clip_rect(),
              rtl ? gui::Layout::right_to_left(gui::Align::Center)
                  : gui::Layout::left_to_right(gui::Align::Center));
  row.set_enabled(ui.enabled());
  row.set_interactive(ui.interactive());
  row.set_scroll_frame(ui.scroll_frame());
  body(row);
  const gui::Rect used = row.min_rect();
  const float needed = used.is_finite() ? std::max(used.height(), least) : least;
  if (needed != height) {
    height = needed;
    ctx.request_repaint();
  }
  gui::Rect taken = rect;
  if (used.is_finite()) {
    taken.min.x = std::min(taken.min.x, used.min.x);
    taken.max.x = std::max(taken.max.x, used.max.x);
    taken.max.y = std::max(taken.max.y, used.max.y);
  }
  return ui.allocate_rect(taken, gui::Sense::hover());
}

}  // namespace tolvane
