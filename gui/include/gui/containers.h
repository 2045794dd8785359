#pragma once

// Containers: panels at the window's edges and the central panel (drawn on the background
// layer), windows with a title of our text engine and a close button, a modal with a dimmed
// backdrop, areas on the layers above every window, tooltips, and scroll areas.

#include <functional>
#include <limits>
#include <optional>
#include <string_view>

#include "gui/context.h"
#include "gui/ui.h"
#include "gui/widgets.h"

namespace tolvane::gui {

struct PanelOptions {
  std::optional<Color> fill;           // default: the style's panel fill
  std::optional<Margin> inner_margin;  // default: the style's panel margin
  Layout layout = Layout::top_down();
  bool separator = true;  // a 1 px line on the panel's inner edge
};

enum class Side : std::uint8_t { Left, Right };

// A panel of exactly `height` at the top (bottom) of what the earlier panels left.
void top_panel(Context& ctx, std::string_view id, float height,
               const std::function<void(Ui&)>& body, const PanelOptions& options = {});
void bottom_panel(Context& ctx, std::string_view id, float height,
                  const std::function<void(Ui&)>& body, const PanelOptions& options = {});
// A panel of exactly `width` on one side of what the earlier panels left.
void side_panel(Context& ctx, std::string_view id, Side side, float width,
                const std::function<void(Ui&)>& body, const PanelOptions& options = {});
// What the panels left.
void central_panel(Context& ctx, const std::function<void(Ui&)>& body,
                   const PanelOptions& options = {});
// The rectangle the panels have not taken yet in this frame.
Rect available_panel_rect(const Context& ctx);

struct WindowOptions {
  std::string_view id;
  WidgetText title;
  bool* open = nullptr;  // a close button sets it false; a closed window is not shown
  // A zero width or height fits the content (no taller than the screen); a window that fits
  // its content is laid out unseen in its first frame and shown from the next, centred by its
  // real size.
  Vec2 default_size{0.0f, 0.0f};
  bool resizable = true;            // a grip in the bottom corner at the title's reading end
  std::optional<Vec2> default_pos;  // default: centred
};
// A floating window; returns whether it was shown this frame. Its title bar drags it and its
// grip resizes it by the pointer's whole travel since the press; it lies wholly on the screen,
// however it was dragged, resized or the screen shrank, and remembers its place and size while
// the context lives. A body taller than the window scrolls within it.
bool window(Context& ctx, const WindowOptions& options, const std::function<void(Ui&)>& body);

// A modal dialog centred over a dimmed backdrop that blocks everything below it. The result is
// true when the backdrop was clicked (the dialog should close). Escape does not close it.
bool modal(Context& ctx, std::string_view id, const std::function<void(Ui&)>& body);

enum class AreaLayer : std::uint8_t { Foreground, Tooltip };

struct AreaOptions {
  std::string_view id;
  Vec2 pos;  // top left
  AreaLayer layer = AreaLayer::Foreground;
  bool interactive = true;   // false: the pointer goes through to what lies below
  std::optional<Vec2> size;  // default: as large as its content (the screen at most)
};
// An area on a layer above every panel and window, in the order the areas are shown.
Rect area(Context& ctx, const AreaOptions& options, const std::function<void(Ui&)>& body);

// A frame: fill, outline and corner radius behind content with an inner margin. The frame
// takes the content's size plus the margin.
struct FrameOptions {
  Color fill;
  Stroke stroke;
  float rounding = 0.0f;
  Margin inner_margin;
};
Response frame(Ui& ui, const FrameOptions& options, const std::function<void(Ui&)>& body);

// A tooltip near the pointer for this frame: below and after it, on its other side where it
// would cross an edge of the screen, and wholly on the screen. A tooltip of any content is
// measured unseen the first time it shows and placed from the next frame.
void show_tooltip(Context& ctx, Id id, const std::function<void(Ui&)>& body);

// The room of a hover text in this frame: the screen less the tooltip's frame and a small gap
// on each side.
Vec2 hover_text_room(const Context& ctx);

// A hover text that lies inside the screen, laid out by `lay` (given the text and the width to
// wrap at): wrapped between its words at the style's tooltip width (narrower where the room
// is); a word wider than the room breaks between its characters; a text taller than the room
// is cut after its last row that fits, where "…" shows that it goes on.
TextRef fit_hover_text(const Context& ctx, std::string_view text,
                       const std::function<TextRef(std::string_view, float)>& lay);

// Scroll areas (vertical). The offset lives in UI memory under the area's id.
struct ScrollState {
  float offset = 0.0f;
  float content_height = 0.0f;
  float viewport_height = 0.0f;
  static ScrollState load(Context& ctx, Id id);
  static void store(Context& ctx, Id id, const ScrollState& state);
};

// What a content callback may ask of its scroll area.
struct ScrollFrame {
  Rect viewport;    // the visible band in content coordinates
  Rect inner_rect;  // the visible band on screen
  std::optional<float> declared_height;
  std::optional<Rect> target;  // screen rectangle to bring into view
  std::optional<Align> align;
  // The content is this tall (it need not allocate it).
  void declare_height(float h) { declared_height = h; }
};

enum class ScrollBar : std::uint8_t { WhenNeeded, Hidden };

struct ScrollAreaOptions {
  std::string_view id_salt;
  float max_height = std::numeric_limits<float>::infinity();
  bool shrink_to_content = false;  // the area is no taller than its content
  ScrollBar bar = ScrollBar::WhenNeeded;
  std::optional<float> set_offset;  // sets the stored offset before the content is shown
  // Smallest size while the content does not fit (its height even past the region's room).
  Vec2 min_scrolled_size{64.0f, 64.0f};
};

struct ScrollAreaOutput {
  Id id;
  Rect inner_rect;
  float content_height = 0.0f;
  float offset = 0.0f;
};

ScrollAreaOutput scroll_area(Ui& ui, const ScrollAreaOptions& options,
                             const std::function<void(Ui&, ScrollFrame&)>& content);
// The wheel over `rect` (a bar drawn beside the area, outside it) scrolls the scroll area
// `area` as the wheel over the area does, from the next frame on.
void scroll_with_wheel_over(Ui& ui, const Rect& rect, Id area);
// Only the rows in view are built: `rows(ui, first, end)` draws rows [first, end).
ScrollAreaOutput scroll_area_rows(Ui& ui, const ScrollAreaOptions& options, float row_height,
                                  std::size_t row_count,
                                  const std::function<void(Ui&, std::size_t, std::size_t)>& rows);

}  // namespace tolvane::gui
