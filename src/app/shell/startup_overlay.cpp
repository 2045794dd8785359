/*
 * Paints the splash's logo and lays the languages overlay over it. paint_splash_logo draws a
 * rounded square with the mark centred in it and the title below, all faded by `opacity`, and
 * returns the title's rectangle; its timing parameters go unused. startup_languages_overlay places
 * a fixed-width, non-interactive foreground area below the screen centre. The area holds three
 * centred lines: the detecting text, the language names and the skip hint.
 */
#include "app/shell/startup_overlay.h"

#include "gui/containers.h"
#include "ui_text/bidi_widgets.h"
#include "ui_text/text_table.h"

namespace tolvane {

namespace {

constexpr float kOverlayWidth = 560.0f;
constexpr std::string_view kMark = "A \u0646";

}  // namespace

gui::Rect paint_splash_logo(const gui::Painter& painter, const SplashTexts& texts, gui::Rect rect,
                            float opacity, float seconds, float hold_seconds) {
  (void)seconds;
  (void)hold_seconds;
  const gui::Vec2 c = rect.center();
  // The 76-wide square is centred 80 above the rectangle's centre, so its bottom is at centre
  // minus 42. The title is centred 10 above the centre, which puts it below the square.
  const gui::Rect square = gui::Rect::from_center_size({c.x, c.y - 80.0f}, {76.0f, 76.0f});
  painter.rect_filled(square, 16.0f, splash_color(162, 28, 175, opacity));
  const gui::Color ink = splash_color(239, 234, 244, opacity);
  paint_bidi_text_centered(painter, kMark, false, gui::FontId{34.0f}, ink, square.center());
  return paint_bidi_text_at(painter, {gui::Align::Center, gui::Align::Center}, texts.title, false,
                            gui::FontId{30.0f}, ink, {c.x, c.y - 10.0f});
}

void startup_languages_overlay(gui::Context& ctx, bool english, std::string_view names) {
  const gui::Vec2 c = ctx.screen_rect().center();
  const bool rtl = !english;
  // The area starts 95 below the screen centre and half its width to the left, so the 560-wide
  // area is centred horizontally. It is not interactive.
  gui::area(ctx,
            gui::AreaOptions{.id = "startup-languages",
                             .pos = {c.x - kOverlayWidth / 2.0f, c.y + 95.0f},
                             .layer = gui::AreaLayer::Foreground,
                             .interactive = false},
            [&](gui::Ui& ui) {
              ui.set_width(kOverlayWidth);
              const auto line = [](float size, TextRole role) {
                return BidiTextFormat{gui::FontId{size}, role, TextAlign::Center};
              };
              bidi_label(ui, localized_text(TextKey::DetectingLanguages, english), rtl,
                         line(16.0f, TextRole::Normal));
              bidi_label(ui, names, rtl, line(14.0f, TextRole::Strong));
              bidi_label(ui, localized_text(TextKey::SystemLanguagesClickToSkip, english), rtl,
                         line(11.0f, TextRole::Weak));
            });
}

}  // namespace tolvane
