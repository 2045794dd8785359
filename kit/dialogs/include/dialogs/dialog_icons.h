#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "gui/color.h"
#include "gui/context.h"
#include "gui/geometry.h"
#include "gui/painter.h"
#include "gui/ui.h"

namespace tolvane {

// Icons of the dialogs, drawn from vector shapes so they stay sharp at every size.
enum class DialogIcon : std::uint8_t {
  Information = 0,
  Warning = 1,
  Error = 2,
  Question = 3,
  Success = 4,
  AppBadge = 5,
};

// Blue of the information disc and the app badge; the accent buttons share it.
inline constexpr gui::Color kInfoBlue = gui::Color::rgb(2, 132, 199);

// "Information", "Warning", "Error", "Question", "Success", "App badge"; a value above 5 is
// the information icon.
std::string_view dialog_icon_label(DialogIcon icon) noexcept;

// A square of side max(size, 0) with hover sensing, the icon painted in it, reported to the
// accessibility log as an image with the icon's label.
gui::Response dialog_icon(gui::Ui& ui, DialogIcon icon, float size);

// The icon centred in `rect`, as large as its shorter side; nothing when that side is not a
// positive finite number. A value above 5 paints the information icon.
void paint_dialog_icon(const gui::Painter& painter, const gui::Rect& rect, DialogIcon icon);

// The outline of a polygon whose corners are replaced by arcs of `radius` (shortened where an
// edge is too short for it), `segments` steps per arc. Fewer than 3 points or a radius that is
// not positive leave the points as they are; degenerate and nearly straight corners stay sharp.
std::vector<gui::Vec2> rounded_polygon(std::span<const gui::Vec2> points, float radius,
                                       int segments);

// Adds a font to the context's font definitions under `name`, with the default tweak, as the
// last member of the proportional and of the monospace family: its characters are used only
// where the family's other fonts have none. Takes effect from the next frame.
void add_fallback_font(gui::Context& ctx, std::string name, std::vector<std::uint8_t> bytes);
// The same for bytes the program holds or shares, which are not copied.
void add_fallback_font(gui::Context& ctx, std::string name, gui::FontBytes bytes);

// Adds the fonts of the scripts of the program's own texts that the base fonts lack
// (gui::script_fallback_fonts) through add_fallback_font, in their order.
void add_script_fallback_fonts(gui::Context& ctx);

}  // namespace tolvane
