#pragma once

// The widgets every interface text goes through. Each lays its text out with
// layout_bidi_text in the direction the caller passes (interface texts: right to left in the
// Arabic interface; texts from fonts and languages: the direction of their own script) and
// either paints it or hands a toolkit widget a finished laid-out text. They keep no state
// between frames.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "gui/context.h"
#include "gui/fonts.h"
#include "gui/geometry.h"
#include "gui/painter.h"
#include "gui/style.h"
#include "gui/ui.h"
#include "gui/widgets.h"

namespace tolvane {

enum class TextRole : std::uint8_t { Normal = 0, Strong = 1, Weak = 2 };

// Screen sides: they do not turn with the direction. The same numbers as the alignment of
// paint_bidi_layout.
enum class TextAlign : std::uint8_t { Left = 0, Center = 1, Right = 2 };

struct BidiTextFormat {
  gui::FontId font;
  TextRole role = TextRole::Normal;
  TextAlign align = TextAlign::Left;
};

enum class BidiButtonKind : std::uint8_t {
  Unselected = 0,  // a selectable button, not selected: only its text until hovered
  Selected = 1,    // a selectable button, selected
  Plain = 2,       // an ordinary button
  Accent = 3,      // a filled blue button with white text
};

// The colour of a role in the current style: Normal the override text colour or the
// foreground of non-interactive widgets, Strong the foreground of pressed widgets, Weak the
// weak text colour.
gui::Color text_role_color(const gui::Style& style, TextRole role);

// A text with optional size, family, colour and emphasis.
struct RichText {
  std::string text;
  std::optional<float> size;
  std::optional<gui::FontFamily> family;
  std::optional<gui::Color> color;
  bool strong = false;
  bool weak = false;
};

// A label wrapped at the region's available width (at least 10): as wide as the region when
// centred, else as wide as its text; hover sensing only.
gui::Response bidi_label(gui::Ui& ui, std::string_view text, bool rtl,
                         const BidiTextFormat& format);

// A button of the style's button text, at least `min_width` × `min_height` and the style's
// interaction height. Reported as selected only for the Selected kind.
gui::Response bidi_button(gui::Ui& ui, std::string_view text, bool rtl, BidiButtonKind kind,
                          float min_width = 0.0f, float min_height = 0.0f);

// Laid-out texts for toolkit widgets (combo items, field hints, window titles). Without a
// colour of their own they take the widget's text colour.
gui::WidgetText bidi_widget_text(gui::Ui& ui, std::string_view text, bool rtl,
                                 const gui::FontId& font, float wrap_width);
gui::WidgetText bidi_job_text(gui::Ui& ui, const RichText& text, bool rtl);
// The hint of a text field: the text in the weak text colour.
gui::WidgetText bidi_hint_text(gui::Ui& ui, std::string_view text, bool rtl);
gui::WidgetText window_title_text(gui::Context& ctx, std::string_view text, bool rtl);

// A hover text laid out to fit the room a tooltip has (gui::fit_hover_text): wrapped at the
// style's tooltip width or the screen's, whichever is narrower, and cut with "…" where it is
// taller than the screen.
gui::TextRef bidi_hover_layout(gui::Context& ctx, std::string_view text, bool rtl);

// A tooltip with that text while the response is hovered.
gui::Response& bidi_hover_text(gui::Context& ctx, gui::Response& response, std::string_view text,
                               bool rtl);

// Where a position stands on a painted text: the text's left/top edge (Min), centre or
// right/bottom edge (Max).
struct TextAnchor {
  gui::Align horizontal = gui::Align::Min;
  gui::Align vertical = gui::Align::Min;
};

// Paints the text unwrapped with its anchor at `pos`; returns the rectangle it took.
gui::Rect paint_bidi_text_at(const gui::Painter& painter, TextAnchor anchor, std::string_view text,
                             bool rtl, const gui::FontId& font, gui::Color color, gui::Vec2 pos);

// Paints the text unwrapped, centred on `center`.
void paint_bidi_text_centered(const gui::Painter& painter, std::string_view text, bool rtl,
                              const gui::FontId& font, gui::Color color, gui::Vec2 center);

}  // namespace tolvane
