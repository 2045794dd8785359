/*
 * Turns interface texts into widgets, tooltips and painted text. Each function lays its text out
 * with layout_bidi_text in the direction the caller passes. It then either allocates room in the
 * Ui and paints the rows with paint_bidi_layout, or flattens them with merge_bidi_layout into one
 * laid-out text that a toolkit widget takes. Sizes come from the layout's width and height, so
 * every call lays its text out again.
 */
#include "ui_text/bidi_widgets.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "dialogs/dialog_icons.h"
#include "gui/containers.h"
#include "ui_text/bidi_layout.h"

namespace tolvane {
namespace {

// An infinite wrap width, so layout_bidi_text breaks rows only at line feeds.
constexpr float kNoWrap = std::numeric_limits<float>::infinity();

// The format every interface text is laid out with: the font, and no colour of its own, so it
// takes the colour it is painted with.
gui::TextFormat plain_format(const gui::FontId& font) {
  gui::TextFormat f;
  f.font = font;
  return f;
}

// The larger of `v` and `floor`; a value that is not a number gives `floor`.
float at_least(float v, float floor) {
  // Infinity passes through: at_least(inf, 10) is inf, which bidi_label then takes as a region
  // without a right edge.
  return v > floor ? v : floor;
}

}  // namespace

gui::Color text_role_color(const gui::Style& style, TextRole role) {
  // Any role other than Strong or Weak falls to the default and gets the style's text colour.
  switch (role) {
    case TextRole::Strong: return style.active.fg_stroke.color;
    case TextRole::Weak: return style.weak_text;
    default: return style.text_color();
  }
}

gui::Response bidi_label(gui::Ui& ui, std::string_view text, bool rtl,
                         const BidiTextFormat& format) {
  const gui::Color color = text_role_color(ui.style(), format.role);
  // An unbounded region gives an infinite wrap and the label never wraps; a NaN or narrower width
  // is raised to 10, so a line always has some room.
  const float wrap = at_least(ui.available_width(), 10.0f);
  const BidiLayout laid = layout_bidi_text(ui.ctx(), text, rtl, plain_format(format.font), wrap);
  // A region without a right edge gives nothing to centre in: the label keeps its text's width.
  const bool fill = format.align == TextAlign::Center && std::isfinite(wrap);
  // Example: wrap 300 and text 120 wide. Centred, the label takes 300, so paint_bidi_layout
  // centres each row in it; otherwise it takes 120.
  const gui::Vec2 size{fill ? wrap : std::min(laid.width, wrap), laid.height};
  gui::Response r = ui.allocate_exact_size(size, gui::Sense::hover());
  if (ui.is_rect_visible(r.rect)) {
    // TextAlign uses the same numbers as paint_bidi_layout's alignment, so the cast passes the
    // side straight through.
    paint_bidi_layout(laid, ui.painter(), r.rect, static_cast<std::uint8_t>(format.align), color);
  }
  // The label is reported with its text whether or not it was painted.
  ui.report(gui::Role::Label, std::string(text), r);
  return r;
}

gui::Response bidi_button(gui::Ui& ui, std::string_view text, bool rtl, BidiButtonKind kind,
                          float min_width, float min_height) {
  const gui::Style& s = ui.style();
  // Buttons never wrap; the whole text sets the width.
  const BidiLayout laid =
      layout_bidi_text(ui.ctx(), text, rtl, plain_format(s.font(gui::TextStyle::Button)), kNoWrap);
  // Example: text 80 wide with padding 4 gives 88, raised to min_width when that is larger; the
  // height gets the same treatment.
  gui::Vec2 size{at_least(laid.width + 2.0f * s.button_padding.x, min_width),
                 at_least(laid.height + 2.0f * s.button_padding.y, min_height)};
  // A NaN min_width leaves size.x NaN above; this turns it into 0.
  size.x = at_least(size.x, 0.0f);
  size.y = at_least(size.y, s.interact_size.y);
  gui::Response r = ui.allocate_exact_size(size, gui::Sense::click_only());
  if (ui.is_rect_visible(r.rect)) {
    // The visuals follow enabled, hover and press state, so Plain and unselected buttons react to
    // the pointer.
    const gui::WidgetVisuals& v = s.visuals_for(r.enabled, r.hovered, r.pointer_down_on);
    gui::Color fill = gui::Color::transparent();
    gui::Stroke outline;
    gui::Color text_color = v.fg_stroke.color;
    switch (kind) {
      case BidiButtonKind::Selected:
        // The selectable visuals of the toolkit: the selection fill and outline, strong text.
        fill = s.selection_bg;
        outline = s.selection_stroke;
        text_color = s.strong_text;
        break;
      case BidiButtonKind::Accent:
        fill = kInfoBlue;
        text_color = gui::Color::white();
        break;
      case BidiButtonKind::Plain:
        fill = v.weak_bg_fill;
        outline = v.bg_stroke;
        break;
      // Unselected, and any unlisted kind, is bare text until hovered.
      default:
        if (r.hovered) {
          fill = v.weak_bg_fill;
          outline = v.bg_stroke;
        }
        break;
    }
    const gui::Painter p = ui.painter();
    p.rect(r.rect.expand(v.expansion), v.rounding, fill, outline);
    // The text block keeps its own size and is centred on the button, whatever padding or minimum
    // width was added.
    const gui::Rect text_rect =
        gui::Rect::from_center_size(r.rect.center(), {laid.width, laid.height});
    paint_bidi_layout(laid, p, text_rect, static_cast<std::uint8_t>(TextAlign::Center), text_color);
  }
  ui.report(gui::Role::Button, std::string(text), r, kind == BidiButtonKind::Selected);
  return r;
}

gui::WidgetText bidi_widget_text(gui::Ui& ui, std::string_view text, bool rtl,
                                 const gui::FontId& font, float wrap_width) {
  gui::Context& ctx = ui.ctx();
  // merge_bidi_layout hands the widget one text with every piece already placed.
  return gui::WidgetText(
      merge_bidi_layout(layout_bidi_text(ctx, text, rtl, plain_format(font), wrap_width), ctx));
}

gui::WidgetText bidi_job_text(gui::Ui& ui, const RichText& text, bool rtl) {
  gui::Context& ctx = ui.ctx();
  const gui::Style& s = ui.style();
  gui::TextFormat f;
  // An empty text has no characters, so the font only decides the height of its single empty row:
  // a space's height plus 2.
  if (text.text.empty()) {
    f.font = gui::FontId{14.0f};
    f.color = gui::Color::gray(160);
  } else {
    const gui::FontId base = s.font(gui::TextStyle::Body);
    // Size and family fall back to the body font separately, so a text can set one without the
    // other.
    f.font = gui::FontId{text.size.value_or(base.size), text.family.value_or(base.family)};
    // An explicit colour wins over strong, and strong wins over weak; otherwise the style's
    // override text colour is used.
    if (text.color) {
      f.color = text.color;
    } else if (text.strong) {
      f.color = s.strong_text;
    } else if (text.weak) {
      f.color = s.weak_text;
    } else {
      f.color = s.override_text_color;
    }
  }
  return gui::WidgetText(merge_bidi_layout(layout_bidi_text(ctx, text.text, rtl, f, kNoWrap), ctx));
}

gui::WidgetText bidi_hint_text(gui::Ui& ui, std::string_view text, bool rtl) {
  RichText rich;
  rich.text = std::string(text);
  // Because a colour is given, bidi_job_text skips its strong and weak choice.
  rich.color = ui.style().weak_text;
  return bidi_job_text(ui, rich, rtl);
}

gui::WidgetText window_title_text(gui::Context& ctx, std::string_view text, bool rtl) {
  // Titles take the heading font of the context's style, since there is no Ui here.
  const gui::FontId font = ctx.style().font(gui::TextStyle::Heading);
  return gui::WidgetText(
      merge_bidi_layout(layout_bidi_text(ctx, text, rtl, plain_format(font), kNoWrap), ctx));
}

gui::TextRef bidi_hover_layout(gui::Context& ctx, std::string_view text, bool rtl) {
  const gui::TextFormat format = plain_format(ctx.style().font(gui::TextStyle::Body));
  // fit_hover_text calls this back with a text and a wrap width, so the whole layout is redone on
  // each call.
  return gui::fit_hover_text(ctx, text, [&](std::string_view t, float wrap) {
    BidiLayout laid = layout_bidi_text(ctx, t, rtl, format, wrap);
    // A right-to-left text that wraps reads from the right: each row starts at the right edge.
    if (rtl) {
      for (BidiRow& row : laid.rows) {
        for (BidiPiece& piece : row.pieces) piece.x += laid.width - row.width;
        row.width = laid.width;
      }
    }
    return merge_bidi_layout(laid, ctx);
  });
}

gui::Response& bidi_hover_text(gui::Context& ctx, gui::Response& response, std::string_view text,
                               bool rtl) {
  // Nothing is laid out unless the response is hovered; an empty text adds no tooltip.
  if (!response.hovered || text.empty()) return response;
  return response.on_hover_text(bidi_hover_layout(ctx, text, rtl));
}

gui::Rect paint_bidi_text_at(const gui::Painter& painter, TextAnchor anchor, std::string_view text,
                             bool rtl, const gui::FontId& font, gui::Color color, gui::Vec2 pos) {
  const BidiLayout laid = layout_bidi_text(painter.ctx(), text, rtl, plain_format(font), kNoWrap);
  // Example: Center with an anchor at 100 and width 40 starts at 80; Max starts at 60; Min, and
  // any other value, starts at 100.
  auto place = [](gui::Align a, float at, float extent) {
    switch (a) {
      case gui::Align::Center: return at - extent / 2.0f;
      case gui::Align::Max: return at - extent;
      default: return at;
    }
  };
  const gui::Rect rect = gui::Rect::from_min_size(
      {place(anchor.horizontal, pos.x, laid.width), place(anchor.vertical, pos.y, laid.height)},
      {laid.width, laid.height});
  // Left alignment starts every row at the rectangle's left edge, whatever the direction.
  paint_bidi_layout(laid, painter, rect, static_cast<std::uint8_t>(TextAlign::Left), color);
  return rect;
}

void paint_bidi_text_centered(const gui::Painter& painter, std::string_view text, bool rtl,
                              const gui::FontId& font, gui::Color color, gui::Vec2 center) {
  const BidiLayout laid = layout_bidi_text(painter.ctx(), text, rtl, plain_format(font), kNoWrap);
  // Centre alignment centres each row on `center`, not only the block as a whole.
  paint_bidi_layout(laid, painter, gui::Rect::from_center_size(center, {laid.width, laid.height}),
                    static_cast<std::uint8_t>(TextAlign::Center), color);
}

}  // namespace tolvane
