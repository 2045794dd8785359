/*
 * Builds the dark theme: visuals for each interaction state and a font per text style. It also
 * answers which visuals and which font a widget uses.
 */
#include "gui/style.h"

namespace tolvane::gui {

// Hovered and active differ from the rest by thicker text strokes (1.5 and 2.0) and a last field
// of 1 instead of 0. Active and selection colours are given unmultiplied, with partial alpha.
Style Style::dark() {
  Style s;
  const Stroke outline{1.0f, palette::kOutline};
  s.noninteractive = {
      palette::kSurface, palette::kSurface, outline, {1.0f, palette::kText}, 4.0f, 0.0f};
  s.inactive = {palette::kRaised, palette::kSurface, outline, {1.0f, palette::kText}, 4.0f, 0.0f};
  s.hovered = {palette::kRaised,
               palette::kRaised,
               {1.0f, Color::rgb(110, 96, 128)},
               {1.5f, palette::kStrongText},
               4.0f,
               1.0f};
  s.active = {Color::unmultiplied(81, 14, 88, 128),
              Color::unmultiplied(81, 14, 88, 128),
              {1.0f, palette::kAccent},
              {2.0f, palette::kStrongText},
              4.0f,
              1.0f};
  s.open = {palette::kRaised, palette::kRaised, outline, {1.0f, palette::kText}, 4.0f, 0.0f};
  s.selection_bg = Color::unmultiplied(65, 11, 70, 102);
  s.text_styles = {
      {TextStyle::Small, FontId{11.0f, FontFamily::proportional()}},
      {TextStyle::Body, FontId{13.0f, FontFamily::proportional()}},
      {TextStyle::Button, FontId{13.0f, FontFamily::proportional()}},
      {TextStyle::Heading, FontId{18.0f, FontFamily::proportional()}},
      {TextStyle::Monospace, FontId{12.0f, FontFamily::monospace()}},
  };
  return s;
}

FontId Style::font(TextStyle ts) const {
  auto it = text_styles.find(ts);
  if (it != text_styles.end()) return it->second;
  // Used when the map lacks the style: size 12 monospace for Monospace, size 13 proportional for
  // everything else, the same values as dark().
  return ts == TextStyle::Monospace ? FontId{12.0f, FontFamily::monospace()}
                                    : FontId{13.0f, FontFamily::proportional()};
}

// Checked in priority order: disabled, then active, then hovered. An enabled widget that is both
// hovered and active gets active.
const WidgetVisuals& Style::visuals_for(bool enabled, bool hovered_, bool active_) const {
  if (!enabled) return noninteractive;
  if (active_) return active;
  if (hovered_) return hovered;
  return inactive;
}

}  // namespace tolvane::gui
