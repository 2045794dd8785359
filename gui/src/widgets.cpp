/*
 * Immediate-mode widgets. Each one lays out its text, asks the Ui for a rectangle, reads the
 * Response for clicks and drags, changes the caller's value, paints only when the rectangle is
 * visible, and reports an accessibility node. State that must outlast a frame, such as drag_int's
 * edit mode, the combo box's open flag and measurements, and a text selection, lives in the
 * context's memory keyed by Id. combo_box and combo_item cooperate through two fixed memory ids:
 * while the list is drawn, items record their size and a close request, and combo_box reads both
 * afterwards to resize or close the list.
 */
#include "gui/widgets.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "context_impl.h"
#include "gui/containers.h"
#include "gui/text_edit.h"

namespace tolvane::gui {

TextRef WidgetText::layout(Context& ctx, TextStyle fallback_style, float wrap_width) const {
  // A text that is already laid out is returned as it is, ignoring the fallback style and the wrap
  // width.
  if (laid_) return laid_;
  TextFormat f;
  // An explicit font wins, then an explicit style, then the caller's fallback style.
  f.font = font_.value_or(ctx.style().font(style_.value_or(fallback_style)));
  f.color = color_;
  f.rtl = rtl_;
  f.bidi = true;
  f.wrap_width = wrap_width;
  return ctx.layout(text_, f);
}

namespace {

Color text_color_for(const Ui& ui, const WidgetVisuals& v) {
  // Disabled widgets draw faded weak text whatever their visuals say.
  return ui.enabled() ? v.fg_stroke.color : ui.style().weak_text.faded(0.7f);
}

// Draws a laid-out text centred in `r`.
void paint_centered(const Painter& p, const Rect& r, const LaidOutText& t, Color color) {
  p.text(r.center() - t.size() / 2.0f, t, color);
}

}  // namespace

Response label(Ui& ui, const WidgetText& text, const LabelOptions& o) {
  // Wrapping follows the available width, at least 10, and a non-wrapping label is laid out on one
  // unbounded line.
  const float wrap =
      o.wrap ? std::max(ui.available_width(), 10.0f) : std::numeric_limits<float>::infinity();
  const TextRef laid = text.layout(ui.ctx(), o.style, wrap);
  Response r = ui.allocate_exact_size(laid->size(), o.sense);
  if (ui.is_rect_visible(r.rect)) {
    // An explicit option colour wins over the text's own colour, then the style's; a disabled Ui
    // overrides all of them with weak text.
    Color c = o.color.value_or(text.color().value_or(ui.style().text_color()));
    if (!ui.enabled()) c = ui.style().weak_text;
    ui.painter().text(r.rect.min, *laid, c);
  }
  ui.report(Role::Label, laid->text(), r);
  return r;
}

Response button(Ui& ui, const WidgetText& text, const ButtonOptions& o) {
  const Style& s = ui.style();
  const TextRef laid = text.layout(ui.ctx(), TextStyle::Button);
  // Padding goes on both sides; the height is also kept at least the interact height so buttons
  // line up with other controls.
  Vec2 size = laid->size() + s.button_padding * 2.0f;
  size.x = std::max(size.x, o.min_size.x);
  size.y = std::max({size.y, o.min_size.y, s.interact_size.y});
  Response r = ui.allocate_exact_size(size, Sense::click_only());
  if (ui.is_rect_visible(r.rect)) {
    const WidgetVisuals& v =
        o.selected ? s.active : s.visuals_for(r.enabled, r.hovered, r.pointer_down_on);
    // A frameless button still shows its frame while it is hovered, pressed or selected.
    const bool framed = o.frame || o.selected || r.hovered || r.pointer_down_on;
    Painter p = ui.painter();
    if (framed) {
      Color fill = o.fill.value_or(o.selected ? s.selection_bg : v.weak_bg_fill);
      // An explicit fill drops the outline.
      p.rect(r.rect.expand(v.expansion), v.rounding, fill, o.fill ? Stroke{} : v.bg_stroke);
    }
    paint_centered(p, r.rect, *laid, o.text_color.value_or(text_color_for(ui, v)));
  }
  ui.report(Role::Button, laid->text(), r, o.selected);
  return r;
}

Response selectable(Ui& ui, bool selected, const WidgetText& text) {
  const Style& s = ui.style();
  const TextRef laid = text.layout(ui.ctx(), TextStyle::Button);
  Vec2 size = laid->size() + s.button_padding * 2.0f;
  size.y = std::max(size.y, s.interact_size.y);
  Response r = ui.allocate_exact_size(size, Sense::click_only());
  if (ui.is_rect_visible(r.rect)) {
    const WidgetVisuals& v = s.visuals_for(r.enabled, r.hovered, r.pointer_down_on);
    Painter p = ui.painter();
    if (selected) {
      p.rect(r.rect, v.rounding, s.selection_bg, s.selection_stroke);
    } else if (r.hovered || r.pointer_down_on) {
      p.rect(r.rect.expand(v.expansion), v.rounding, v.weak_bg_fill, v.bg_stroke);
    }
    // Right-to-left text hugs the right padding edge.
    const float x = laid->format().rtl ? r.rect.max.x - s.button_padding.x - laid->size().x
                                       : r.rect.min.x + s.button_padding.x;
    p.text({x, r.rect.center().y - laid->size().y / 2.0f}, *laid,
           selected ? s.strong_text : text_color_for(ui, v));
  }
  ui.report(Role::ListItem, laid->text(), r, selected);
  return r;
}

Response checkbox(Ui& ui, bool& checked, const WidgetText& text) {
  const Style& s = ui.style();
  const TextRef laid = text.layout(ui.ctx(), TextStyle::Body);
  const float box = 16.0f;
  const bool rtl = laid->format().rtl;
  // Without a label the widget is only the 16-pixel box.
  const float w = box + (laid->text().empty() ? 0.0f : s.item_spacing.x + laid->size().x);
  Response r = ui.allocate_exact_size({w, std::max({box, laid->size().y, s.interact_size.y})},
                                      Sense::click_only());
  // Toggling before painting makes the mark show the new state in the same frame.
  if (r.clicked) {
    checked = !checked;
    r.changed = true;
  }
  if (ui.is_rect_visible(r.rect)) {
    const WidgetVisuals& v = s.visuals_for(r.enabled, r.hovered, r.pointer_down_on);
    Painter p = ui.painter();
    const float bx = rtl ? r.rect.max.x - box : r.rect.min.x;
    const Rect b{{bx, r.rect.center().y - box / 2.0f}, {bx + box, r.rect.center().y + box / 2.0f}};
    p.rect(b.expand(v.expansion), v.rounding, v.bg_fill, v.bg_stroke);
    if (checked) {
      // The check mark is a three-point polyline placed by fixed offsets inside the box.
      const Vec2 pts[3] = {{b.min.x + 3.5f, b.center().y},
                           {b.min.x + 6.5f, b.max.y - 4.0f},
                           {b.max.x - 3.0f, b.min.y + 3.5f}};
      p.line(pts, Stroke{2.0f, text_color_for(ui, v)});
    }
    const float tx = rtl ? b.min.x - s.item_spacing.x - laid->size().x : b.max.x + s.item_spacing.x;
    p.text({tx, r.rect.center().y - laid->size().y / 2.0f}, *laid,
           text_color_for(ui, s.noninteractive));
  }
  ui.report(Role::CheckBox, laid->text(), r, checked, checked ? "checked" : "unchecked");
  return r;
}

namespace {

std::string format_number(float v, int decimals) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", std::clamp(decimals, 0, 6), static_cast<double>(v));
  return buf;
}

}  // namespace

Response slider(Ui& ui, float& value, float min, float max, const SliderOptions& o) {
  const Style& s = ui.style();
  // Non-finite bounds collapse to 0..0 and reversed bounds are swapped, so the rest can rely on
  // min <= max.
  if (!std::isfinite(min) || !std::isfinite(max)) min = max = 0.0f;
  if (max < min) std::swap(min, max);
  if (!std::isfinite(value)) value = min;
  const float width = o.width > 0.0f ? o.width : s.slider_width;
  const float h = s.interact_size.y;
  const Id id = ui.next_auto_id();
  Response r = ui.allocate_exact_size({width, h}, id, Sense::click_and_drag());
  const float handle = h / 2.0f;
  // The rail is inset by the handle radius at both ends so the handle stays inside: width 200 and
  // height 20 give radius 10 and a rail 180 wide.
  const Rect rail{{r.rect.min.x + handle, r.rect.center().y - 2.0f},
                  {r.rect.max.x - handle, r.rect.center().y + 2.0f}};
  // A zero-length range never changes the value.
  if ((r.pressed || r.pointer_down_on || r.dragged || r.clicked) && r.interact_pointer_pos &&
      max > min) {
    // With that rail, a pointer 45 past the rail's start gives t 0.25. For range 0..100 that is
    // 25, and a step of 10 rounds 2.5 up to 3, giving 30.
    const float t = std::clamp(
        (r.interact_pointer_pos->x - rail.min.x) / std::max(rail.width(), 1.0f), 0.0f, 1.0f);
    float v = min + t * (max - min);
    if (o.step > 0.0f) v = min + std::round((v - min) / o.step) * o.step;
    v = std::clamp(v, min, max);
    if (v != value) {
      value = v;
      r.changed = true;
    }
  }
  // The caller's value is clamped each frame, even without interaction.
  value = std::clamp(value, min, max);
  const int decimals =
      o.decimals >= 0 ? o.decimals : (o.step > 0.0f && std::fmod(o.step, 1.0f) == 0.0f ? 0 : 2);
  const std::string shown = format_number(value, decimals) + o.suffix;
  if (ui.is_rect_visible(r.rect)) {
    const WidgetVisuals& v = s.visuals_for(r.enabled, r.hovered, r.pointer_down_on || r.dragged);
    Painter p = ui.painter();
    p.rect_filled(rail, 2.0f, s.extreme_bg);
    const float t = max > min ? (value - min) / (max - min) : 0.0f;
    const float hx = rail.min.x + t * rail.width();
    p.rect_filled(Rect{rail.min, {hx, rail.max.y}}, 2.0f, s.active.bg_fill);
    p.circle_filled({hx, r.rect.center().y}, handle - 1.0f, v.bg_fill);
    p.circle_stroke({hx, r.rect.center().y}, handle - 1.0f, v.fg_stroke);
  }
  WidgetText value_text(shown, o.rtl);
  Response shown_r = label(ui, value_text);
  // label pushed its own access node; removing it leaves the value text on the slider node alone.
  ui.ctx().impl().access_current.pop_back();  // the value belongs to the slider's own node
  ui.report(Role::Slider, shown, r, false, shown);
  (void)shown_r;
  return r;
}

Response drag_int(Ui& ui, int& value, int min, int max, const DragIntOptions& o) {
  Context& ctx = ui.ctx();
  const Style& s = ui.style();
  if (max < min) std::swap(min, max);
  const Id id = ui.next_auto_id();
  struct DragState {
    bool editing = false;
    std::string buffer;
    float carry = 0.0f;
  };
  // The state is keyed by an automatic id, so it follows the widget's position in the call order.
  DragState& st = ctx.memory().data<DragState>(id);
  const Vec2 size{o.width, s.interact_size.y};
  const Id edit_id = id.with("edit");
  if (st.editing) {
    TextEditOptions eo;
    eo.id = edit_id;
    eo.width = o.width;
    Response r = text_field(ui, st.buffer, eo);
    // The typed text is committed once the field no longer has focus.
    if (!r.has_focus || r.lost_focus) {
      int parsed = value;
      const char* b = st.buffer.data();
      const char* e = b + st.buffer.size();
      while (b < e && *b == ' ') ++b;
      long long wide = 0;
      // Parsing stops at the first non-digit, so "12abc" gives 12; text that does not start with a
      // number keeps the old value.
      auto res = std::from_chars(b, e, wide);
      if (res.ec == std::errc{} || res.ec == std::errc::result_out_of_range) {
        // An out-of-range number becomes min when it is negative and max otherwise.
        if (res.ec == std::errc::result_out_of_range) wide = (b < e && *b == '-') ? min : max;
        parsed = static_cast<int>(std::clamp<long long>(wide, min, max));
      }
      st.editing = false;
      if (parsed != value) {
        value = parsed;
        r.changed = true;
      }
    }
    // While editing, the text field's response is returned and no value-field node is reported.
    return r;
  }
  Response r = ui.allocate_exact_size(size, id, Sense::click_and_drag());
  if (r.dragged) {
    // Fractions of motion carry across frames: speed 0.1 and 3 pixels a frame add 0.3 each time,
    // so after four frames carry is 1.2, the value moves 1 and 0.2 stays.
    st.carry += r.drag_delta.x * o.speed;
    const float whole = std::trunc(st.carry);
    st.carry -= whole;
    // Adding in long long keeps a large step from overflowing int before the clamp.
    const long long next = std::clamp<long long>(
        static_cast<long long>(value) + static_cast<long long>(whole), min, max);
    if (next != value) {
      value = static_cast<int>(next);
      r.changed = true;
    }
  }
  if (r.drag_stopped) st.carry = 0.0f;
  if (r.clicked) {
    st.editing = true;
    st.buffer = std::to_string(value);
    // Focus and a repaint are requested so the text field appears and takes keys on the next
    // frame.
    ctx.request_focus(edit_id);
    ctx.request_repaint();
  }
  const int clamped = std::clamp(value, min, max);
  if (clamped != value) {
    value = clamped;
    r.changed = true;
  }
  const std::string shown = std::to_string(value);
  if (ui.is_rect_visible(r.rect)) {
    const WidgetVisuals& v = s.visuals_for(r.enabled, r.hovered, r.pointer_down_on || r.dragged);
    Painter p = ui.painter();
    p.rect(r.rect.expand(v.expansion), v.rounding, v.bg_fill, v.bg_stroke);
    const TextRef t = ctx.layout(shown, s.font(TextStyle::Body));
    paint_centered(p, r.rect, *t, text_color_for(ui, v));
  }
  ui.report(Role::ValueField, shown, r, false, shown);
  return r;
}

namespace {
// Per-box state kept across frames: whether the list is open, where it was drawn, and the size its
// choices measured.
struct ComboState {
  bool open = false;
  Rect popup;
  Vec2 items;  // the widest choice's own width and the choices' height, as last drawn
};
// What the choices of the open list measure while they are drawn.
struct ComboItems {
  Vec2 size;
};
// This id and the next are fixed, not per box, so all combo boxes share them; combo_box resets
// both before drawing its choices.
Id combo_close_id() {
  return Id::make("combo-close-request");
}
Id combo_items_id() {
  return Id::make("combo-items-measured");
}

// While hovered: the whole text, when it is shown shortened, and then `more` under it.
void combo_hover(Response& r, Context& ctx, const TextRef& whole, bool shortened,
                 const std::function<TextRef()>& more) {
  if (!r.hovered) return;
  TextRef label;
  if (shortened) {
    TextFormat f = whole->format();
    f.bidi = true;
    // A shortened label gets its whole text wrapped to the room a tooltip has.
    label = fit_hover_text(ctx, whole->text(), [&](std::string_view t, float w) {
      f.wrap_width = w;
      return ctx.layout(t, f);
    });
  }
  // The extra text is built only while hovered.
  TextRef extra = more ? more() : TextRef{};
  // Both stand in one tooltip only where they fit the window together; else the whole label.
  if (label && extra &&
      label->size().y + ctx.style().item_spacing.y + extra->size().y > hover_text_room(ctx).y)
    extra.reset();
  if (label && extra) {
    r.on_hover_ui([&](Ui& ui) {
      for (const TextRef& t : {label, extra}) {
        const Response part = ui.allocate_exact_size(t->size(), Sense::hover());
        ui.painter().text(part.rect.min, *t, ui.style().text_color());
        ui.report(Role::Tooltip, t->text(), part);
      }
    });
  } else if (label || extra) {
    r.on_hover_text(label ? label : extra);
  }
}
}  // namespace

// Keeps k graphemes, k/2 from the start and the rest from the end, around an ellipsis. With 10
// graphemes and k 5 that is the first 2 and the last 3.
TextRef shorten_middle(Context& ctx, const TextRef& laid, float max_width) {
  // Widths summed in another order differ in their last bits: a text that fits its room to
  // within a fraction of a pixel fits.
  max_width += 0.01f;
  if (!laid || laid->size().x <= max_width) return laid;
  const std::string& text = laid->text();
  const std::vector<std::size_t> bounds = grapheme_boundaries(text);
  const std::size_t graphemes = bounds.empty() ? 0 : bounds.size() - 1;
  TextFormat f = laid->format();
  f.bidi = true;
  f.wrap_width = std::numeric_limits<float>::infinity();
  const auto kept = [&](std::size_t k) {
    const std::size_t head = k / 2;
    return ctx.layout(
        text.substr(0, bounds[head]) + "\u2026" + text.substr(bounds[graphemes - (k - head)]), f);
  };
  // The most graphemes that fit with "…" between the two ends.
  std::size_t low = 0;
  std::size_t high = graphemes == 0 ? 0 : graphemes - 1;
  while (low < high) {
    // Rounding mid up lets low = mid make progress and end the loop; the search assumes width
    // grows with k.
    const std::size_t mid = (low + high + 1) / 2;
    if (kept(mid)->size().x <= max_width)
      low = mid;
    else
      high = mid - 1;
  }
  // When even the bare ellipsis is too wide, it is still returned.
  return kept(low);
}

Response combo_box(Ui& ui, std::string_view id_salt, const WidgetText& selected_text, float width,
                   const std::function<void(Ui&)>& popup) {
  Context& ctx = ui.ctx();
  const Style& s = ui.style();
  const Id id = ui.make_id("combo", id_salt);
  ComboState& st = ctx.memory().data<ComboState>(id);
  const TextRef laid = selected_text.layout(ctx, TextStyle::Body);
  const float w = width > 0.0f ? width : s.combo_width;
  const float h = std::max(s.interact_size.y, laid->size().y + s.button_padding.y * 2.0f);
  Response r = ui.allocate_exact_size({w, h}, id, Sense::click_only());
  // A list opened this frame is not closed by the same press, because outside presses only count
  // when the list was already open.
  const bool was_open = st.open;
  if (r.clicked) st.open = !st.open;
  const bool rtl = laid->format().rtl;
  const TextRef arrow = ctx.layout("\u25BE", s.font(TextStyle::Body));
  // The arrow side, left in right-to-left text, keeps the arrow's width plus 4 pixels free of
  // text.
  const Rect text_box{
      {r.rect.min.x + s.button_padding.x + (rtl ? arrow->size().x + 4.0f : 0.0f), r.rect.min.y},
      {r.rect.max.x - s.button_padding.x - (rtl ? 0.0f : arrow->size().x + 4.0f), r.rect.max.y}};
  const TextRef shown = shorten_middle(ctx, laid, text_box.width());
  if (ui.is_rect_visible(r.rect)) {
    const WidgetVisuals& v =
        st.open ? s.open : s.visuals_for(r.enabled, r.hovered, r.pointer_down_on);
    Painter p = ui.painter();
    p.rect(r.rect.expand(v.expansion), v.rounding, v.weak_bg_fill, v.bg_stroke);
    const float ax = rtl ? r.rect.min.x + s.button_padding.x
                         : r.rect.max.x - s.button_padding.x - arrow->size().x;
    p.text({ax, r.rect.center().y - arrow->size().y / 2.0f}, *arrow, text_color_for(ui, v));
    const float tx = rtl ? text_box.max.x - shown->size().x : text_box.min.x;
    p.with_clip_rect(text_box).text({tx, r.rect.center().y - shown->size().y / 2.0f}, *shown,
                                    text_color_for(ui, v));
  }
  ui.report(Role::ComboBox, laid->text(), r, st.open, laid->text());
  // The hover tooltip is shown only while the list is closed.
  if (!st.open) combo_hover(r, ctx, laid, shown != laid, {});
  if (st.open) {
    bool& close_request = ctx.memory().data<bool>(combo_close_id());
    // Clearing the shared close request and measurements before the choices run lets this frame's
    // items fill them in.
    close_request = false;
    ComboItems& measured = ctx.memory().data<ComboItems>(combo_items_id());
    measured = {};
    // As wide as the widest choice as last drawn (the box at least, the screen at most), and
    // from the box's reading edge: in a right-to-left interface the list opens leftwards from
    // the box's right edge.
    constexpr float kFrame = 4.0f;
    constexpr float kMaxHeight = 300.0f;
    constexpr float kGap = 4.0f;
    const Rect screen = ctx.screen_rect();
    // Room for a scroll bar is kept only when the last measured height exceeds the 300-pixel cap.
    const float bar = st.items.y > kMaxHeight ? s.scroll_bar_width + 4.0f : 0.0f;
    // The list is as wide as the box or the widest choice plus frames and bar: box 150 and widest
    // choice 200 without a bar give 208, capped by the screen minus gaps.
    const float list_w = std::max(1.0f, std::min(std::max(w, st.items.x + 2.0f * kFrame + bar),
                                                 screen.width() - 2.0f * kGap));
    // The upper bound never drops below the lower one, so the clamp stays valid when the list is
    // wider than the screen.
    const float x = std::clamp(rtl ? r.rect.max.x - list_w : r.rect.min.x, screen.min.x + kGap,
                               std::max(screen.min.x + kGap, screen.max.x - kGap - list_w));
    const std::string area_id = "combo-popup-" + std::to_string(id.value());
    const Rect used =
        area(ctx, {area_id, {x, r.rect.max.y + 2.0f}, AreaLayer::Foreground, true, std::nullopt},
             [&](Ui& pu) {
               frame(pu, FrameOptions{s.window_fill, s.window_stroke, kFrame, Margin::same(kFrame)},
                     [&](Ui& inner) {
                       // The choices fill the list's width, which would otherwise run to the
                       // screen's edge.
                       inner.set_width(list_w - 2.0f * kFrame);
                       ScrollAreaOptions so;
                       so.id_salt = "combo-items";
                       so.max_height = kMaxHeight;
                       so.shrink_to_content = true;
                       scroll_area(inner, so, [&](Ui& items, ScrollFrame&) { popup(items); });
                     });
             });
    // The list takes its new size one frame after the choices report it; changes under half a
    // pixel are ignored so it does not repaint endlessly.
    if (std::fabs(measured.size.x - st.items.x) > 0.5f ||
        std::fabs(measured.size.y - st.items.y) > 0.5f) {
      st.items = measured.size;
      ctx.request_repaint();  // drawn at the width its choices ask for
    }
    const auto p = ctx.input().pointer_pos();
    const bool pressed_outside = was_open && ctx.input().pointer_pressed() && p &&
                                 !used.contains(*p) && !r.rect.contains(*p);
    if (close_request || pressed_outside ||
        ctx.input().consume_key(Modifiers::none(), Key::Escape)) {
      st.open = false;
      ctx.request_repaint();
    }
    // The context is told a popup is open for as long as this list stays open.
    if (st.open) ctx.impl().popup_open = true;
    st.popup = used;
  }
  return r;
}

Response combo_item(Ui& ui, bool selected, const WidgetText& text,
                    const std::function<TextRef()>& hover) {
  Context& ctx = ui.ctx();
  const Style& s = ui.style();
  const TextRef laid = text.layout(ctx, TextStyle::Body);
  const float h = std::max(s.interact_size.y, laid->size().y + 4.0f);
  const float own_w = laid->size().x + s.button_padding.x * 2.0f;
  ComboItems& measured = ctx.memory().data<ComboItems>(combo_items_id());
  // The choices stand apart by the item spacing, which the list's height counts too.
  const float above = measured.size.y > 0.0f ? s.item_spacing.y : 0.0f;
  // Each choice adds its height, plus item spacing after the first: three 20-pixel choices with
  // spacing 4 total 68.
  measured.size = {std::max(measured.size.x, own_w), measured.size.y + above + h};
  const float w = std::max(ui.available_width(), 1.0f);
  const TextRef shown = shorten_middle(ctx, laid, w - s.button_padding.x * 2.0f);
  Response r = ui.allocate_exact_size({w, h}, Sense::click_only());
  if (ui.is_rect_visible(r.rect)) {
    const WidgetVisuals& v = s.visuals_for(r.enabled, r.hovered, r.pointer_down_on);
    Painter p = ui.painter();
    if (selected) p.rect_filled(r.rect, v.rounding, s.selection_bg);
    if (r.hovered)
      p.rect(r.rect, v.rounding, selected ? Color::transparent() : v.weak_bg_fill, v.bg_stroke);
    const float x = laid->format().rtl ? r.rect.max.x - s.button_padding.x - shown->size().x
                                       : r.rect.min.x + s.button_padding.x;
    p.text({x, r.rect.center().y - shown->size().y / 2.0f}, *shown,
           selected ? s.strong_text : text_color_for(ui, v));
  }
  // The close request is read by combo_box after the choices have run.
  if (r.clicked) ctx.memory().data<bool>(combo_close_id()) = true;
  ui.report(Role::ListItem, laid->text(), r, selected);
  combo_hover(r, ctx, laid, shown != laid, hover);
  return r;
}

void separator(Ui& ui) {
  const Style& s = ui.style();
  const Stroke line{1.0f, s.noninteractive.bg_stroke.color};
  if (ui.layout().horizontal()) {
    // In a row the separator is a vertical 1-pixel line one interact height tall; otherwise a
    // horizontal line across the available width.
    const Rect r = ui.allocate_space({1.0f, s.interact_size.y});
    ui.painter().line_segment({r.center().x, r.min.y}, {r.center().x, r.max.y}, line);
  } else {
    const Rect r = ui.allocate_space({ui.available_width(), 1.0f});
    ui.painter().line_segment({r.min.x, r.center().y}, {r.max.x, r.center().y}, line);
  }
}

Response selectable_text(Ui& ui, std::string_view id_salt, const WidgetText& text, float wrap_width,
                         TextStyle style) {
  Context& ctx = ui.ctx();
  const Style& s = ui.style();
  // A non-finite wrap width falls back to the available width, at least 10.
  if (!std::isfinite(wrap_width)) wrap_width = std::max(ui.available_width(), 10.0f);
  const TextRef laid = text.layout(ctx, style, wrap_width);
  const Id id = ui.make_id("selectable-text", id_salt);
  struct Selection {
    std::size_t anchor = 0;
    std::size_t cursor = 0;
  };
  Selection& sel = ctx.memory().data<Selection>(id);
  Response r = ui.allocate_exact_size(laid->size(), id, Sense::click_and_drag());
  const Vec2 origin = r.rect.min;
  const std::size_t n = laid->char_count();
  // The selection is in characters and is clamped each frame, since the text may have become
  // shorter.
  sel.anchor = std::min(sel.anchor, n);
  sel.cursor = std::min(sel.cursor, n);
  if (r.pressed && r.interact_pointer_pos) {
    // A press sets both ends at the caret and takes focus, so Ctrl+C and the highlight work for
    // this text.
    sel.anchor = sel.cursor = laid->caret_at(*r.interact_pointer_pos - origin);
    ctx.request_focus(id);
  }
  if (r.dragged && r.interact_pointer_pos)
    sel.cursor = laid->caret_at(*r.interact_pointer_pos - origin);
  if (r.double_clicked && r.interact_pointer_pos) {
    const std::size_t c = laid->caret_at(*r.interact_pointer_pos - origin);
    // The word is found in bytes and its ends are converted back to characters.
    auto [b, e] = word_at(laid->text(), laid->index().byte_of_char(std::min(c, n)));
    sel.anchor = laid->index().char_of_byte(b);
    sel.cursor = laid->index().char_of_byte(e);
  }
  const std::size_t lo = std::min(sel.anchor, sel.cursor);
  const std::size_t hi = std::max(sel.anchor, sel.cursor);
  if (ctx.has_focus(id) && hi > lo && ctx.input().consume_key(Modifiers::ctrl_only(), Key::C)) {
    // Character indices become byte offsets before the substring is copied.
    const std::size_t b = laid->index().byte_of_char(lo);
    ctx.copy_text(laid->text().substr(b, laid->index().byte_of_char(hi) - b));
  }
  if (ui.is_rect_visible(r.rect)) {
    Painter p = ui.painter();
    if (hi > lo && ctx.has_focus(id)) {
      for (const Rect& sr : laid->selection_rects(lo, hi))
        p.rect_filled(sr.translate(origin), 0.0f, s.selection_bg);
    }
    p.text(origin, *laid, text.color().value_or(s.text_color()));
  }
  ui.report(Role::Label, laid->text(), r);
  return r;
}

Response image(Ui& ui, const TextureHandle& texture, Vec2 size, Rect uv, Color tint) {
  // An image only senses hover and reports the texture's name as its label.
  Response r = ui.allocate_exact_size(size, Sense::hover());
  if (ui.is_rect_visible(r.rect)) ui.painter().image(texture, r.rect, uv, tint);
  ui.report(Role::Image, texture.name(), r);
  return r;
}

}  // namespace tolvane::gui
