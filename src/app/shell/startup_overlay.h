#pragma once

// The program's side of the splash: its logo painter, and the overlay that lists the detected
// languages while the splash shows.

#include <string_view>

#include "gui/context.h"
#include "gui/painter.h"
#include "splash/splash.h"

namespace tolvane {

// The product mark ("A ن" on a rounded square) and the title; returns the title's rectangle.
gui::Rect paint_splash_logo(const gui::Painter& painter, const SplashTexts& texts, gui::Rect rect,
                            float opacity, float seconds, float hold_seconds);

// The area "startup-languages" above the splash, letting clicks through to it.
void startup_languages_overlay(gui::Context& ctx, bool english, std::string_view names);

}  // namespace tolvane
