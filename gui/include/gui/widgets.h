#pragma once

// Controls. Each draws text laid out by our text engine (never ImGui's), senses its rectangle,
// and reports itself to the accessibility log. A disabled region (Ui::set_enabled(false))
// greys them and makes them ignore input.

#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "gui/style.h"
#include "gui/text.h"
#include "gui/ui.h"

namespace tolvane::gui {

// A widget's text: a string the widget lays out (in the direction given, in the widget's text
// style unless one is given here), or a laid-out text given whole. A laid-out text without its
// own colour takes the widget's text colour.
class WidgetText {
 public:
  WidgetText() = default;
  WidgetText(std::string text, bool rtl = false) : text_(std::move(text)), rtl_(rtl) {}  // NOLINT
  WidgetText(const char* text, bool rtl = false) : text_(text), rtl_(rtl) {}             // NOLINT
  WidgetText(std::string_view text, bool rtl = false) : text_(text), rtl_(rtl) {}        // NOLINT
  WidgetText(TextRef laid) : laid_(std::move(laid)) {}                                   // NOLINT

  WidgetText& style(TextStyle s) {
    style_ = s;
    return *this;
  }
  WidgetText& color(Color c) {
    color_ = c;
    return *this;
  }
  WidgetText& font(FontId f) {
    font_ = std::move(f);
    return *this;
  }

  bool empty() const { return laid_ ? laid_->text().empty() : text_.empty(); }
  const std::string& text() const { return laid_ ? laid_->text() : text_; }
  bool rtl() const { return laid_ ? laid_->format().rtl : rtl_; }
  std::optional<Color> color() const { return color_; }
  // The laid-out text (wrapped at `wrap_width` when the widget wraps).
  TextRef layout(Context& ctx, TextStyle fallback_style,
                 float wrap_width = std::numeric_limits<float>::infinity()) const;

 private:
  std::string text_;
  bool rtl_ = false;
  std::optional<TextStyle> style_;
  std::optional<Color> color_;
  std::optional<FontId> font_;
  TextRef laid_;
};

struct LabelOptions {
  TextStyle style = TextStyle::Body;
  bool wrap = false;           // wrap at the available width
  std::optional<Color> color;  // default: the style's text colour
  Sense sense = Sense::hover();
};
Response label(Ui& ui, const WidgetText& text, const LabelOptions& options = {});

struct ButtonOptions {
  Vec2 min_size{0.0f, 0.0f};
  bool selected = false;  // drawn in the selected visuals
  bool frame = true;      // false: no fill or outline until hovered
  std::optional<Color> fill;
  std::optional<Color> text_color;
};
Response button(Ui& ui, const WidgetText& text, const ButtonOptions& options = {});
Response selectable(Ui& ui, bool selected, const WidgetText& text);
Response checkbox(Ui& ui, bool& checked, const WidgetText& text);

struct SliderOptions {
  float step = 0.0f;   // 0: continuous
  std::string suffix;  // shown after the value
  bool rtl = false;    // direction of the value text
  float width = 0.0f;  // 0: the style's slider width
  int decimals = -1;   // -1: none for a whole step, else two
};
Response slider(Ui& ui, float& value, float min, float max, const SliderOptions& options = {});

struct DragIntOptions {
  float speed = 1.0f;  // value change per pixel of dragging
  float width = 60.0f;
};
// A number field: drag sideways to change it, or click to type; typed values are clamped too.
Response drag_int(Ui& ui, int& value, int min, int max, const DragIntOptions& options = {});

// A combo box showing `selected_text`; while open, `popup` draws the choices (use combo_item).
// The open list is as wide as its widest choice: at least the box, at most the screen, lined up
// with the box's reading edge. A text that does not fit the box or the list is shortened in
// the middle (shorten_middle) and shown whole on hover.
Response combo_box(Ui& ui, std::string_view id_salt, const WidgetText& selected_text, float width,
                   const std::function<void(Ui&)>& popup);
// A choice in a combo box popup; a click closes the popup. `hover`, when given, makes the
// text shown under the choice's own while it is hovered.
Response combo_item(Ui& ui, bool selected, const WidgetText& text,
                    const std::function<TextRef()>& hover = {});

// `laid` when it is at most `max_width` wide, else its text with the middle left out for "…"
// (the end kept as long as the start or one grapheme longer: the end of a file name is what
// tells copies apart), laid out again by the bidirectional algorithm in its direction.
TextRef shorten_middle(Context& ctx, const TextRef& laid, float max_width);

void separator(Ui& ui);

// Read-only text wrapped at `wrap_width` (the available width when not finite) whose characters
// can be selected with the pointer and copied with Ctrl+C.
Response selectable_text(Ui& ui, std::string_view id_salt, const WidgetText& text,
                         float wrap_width = std::numeric_limits<float>::infinity(),
                         TextStyle style = TextStyle::Body);

Response image(Ui& ui, const TextureHandle& texture, Vec2 size, Rect uv = Rect{{0, 0}, {1, 1}},
               Color tint = Color::white());

}  // namespace tolvane::gui
