#pragma once

// The shell's few interface texts (notice, splash overlay, logo, window titles) go through
// these, the one place they meet the bidirectional widgets.

#include <string_view>

#include "gui/color.h"
#include "gui/context.h"
#include "gui/painter.h"
#include "gui/ui.h"
#include "gui/widgets.h"

namespace tolvane::shell_text {

enum class Role : std::uint8_t { Normal, Strong, Weak };
enum class Align : std::uint8_t { Left, Center, Right };

// A label wrapped at the region's width (at least 10 px).
gui::Response label(gui::Ui& ui, std::string_view text, bool rtl, float size, Role role,
                    Align align);

// The filled accent button, at least `min_size`.
gui::Response accent_button(gui::Ui& ui, std::string_view text, bool rtl, gui::Vec2 min_size);

// A window title laid out in the heading style.
gui::WidgetText window_title(gui::Context& ctx, std::string_view text, bool rtl);

// A text painted on one line centred on `centre`; returns its rectangle.
gui::Rect paint_centered(const gui::Painter& painter, std::string_view text, bool rtl,
                         gui::FontId font, gui::Color colour, gui::Vec2 centre);

// The warning icon of a dialog, `size` px square.
gui::Response warning_icon(gui::Ui& ui, float size);

}  // namespace tolvane::shell_text
