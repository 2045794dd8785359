#pragma once

// The product's name, version and identifier, and its square mark (drawn by the title bar and
// the About window).

#include <string_view>

#include "gui/ui.h"

namespace tolvane {

inline constexpr std::string_view kProductName = "Tolvane Font";
inline constexpr std::string_view kProductVersion = "0.1.0 r4";
inline constexpr std::string_view kReleaseStage = "Alpha";
// The desktop identifier the window announces.
inline constexpr std::string_view kApplicationId = "org.tolvane.TolvaneFont";
inline constexpr std::string_view kSplashFooter = "Browse and inspect the fonts on this computer";

// The product mark as a size × size px square.
void product_mark(gui::Ui& ui, float size);

}  // namespace tolvane
