/*
 * Runs the start-up splash as a small state machine over an injected clock and draws it as one
 * full-screen card. advance_splash turns the stored times into an opacity and marks the splash
 * done once the fade ends. show_splash calls it every frame, paints through paint_splash_card on a
 * foreground area, and brings the fade forward on a click or key press; dismiss_splash does the
 * same for the caller. Every colour goes through splash_color, so all shapes and texts fade
 * together.
 */
#include "splash/splash.h"

#include <algorithm>
#include <cmath>

#include "gui/containers.h"
#include "gui/ui.h"

namespace tolvane {

namespace {

using gui::Color;
using gui::Rect;
using gui::Vec2;

// The dark palette; the program always runs the dark theme.
constexpr std::uint8_t kBackground[3] = {16, 20, 24};
// These grey levels for strong and muted text are used for all three channels.
constexpr std::uint8_t kStrongGrey = 235;
constexpr std::uint8_t kMutedGrey = 150;
constexpr std::uint8_t kMarkFill[3] = {8, 145, 178};
constexpr std::string_view kProductFamilyLine = "Tolvane Desktop";

// Lays `text` out on one line in the proportional font and paints it centred on `anchor`;
// returns the rectangle it took.
Rect paint_centered(const gui::Painter& painter, std::string_view text, float size, Color color,
                    Vec2 anchor) {
  const gui::TextRef laid = painter.ctx().layout(text, gui::FontId{size});
  const Rect r = Rect::from_min_size(anchor - laid->size() / 2.0f, laid->size());
  painter.text(r.min, *laid, color);
  return r;
}

// Draws a 96 px rounded square 70 px above the window's centre with the word mark inside, then the
// title 34 px below the square. It returns the title's rectangle so that the badge and the lines
// beneath can be placed from it.
Rect paint_default_mark(const gui::Painter& painter, const SplashTexts& texts, Rect rect, float o) {
  const Vec2 c = rect.center();
  const Rect square = Rect::from_center_size({c.x, c.y - 70.0f}, {96.0f, 96.0f});
  painter.rect_filled(square, 22.0f, splash_color(kMarkFill[0], kMarkFill[1], kMarkFill[2], o));
  paint_centered(painter, "Wexo", 46.0f, splash_color(255, 255, 255, o), square.center());
  return paint_centered(painter, texts.title, 34.0f,
                        splash_color(kStrongGrey, kStrongGrey, kStrongGrey, o),
                        {c.x, square.max.y + 34.0f});
}

// Paints from back to front: the background over the whole screen, then the mark and title, then
// the optional badge pill. The remaining lines are placed from the title's vertical centre or from
// the screen's bottom edge.
void paint_splash_card(const gui::Painter& painter, const Splash& splash, Rect screen, float o,
                       float seconds) {
  const Color strong = splash_color(kStrongGrey, kStrongGrey, kStrongGrey, o);
  const Color muted = splash_color(kMutedGrey, kMutedGrey, kMutedGrey, o);
  painter.rect_filled(screen, 0.0f,
                      splash_color(kBackground[0], kBackground[1], kBackground[2], o));
  const Vec2 c = screen.center();
  const float hold = std::chrono::duration<float>(kSplashHold).count();
  // A custom logo painter replaces the default mark and must return its title rectangle, because
  // that rectangle positions everything below it.
  const Rect title = splash.logo ? splash.logo(painter, splash.texts, screen, o, seconds, hold)
                                 : paint_default_mark(painter, splash.texts, screen, o);
  const float ty = title.center().y;
  if (!splash.texts.badge.empty()) {
    const gui::TextRef badge = painter.ctx().layout(splash.texts.badge, gui::FontId{13.0f});
    // The pill starts 10 px to the right of the title, with its top 11 px above the title's
    // centre. It is the badge's size plus 8 px on each side horizontally and 4 px vertically.
    const Rect pill =
        Rect::from_min_size({title.max.x + 10.0f, ty - 11.0f}, badge->size() + Vec2{16.0f, 8.0f});
    painter.rect_filled(pill, 11.0f, splash_color(kMarkFill[0], kMarkFill[1], kMarkFill[2], o));
    painter.text(pill.min + Vec2{8.0f, 4.0f}, *badge, splash_color(255, 255, 255, o));
  }
  paint_centered(painter, splash.texts.subtitle, 16.0f, muted, {c.x, ty + 32.0f});
  paint_centered(painter, "Version " + splash.texts.version, 13.0f, muted, {c.x, ty + 56.0f});
  paint_centered(painter, kProductFamilyLine, 14.0f, strong, {c.x, screen.max.y - 46.0f});
  paint_centered(painter, splash.texts.footer, 12.0f, muted, {c.x, screen.max.y - 26.0f});
}

}  // namespace

Color splash_color(std::uint8_t r, std::uint8_t g, std::uint8_t b, float opacity) {
  // Example at opacity 0.5: 145 gives 73.0 and 178 gives 89.5, cut to 73 and 89, and alpha 255
  // gives 128. The clamp keeps an opacity outside 0 to 1 within a byte.
  const auto scale = [opacity](float value) {
    return static_cast<std::uint8_t>(std::min(255.0f, std::max(0.0f, value * opacity + 0.5f)));
  };
  return Color::premultiplied(scale(r), scale(g), scale(b), scale(255.0f));
}

Splash new_splash(SplashTexts texts, const Environment& env) {
  Splash splash;
  splash.texts = std::move(texts);
  // The splash stays on only when the variable is unset, empty or exactly "0"; "00" or any other
  // text turns it off.
  const std::optional<std::string> off = env.get("WEXO_NO_SPLASH");
  splash.done = off.has_value() && !off->empty() && *off != "0";
  return splash;
}

Splash with_logo_painter(Splash splash, SplashLogoPainter painter) {
  splash.logo = std::move(painter);
  return splash;
}

SplashPhase advance_splash(Splash& splash, MonoTime now) {
  if (splash.done) return {};
  // The first call fixes the start, so the hold counts from the first drawn frame, not from
  // construction.
  if (!splash.shown_since) splash.shown_since = now;
  // Without an earlier dismissal, the fade starts when the hold ends. Example: shown at 10 s,
  // fade_start is 11.4 s. At 11.575 s, t is 0.175 s, half of the 0.35 s fade, so the opacity is
  // 0.5.
  const MonoTime fade_start = splash.fade_from.value_or(*splash.shown_since + kSplashHold);
  if (now < fade_start) return {true, 1.0f};
  const double t = std::chrono::duration<double>(now - fade_start).count();
  const double fade = std::chrono::duration<double>(kSplashFade).count();
  // At or past the end of the fade the splash is marked done, so every later call at once returns
  // not showing.
  if (t / fade >= 1.0) {
    splash.done = true;
    return {};
  }
  const float opacity = static_cast<float>(1.0 - t / fade);
  if (opacity <= 0.0f) return {};
  return {true, opacity};
}

void dismiss_splash(Splash& splash, MonoTime now) {
  // A fade already under way is never moved.
  if (splash.fade_from) return;
  // Before the first frame there is no shown_since, so now counts as the start and the fade begins
  // at once, leaving only the fade.
  const MonoTime start = splash.shown_since.value_or(now);
  // After the hold this call does nothing, because the fade has already begun on its own.
  if (now < start + kSplashHold) splash.fade_from = now;
}

bool show_splash(Splash& splash, gui::Context& ctx, MonoTime now) {
  // Advancing first lets a finished splash return before any area is made or any repaint is
  // requested.
  const SplashPhase phase = advance_splash(splash, now);
  if (!phase.showing) return false;
  const Rect screen = ctx.screen_rect();
  const float seconds = std::chrono::duration<float>(now - *splash.shown_since).count();
  bool clicked = false;
  gui::area(ctx,
            gui::AreaOptions{.id = kSplashLayerId,
                             .pos = screen.min,
                             .layer = gui::AreaLayer::Foreground,
                             .interactive = true,
                             .size = screen.size()},
            [&](gui::Ui& ui) {
              // The card is registered for clicks over the whole screen before it is painted, so a
              // click anywhere on it counts.
              clicked = ui.interact(screen, ui.make_id("card"), gui::Sense::click_only()).clicked;
              paint_splash_card(ui.painter(), splash, screen, phase.opacity, seconds);
            });
  // A click or a key only brings the fade forward, and only during the hold.
  if ((clicked || ctx.input().any_key_pressed()) && !splash.fade_from &&
      now < *splash.shown_since + kSplashHold) {
    splash.fade_from = now;
  }
  // Requesting a repaint on every showing frame keeps the fade animating without input. The frame
  // after the fade returns earlier and stops asking.
  ctx.request_repaint();
  return true;
}

}  // namespace tolvane
