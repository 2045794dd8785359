/*
 * Draws the shell's labels, accent button, window titles, centred texts and warning icon. Each
 * lays its text out through the context in the given direction before placing it. The widgets
 * allocate their rectangle first and paint only when it is visible. They always report their role
 * and text with the response, even when nothing is painted.
 */
#include "app/interface_text.h"

#include <algorithm>
#include <array>

namespace tolvane::shell_text {

namespace {

// Strong takes the colour of active widget strokes and Weak the style's weak text colour. Normal
// falls through to the ordinary text colour.
gui::Color role_colour(const gui::Style& style, Role role) {
  switch (role) {
    case Role::Strong: return style.active.fg_stroke.color;
    case Role::Weak: return style.weak_text;
    case Role::Normal: break;
  }
  return style.text_color();
}

}  // namespace

gui::Response label(gui::Ui& ui, std::string_view text, bool rtl, float size, Role role,
                    Align align) {
  // The width is kept at 10 px or more, so a collapsed region still lays its text out.
  const float wrap = std::max(ui.available_width(), 10.0f);
  gui::TextFormat format{gui::FontId{size}, std::nullopt, rtl, true, wrap};
  const gui::TextRef laid = ui.ctx().layout(text, format);
  // Centred text claims the whole wrap width so that its centre is the region's centre. Otherwise
  // the label takes its own width, capped at the wrap width.
  const float width = align == Align::Center ? wrap : std::min(laid->size().x, wrap);
  gui::Response r = ui.allocate_exact_size({width, laid->size().y}, gui::Sense::hover());
  if (ui.is_rect_visible(r.rect)) {
    float x = r.rect.min.x;
    // Right alignment puts the text's right edge on the rectangle's. When the text fits, the
    // rectangle is exactly the text's width, so the result matches left alignment.
    if (align == Align::Center) x = r.rect.center().x - laid->size().x / 2.0f;
    if (align == Align::Right) x = r.rect.max.x - laid->size().x;
    ui.painter().text({x, r.rect.min.y}, *laid, role_colour(ui.style(), role));
  }
  ui.report(gui::Role::Label, std::string(text), r);
  return r;
}

gui::Response accent_button(gui::Ui& ui, std::string_view text, bool rtl, gui::Vec2 min_size) {
  const gui::Style& style = ui.style();
  const gui::TextRef laid =
      ui.ctx().layout(text, style.font(gui::TextStyle::Button), std::nullopt, rtl);
  // On each axis the button takes whichever is largest: its text plus padding, min_size, or (for
  // height) the style's interact height.
  const gui::Vec2 size{std::max(laid->size().x + 2.0f * style.button_padding.x, min_size.x),
                       std::max({laid->size().y + 2.0f * style.button_padding.y, min_size.y,
                                 style.interact_size.y})};
  gui::Response r = ui.allocate_exact_size(size, gui::Sense::click_only());
  if (ui.is_rect_visible(r.rect)) {
    // The visuals for the enabled, hovered and pressed state set the rounding and how far the fill
    // grows; the fill colour itself stays fixed.
    const gui::WidgetVisuals& v = style.visuals_for(ui.enabled(), r.hovered, r.pointer_down_on);
    ui.painter().rect_filled(r.rect.expand(v.expansion), v.rounding, gui::Color::rgb(2, 132, 199));
    ui.painter().text(r.rect.center() - laid->size() / 2.0f, *laid, gui::Color::white());
  }
  ui.report(gui::Role::Button, std::string(text), r);
  return r;
}

gui::WidgetText window_title(gui::Context& ctx, std::string_view text, bool rtl) {
  return gui::WidgetText(
      ctx.layout(text, ctx.style().font(gui::TextStyle::Heading), std::nullopt, rtl));
}

gui::Rect paint_centered(const gui::Painter& painter, std::string_view text, bool rtl,
                         gui::FontId font, gui::Color colour, gui::Vec2 centre) {
  const gui::TextRef laid = painter.ctx().layout(text, font, std::nullopt, rtl);
  const gui::Rect r = gui::Rect::from_center_size(centre, laid->size());
  painter.text(r.min, *laid, colour);
  return r;
}

gui::Response warning_icon(gui::Ui& ui, float size) {
  // A negative size counts as zero. The widget still allocates and reports but paints nothing.
  const float s = std::max(size, 0.0f);
  gui::Response r = ui.allocate_exact_size({s, s}, gui::Sense::hover());
  if (s > 0.0f && ui.is_rect_visible(r.rect)) {
    const gui::Vec2 o = r.rect.min;
    // Points are given as fractions of the square, so the triangle, bar and dot scale with the
    // size.
    const auto at = [&](float a, float b) { return gui::Vec2{o.x + a * s, o.y + b * s}; };
    const std::array<gui::Vec2, 3> triangle{at(0.5f, 0.05f), at(0.97f, 0.9f), at(0.03f, 0.9f)};
    const gui::Color ink = gui::Color::rgb(30, 41, 59);
    ui.painter().convex_polygon(triangle, gui::Color::rgb(245, 158, 11), gui::Stroke{});
    ui.painter().line_segment(at(0.5f, 0.36f), at(0.5f, 0.62f), gui::Stroke{0.1f * s, ink});
    ui.painter().circle_filled(at(0.5f, 0.75f), 0.058f * s, ink);
  }
  ui.report(gui::Role::Image, "Warning", r);
  return r;
}

}  // namespace tolvane::shell_text
