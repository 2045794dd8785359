#pragma once

// The start-up splash: a full-window card with the product mark, title, release badge,
// subtitle, version, product-family line and footer. It holds for 1.4 s after its first frame,
// then fades out over 0.35 s; a click on it, a key press or the caller (when the start-up data
// arrives) starts the fade earlier, never later. The caller passes the current instant, so the
// timing runs on whatever clock it uses.

#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "base/clock.h"
#include "base/environment.h"
#include "gui/color.h"
#include "gui/context.h"
#include "gui/geometry.h"
#include "gui/painter.h"

namespace tolvane {

struct SplashTexts {
  std::string title;
  std::string version;
  std::string badge;  // empty: no pill
  std::string subtitle;
  std::string footer;
};

inline constexpr MonoDuration kSplashHold =
    std::chrono::seconds(1) + std::chrono::nanoseconds(400'000'000);
inline constexpr MonoDuration kSplashFade = std::chrono::milliseconds(350);

// Draws the mark and the title of the splash: given the splash layer's painter, the texts, the
// splash rectangle (the whole window), the opacity (0 to 1), the seconds since the splash first
// showed and the hold time in seconds. Returns the rectangle of the title it drew.
using SplashLogoPainter =
    std::function<gui::Rect(const gui::Painter& painter, const SplashTexts& texts, gui::Rect rect,
                            float opacity, float seconds, float hold_seconds)>;

struct Splash {
  std::optional<MonoTime> shown_since;  // the first frame that drew it
  std::optional<MonoTime> fade_from;    // absent: the hold's end
  SplashLogoPainter logo;               // empty: the default mark
  SplashTexts texts;
  bool done = false;  // finished or turned off; never shows again
};

// A splash not shown yet; finished from the start when WEXO_NO_SPLASH is set to anything but
// an empty value or "0".
Splash new_splash(SplashTexts texts, const Environment& env = Environment::process());

Splash with_logo_painter(Splash splash, SplashLogoPainter painter);

// Draws the splash for this frame at `now` on a layer above every panel and window, and says
// whether it is still showing. While it shows it takes the pointer and asks for a repaint.
bool show_splash(Splash& splash, gui::Context& ctx, MonoTime now);

// The start-up data has arrived: the fade starts at `now` when that is still within the hold.
void dismiss_splash(Splash& splash, MonoTime now);

// The opacity at `now` (1 during the hold, falling to 0 over the fade), and whether the splash
// is still showing then; the first call fixes `shown_since`. Marks the splash done once the
// fade is over. Used by show_splash.
struct SplashPhase {
  bool showing = false;
  float opacity = 0.0f;
};
SplashPhase advance_splash(Splash& splash, MonoTime now);

// A splash colour at an opacity, premultiplied: each channel (and alpha, from 255) becomes
// min(255, max(0, value * opacity + 0.5)) with the fraction dropped.
gui::Color splash_color(std::uint8_t r, std::uint8_t g, std::uint8_t b, float opacity);

// The identifier of the splash layer.
inline constexpr std::string_view kSplashLayerId = "ambrel-splash";

}  // namespace tolvane
