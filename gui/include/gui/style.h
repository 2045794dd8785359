#pragma once

// One style value for the whole interface: the palette, widget fills by state, corner radius,
// spacing and the text size of each text role. `Style::dark()` carries the interface palette;
// the application may change any field (`Context::set_style`).

#include <map>
#include <optional>

#include "gui/color.h"
#include "gui/fonts.h"
#include "gui/geometry.h"

namespace tolvane::gui {

// The interface palette (red, green, blue), opaque.
namespace palette {
inline constexpr Color kText = Color::rgb(239, 234, 244);
inline constexpr Color kStrongText = Color::rgb(255, 255, 255);
inline constexpr Color kWeakText = Color::rgb(182, 172, 195);
inline constexpr Color kWarning = Color::rgb(255, 208, 128);
inline constexpr Color kAccent = Color::rgb(228, 143, 242);
inline constexpr Color kSurface = Color::rgb(24, 21, 31);
inline constexpr Color kRaised = Color::rgb(34, 29, 44);
inline constexpr Color kOutline = Color::rgb(59, 52, 71);
inline constexpr Color kCentralBackground = Color::rgb(16, 14, 21);
}  // namespace palette

struct Stroke {
  float width = 0.0f;
  Color color;
  bool is_visible() const { return width > 0.0f && !color.is_transparent(); }
  friend bool operator==(const Stroke&, const Stroke&) = default;
};

enum class TextStyle : std::uint8_t { Small, Body, Button, Heading, Monospace };

// How a widget looks in one interaction state.
struct WidgetVisuals {
  Color bg_fill;       // fill of frames (text fields, check boxes, slider tracks)
  Color weak_bg_fill;  // fill of buttons
  Stroke bg_stroke;    // outline
  Stroke fg_stroke;    // text and marks; its colour is the foreground colour
  float rounding = 4.0f;
  float expansion = 0.0f;  // the frame grows by this on every side
};

struct Style {
  // Widget visuals by state.
  WidgetVisuals noninteractive;
  WidgetVisuals inactive;
  WidgetVisuals hovered;
  WidgetVisuals active;
  WidgetVisuals open;

  std::optional<Color> override_text_color;
  Color weak_text = palette::kWeakText;
  Color strong_text = palette::kStrongText;
  Color warn_fg = palette::kWarning;
  Color error_fg = Color::rgb(255, 128, 128);
  Color accent = palette::kAccent;
  Color panel_fill = palette::kSurface;
  Color window_fill = palette::kSurface;
  Stroke window_stroke{1.0f, palette::kOutline};
  float window_rounding = 6.0f;
  Color faint_bg = palette::kRaised;
  Color extreme_bg = palette::kCentralBackground;
  Color modal_backdrop = Color::premultiplied(0, 0, 0, 128);
  Color selection_bg = Color::premultiplied(26, 4, 28, 102);  // 65, 11, 70 at alpha 102
  Stroke selection_stroke{1.0f, palette::kAccent};
  Color hyperlink = palette::kAccent;

  // Spacing.
  Vec2 item_spacing{8.0f, 6.0f};
  Vec2 button_padding{9.0f, 5.0f};
  Vec2 interact_size{40.0f, 20.0f};  // the smallest interactive widget; its height is a row's
  float indent = 18.0f;
  Margin window_margin = Margin::same(12.0f);
  Margin panel_margin = Margin::same(8.0f);
  float scroll_bar_width = 8.0f;
  float slider_width = 120.0f;
  float combo_width = 160.0f;
  float tooltip_width = 420.0f;

  // Text sizes in logical pixels, each in the proportional family but Monospace.
  std::map<TextStyle, FontId> text_styles;

  static Style dark();
  FontId font(TextStyle s) const;
  // Visuals of a widget from its response state.
  const WidgetVisuals& visuals_for(bool enabled, bool hovered, bool active) const;
  Color text_color() const { return override_text_color.value_or(noninteractive.fg_stroke.color); }
};

}  // namespace tolvane::gui
