#pragma once

// The native window runner: an SDL2 window with an OpenGL 3.3 core context, ImGui's OpenGL 3
// renderer, and an event loop that sleeps until input, a repaint request (now or after a delay,
// from any thread through Context::repaint_handle) or a continuous repaint.

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "base/result.h"
#include "gui/context.h"
#include "gui/input.h"

namespace tolvane::gui {

struct NativeOptions {
  std::string title;
  std::string app_id;  // the desktop identifier the window announces
  Vec2 inner_size{1280.0f, 840.0f};
  Vec2 min_inner_size{0.0f, 0.0f};
  bool vsync = true;
};

// The application behind a window.
class App {
 public:
  virtual ~App() = default;
  // Once per frame, on the interface thread.
  virtual void update(Context& ctx) = 0;
  // Before every frame, with the frame's raw input.
  virtual void raw_input_hook(Context& ctx, RawInput& input) {
    (void)ctx;
    (void)input;
  }
  // Red, green, blue and alpha of the clear colour, 0 to 1.
  virtual std::array<float, 4> clear_color() const { return {0.0f, 0.0f, 0.0f, 1.0f}; }
};

struct CreationContext {
  Context& ctx;
};
using AppCreator = std::function<std::unique_ptr<App>(CreationContext&)>;

struct RunError {
  std::string message;
};

// Opens the window, calls `create` once (after the window and its GL context exist) and runs
// frames until the window closes or the application asks to close. A window or GL context that
// cannot be made is returned as an error. The largest texture side is capped at 2048.
Result<void, RunError> run_native(std::string_view app_name, const NativeOptions& options,
                                  const AppCreator& create);

}  // namespace tolvane::gui
