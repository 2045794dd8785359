/*
 * The product's fixed strings: its name, its version and release stage, the identifier the window
 * announces, and the splash footer.
 */
#pragma once

#include <string_view>

namespace tolvane {

inline constexpr std::string_view kProductName = "Tolvane Font";
inline constexpr std::string_view kProductVersion = "0.1.0 r4";
inline constexpr std::string_view kReleaseStage = "Alpha";
// The desktop identifier the window announces.
inline constexpr std::string_view kApplicationId = "org.tolvane.TolvaneFont";
inline constexpr std::string_view kSplashFooter = "Browse and inspect the fonts on this computer";

}  // namespace tolvane
