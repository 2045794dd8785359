#pragma once

// The navigation choice of the library view, one byte: a single Arabic style (its ArabicStyle
// value, 0 to 8), or one of the plain views below, or all Arabic styles (255).

#include <cstdint>
#include <optional>
#include <string_view>

#include "fonts/arabic_style.h"

namespace tolvane {

enum class NavView : std::uint8_t {
  AllFonts = 9,
  YourLanguages = 10,
  ByLanguage = 11,
  InternationalOnly = 12,
  SymbolsLegacy = 13,
  AllArabicStyles = 255,
};

inline constexpr NavView kDefaultNavView = NavView::AllFonts;

constexpr NavView nav_view_of_style(ArabicStyle style) {
  return static_cast<NavView>(style);
}

// The style of a single-style view; nothing for every other view.
constexpr std::optional<ArabicStyle> nav_view_style(NavView view) {
  if (static_cast<std::uint8_t>(view) <= static_cast<std::uint8_t>(ArabicStyle::other))
    return static_cast<ArabicStyle>(view);
  return std::nullopt;
}

// A single style, or all of them.
constexpr bool is_arabic_style_view(NavView view) {
  return nav_view_style(view).has_value() || view == NavView::AllArabicStyles;
}

// The English and Arabic names of an Arabic style, as the library shows and searches them.
struct ArabicStyleNames {
  std::string_view english;
  std::string_view arabic;
};

constexpr ArabicStyleNames arabic_style_names(ArabicStyle style) {
  switch (style) {
    case ArabicStyle::naskh: return {"Naskh", "نسخ"};
    case ArabicStyle::kufi: return {"Kufi", "كوفي"};
    case ArabicStyle::thuluth: return {"Thuluth", "ثلث"};
    case ArabicStyle::diwani: return {"Diwani", "ديواني"};
    case ArabicStyle::ruqah: return {"Ruq\u02BFah", "رقعة"};
    case ArabicStyle::nastaliq: return {"Nasta\u02BFliq", "نستعليق"};
    case ArabicStyle::maghribi: return {"Maghribi", "مغربي"};
    case ArabicStyle::modern: return {"Modern / Display", "حديث / عرض"};
    case ArabicStyle::other: break;
  }
  return {"Other", "أخرى"};
}

}  // namespace tolvane
