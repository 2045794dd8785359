/*
 * Paints the dialogs' icons into a square centred in a rect, with the rect's shorter side as the
 * square's side, and registers fallback fonts. Each icon is a filled disc, rounded polygon or
 * rounded rect with white or ink strokes on it. Every coordinate is a fraction of the side, so one
 * shape serves every size. Strokes go through polyline, which caps ends and joints with discs. The
 * warning triangle and error octagon get their corners from rounded_polygon.
 */
#include "dialogs/dialog_icons.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "gui/fonts.h"

namespace tolvane {
namespace {

using gui::Color;
using gui::Vec2;

constexpr Color kWarningAmber = Color::rgb(245, 158, 11);
constexpr Color kWarningInk = Color::rgb(30, 41, 59);
constexpr Color kErrorRed = Color::rgb(236, 41, 56);
constexpr Color kQuestionIndigo = Color::rgb(79, 70, 229);
constexpr Color kSuccessGreen = Color::rgb(21, 163, 71);
constexpr Color kBadgeDotYellow = Color::rgb(251, 191, 36);
constexpr Color kWhite = Color::white();

constexpr float kPi = std::numbers::pi_v<float>;

float degrees(float d) {
  return d * kPi / 180.0f;
}

// The icon's square: side s with top-left corner o; points are given as fractions of s.
struct Square {
  Vec2 o;
  float s;
  // Maps fractions of the side to points: with o at (10, 20) and s at 40, at(0.5, 0.25) is (30,
  // 30).
  Vec2 at(float a, float b) const { return {o.x + a * s, o.y + b * s}; }
  Vec2 center() const { return at(0.5f, 0.5f); }
};

// Each disc's radius is half the stroke width, so a single point still draws a dot and joints show
// no notches.
void polyline(const gui::Painter& p, std::span<const Vec2> points, float width, Color color) {
  if (points.size() > 1 && width > 0.0f) p.line(points, gui::Stroke{width, color});
  // Discs at every point round the ends and the joints.
  for (const Vec2& v : points) p.circle_filled(v, width / 2.0f, color);
}

void paint_information(const gui::Painter& p, const Square& q) {
  p.circle_filled(q.center(), 0.46f * q.s, kInfoBlue);
  p.circle_filled(q.at(0.5f, 0.29f), 0.068f * q.s, kWhite);
  const Vec2 bar[] = {q.at(0.5f, 0.42f), q.at(0.5f, 0.75f)};
  polyline(p, bar, 0.112f * q.s, kWhite);
}

void paint_warning(const gui::Painter& p, const Square& q) {
  const Vec2 triangle[] = {q.at(0.5f, 0.05f), q.at(0.97f, 0.9f), q.at(0.03f, 0.9f)};
  p.convex_polygon(rounded_polygon(triangle, 0.1f * q.s, 8), kWarningAmber, gui::Stroke{});
  const Vec2 bar[] = {q.at(0.5f, 0.36f), q.at(0.5f, 0.62f)};
  polyline(p, bar, 0.1f * q.s, kWarningInk);
  p.circle_filled(q.at(0.5f, 0.75f), 0.058f * q.s, kWarningInk);
}

void paint_error(const gui::Painter& p, const Square& q) {
  std::vector<Vec2> octagon;
  const Vec2 c = q.center();
  for (int k = 0; k < 8; ++k) {
    // Corners at 22.5° plus multiples of 45° make the top, bottom and sides flat edges.
    const float theta = degrees(static_cast<float>(k) * 45.0f + 22.5f);
    octagon.push_back({c.x + 0.48f * q.s * std::cos(theta), c.y + 0.48f * q.s * std::sin(theta)});
  }
  p.convex_polygon(rounded_polygon(octagon, 0.07f * q.s, 4), kErrorRed, gui::Stroke{});
  const Vec2 down[] = {q.at(0.335f, 0.335f), q.at(0.665f, 0.665f)};
  const Vec2 up[] = {q.at(0.665f, 0.335f), q.at(0.335f, 0.665f)};
  polyline(p, down, 0.115f * q.s, kWhite);
  polyline(p, up, 0.115f * q.s, kWhite);
}

void paint_question(const gui::Painter& p, const Square& q) {
  p.circle_filled(q.center(), 0.46f * q.s, kQuestionIndigo);
  // The hook: an arc from the left over the top to the lower right (y grows downwards), then
  // the stem.
  std::vector<Vec2> hook;
  const Vec2 hc = q.at(0.5f, 0.39f);
  for (int i = 0; i <= 18; ++i) {
    // Nineteen points run from 200° to 405° (that is, 45°), about 11.4° apart. With y downwards
    // the arc starts left and a little up, passes the top at 270° and ends lower right.
    const float phi = degrees(200.0f + static_cast<float>(i) * 205.0f / 18.0f);
    hook.push_back({hc.x + 0.145f * q.s * std::cos(phi), hc.y + 0.145f * q.s * std::sin(phi)});
  }
  // The stem turns from the arc's lower-right end back to the centre line, then drops a little
  // towards the dot.
  hook.push_back(q.at(0.5f, 0.585f));
  hook.push_back(q.at(0.5f, 0.615f));
  polyline(p, hook, 0.105f * q.s, kWhite);
  p.circle_filled(q.at(0.5f, 0.755f), 0.064f * q.s, kWhite);
}

void paint_success(const gui::Painter& p, const Square& q) {
  p.circle_filled(q.center(), 0.46f * q.s, kSuccessGreen);
  const Vec2 tick[] = {q.at(0.285f, 0.525f), q.at(0.44f, 0.675f), q.at(0.725f, 0.365f)};
  polyline(p, tick, 0.115f * q.s, kWhite);
}

void paint_app_badge(const gui::Painter& p, const Square& q) {
  p.rect_filled(gui::Rect::from_min_size(q.o, {q.s, q.s}), 0.21875f * q.s, kInfoBlue);
  const float t = 0.105f * q.s;
  const float cx = q.center().x;
  const float top = q.o.y + 0.2f * q.s;
  const float bottom = q.o.y + 0.8f * q.s;
  // Two bars of width t with a gap of t between them, centred on cx, their ends rounded by t/2.
  p.rect_filled(gui::Rect{{cx - 1.5f * t, top}, {cx - 0.5f * t, bottom}}, t / 2.0f, kWhite);
  p.rect_filled(gui::Rect{{cx + 0.5f * t, top}, {cx + 1.5f * t, bottom}}, t / 2.0f, kWhite);
  p.circle_filled(q.at(0.8f, 0.22f), 0.065f * q.s, kBadgeDotYellow);
}

}  // namespace

std::string_view dialog_icon_label(DialogIcon icon) noexcept {
  switch (icon) {
    case DialogIcon::Warning: return "Warning";
    case DialogIcon::Error: return "Error";
    case DialogIcon::Question: return "Question";
    case DialogIcon::Success: return "Success";
    case DialogIcon::AppBadge: return "App badge";
    default: return "Information";
  }
}

std::vector<Vec2> rounded_polygon(std::span<const Vec2> points, float radius, int segments) {
  std::vector<Vec2> out(points.begin(), points.end());
  const std::size_t n = points.size();
  // The negated test also returns the points unchanged for a NaN radius.
  if (n < 3 || !(radius > 0.0f)) return out;
  segments = std::max(segments, 1);
  // kMinEdge is the float epsilon; a shorter edge keeps its corner sharp instead of dividing by a
  // near-zero length.
  constexpr float kMinEdge = 1.1920929e-7f;
  constexpr float kMinAngle = 1e-4f;
  out.clear();
  for (std::size_t i = 0; i < n; ++i) {
    const Vec2 v = points[i];
    // Adding n - 1 before the modulo gives the previous point without unsigned underflow at i = 0.
    const Vec2 to_p = points[(i + n - 1) % n] - v;
    const Vec2 to_q = points[(i + 1) % n] - v;
    const float lp = to_p.length();
    const float lq = to_q.length();
    if (!(lp > kMinEdge) || !(lq > kMinEdge)) {
      out.push_back(v);
      continue;
    }
    const Vec2 up = to_p / lp;
    const Vec2 uq = to_q / lq;
    const float dot = std::clamp(up.x * uq.x + up.y * uq.y, -1.0f, 1.0f);
    // h is half the corner angle. An angle near 0 (a spike) or near 180° (a straight run) keeps
    // its point.
    const float h = std::acos(dot) / 2.0f;
    if (!(h > kMinAngle) || !(kPi / 2.0f - h > kMinAngle)) {
      out.push_back(v);
      continue;
    }
    // d is the distance from the corner to each tangent point, capped at half of either edge so
    // neighbouring arcs cannot overlap; r is then recomputed from the capped d. The warning
    // triangle's top corner is about 58°, so h ≈ 29° and d ≈ 0.1s / 0.55 ≈ 0.18s, well under half
    // of its ≈ 0.97s edges.
    const float d = std::min({radius / std::tan(h), lp / 2.0f, lq / 2.0f});
    const float r = d * std::tan(h);
    Vec2 bisector = up + uq;
    if (bisector.length() > 0.0f) bisector = bisector / bisector.length();
    // The arc's centre lies on the bisector, r / sin(h) from the corner; for a right angle with r
    // = 0.1 that is about 0.141.
    const Vec2 centre = v + bisector * (r / std::sin(h));
    const Vec2 t1 = v + up * d;
    const Vec2 t2 = v + uq * d;
    const float a1 = std::atan2(t1.y - centre.y, t1.x - centre.x);
    const float a2 = std::atan2(t2.y - centre.y, t2.x - centre.x);
    // The sweep is wrapped into (-π, π] so the arc goes the short way between the tangent points.
    float sweep = a2 - a1;
    while (sweep > kPi) sweep -= 2.0f * kPi;
    while (sweep <= -kPi) sweep += 2.0f * kPi;
    // Each arc gets segments + 1 points, both tangent points included.
    for (int k = 0; k <= segments; ++k) {
      const float a = a1 + sweep * static_cast<float>(k) / static_cast<float>(segments);
      out.push_back({centre.x + r * std::cos(a), centre.y + r * std::sin(a)});
    }
  }
  return out;
}

void paint_dialog_icon(const gui::Painter& painter, const gui::Rect& rect, DialogIcon icon) {
  const float w = rect.width();
  const float h = rect.height();
  // A NaN side gives way to the other side; for example, a 40 by 30 rect gives a 30-unit square
  // centred in it.
  const float s = std::isnan(h) ? w : (std::isnan(w) ? h : std::min(w, h));
  // Zero, negative, NaN and infinite sides paint nothing.
  if (!(s > 0.0f) || !std::isfinite(s)) return;
  const Vec2 c = rect.center();
  const Square q{{c.x - s / 2.0f, c.y - s / 2.0f}, s};
  switch (icon) {
    case DialogIcon::Warning: paint_warning(painter, q); break;
    case DialogIcon::Error: paint_error(painter, q); break;
    case DialogIcon::Question: paint_question(painter, q); break;
    case DialogIcon::Success: paint_success(painter, q); break;
    case DialogIcon::AppBadge: paint_app_badge(painter, q); break;
    default: paint_information(painter, q); break;
  }
}

gui::Response dialog_icon(gui::Ui& ui, DialogIcon icon, float size) {
  const float side = size > 0.0f ? size : 0.0f;
  gui::Response r = ui.allocate_exact_size({side, side}, gui::Sense::hover());
  if (ui.is_rect_visible(r.rect)) paint_dialog_icon(ui.painter(), r.rect, icon);
  // The icon is reported even when it is not visible, so the accessibility log gets every icon
  // that is laid out.
  ui.report(gui::Role::Image, std::string(dialog_icon_label(icon)), r);
  return r;
}

void add_fallback_font(gui::Context& ctx, std::string name, std::vector<std::uint8_t> bytes) {
  add_fallback_font(ctx, std::move(name), gui::FontBytes::owned(std::move(bytes)));
}

void add_fallback_font(gui::Context& ctx, std::string name, gui::FontBytes bytes) {
  // The definitions for the next frame are edited and then set back as a whole.
  gui::FontDefinitions defs = ctx.next_font_definitions();
  defs.font_data[name] = gui::make_font_data(std::move(bytes));
  // Monospace text (file paths) falls back as every other text does, after its own fonts.
  for (const gui::FontFamily& f : {gui::FontFamily::proportional(), gui::FontFamily::monospace()}) {
    std::vector<std::string>& family = defs.families[f];
    // Erasing before push_back means adding a name again moves it to the end instead of listing it
    // twice.
    std::erase(family, name);
    family.push_back(name);
  }
  ctx.set_font_definitions(std::move(defs));
}

void add_script_fallback_fonts(gui::Context& ctx) {
  for (const gui::StoredFont& font : gui::script_fallback_fonts()) {
    // Stored bytes are passed on without copying.
    add_fallback_font(ctx, std::string(font.key), gui::FontBytes::stored(font.bytes));
  }
}

}  // namespace tolvane
