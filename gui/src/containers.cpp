#include "gui/containers.h"

#include <imgui.h>
#include <imgui_internal.h>
#include <unicode/uchar.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "context_impl.h"

namespace tolvane::gui {

namespace {

std::string window_name(const char* prefix, Id id) {
  char buf[48];
  std::snprintf(buf, sizeof buf, "##%s%016llx", prefix,
                static_cast<unsigned long long>(id.value()));
  return buf;
}

constexpr ImGuiWindowFlags kPlainWindow =
    ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground |
    ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoResize |
    ImGuiWindowFlags_NoNav | ImGuiWindowFlags_NoScrollWithMouse |
    ImGuiWindowFlags_NoFocusOnAppearing;

// Splits a draw list so a background can be painted after (under) the content it fits.
struct Underlay {
  ImDrawList* list;
  ImDrawListSplitter splitter;
  explicit Underlay(ImDrawList* l) : list(l) {
    if (list != nullptr) {
      splitter.Split(list, 2);
      splitter.SetCurrentChannel(list, 1);
    }
  }
  void background() {
    if (list != nullptr) splitter.SetCurrentChannel(list, 0);
  }
  ~Underlay() {
    if (list != nullptr) splitter.Merge(list);
  }
};

void panel(Context& ctx, std::string_view id, const Rect& rect,
           const std::function<void(Ui&)>& body, const PanelOptions& o,
           int edge /* 0 none, 1 bottom, 2 top, 3 right, 4 left */) {
  ContextImpl& impl = ctx.impl();
  ImGuiWindow* w = impl.begin_root();
  const Style& s = ctx.style();
  Painter p(ctx, w->DrawList, rect);
  p.rect_filled(rect, 0.0f, o.fill.value_or(s.panel_fill));
  const Margin m = o.inner_margin.value_or(s.panel_margin);
  Ui ui(ctx, w, Id::make("panel", id), m.shrink(rect), rect, o.layout);
  body(ui);
  if (o.separator && edge != 0) {
    const Stroke line{1.0f, s.noninteractive.bg_stroke.color};
    switch (edge) {
      case 1:
        p.line_segment({rect.min.x, rect.max.y - 0.5f}, {rect.max.x, rect.max.y - 0.5f}, line);
        break;
      case 2:
        p.line_segment({rect.min.x, rect.min.y + 0.5f}, {rect.max.x, rect.min.y + 0.5f}, line);
        break;
      case 3:
        p.line_segment({rect.max.x - 0.5f, rect.min.y}, {rect.max.x - 0.5f, rect.max.y}, line);
        break;
      case 4:
        p.line_segment({rect.min.x + 0.5f, rect.min.y}, {rect.min.x + 0.5f, rect.max.y}, line);
        break;
      default: break;
    }
  }
  ImGui::End();
}

}  // namespace

Rect available_panel_rect(const Context& ctx) {
  return ctx.impl().root_available;
}

void top_panel(Context& ctx, std::string_view id, float height,
               const std::function<void(Ui&)>& body, const PanelOptions& options) {
  Rect& avail = ctx.impl().root_available;
  height = std::clamp(height, 0.0f, avail.height());
  const Rect r{avail.min, {avail.max.x, avail.min.y + height}};
  avail.min.y += height;
  panel(ctx, id, r, body, options, 1);
}

void bottom_panel(Context& ctx, std::string_view id, float height,
                  const std::function<void(Ui&)>& body, const PanelOptions& options) {
  Rect& avail = ctx.impl().root_available;
  height = std::clamp(height, 0.0f, avail.height());
  const Rect r{{avail.min.x, avail.max.y - height}, avail.max};
  avail.max.y -= height;
  panel(ctx, id, r, body, options, 2);
}

void side_panel(Context& ctx, std::string_view id, Side side, float width,
                const std::function<void(Ui&)>& body, const PanelOptions& options) {
  Rect& avail = ctx.impl().root_available;
  width = std::clamp(width, 0.0f, avail.width());
  Rect r;
  if (side == Side::Left) {
    r = Rect{avail.min, {avail.min.x + width, avail.max.y}};
    avail.min.x += width;
  } else {
    r = Rect{{avail.max.x - width, avail.min.y}, avail.max};
    avail.max.x -= width;
  }
  panel(ctx, id, r, body, options, side == Side::Left ? 3 : 4);
}

void central_panel(Context& ctx, const std::function<void(Ui&)>& body,
                   const PanelOptions& options) {
  Rect& avail = ctx.impl().root_available;
  const Rect r = avail;
  avail = Rect{avail.max, avail.max};
  panel(ctx, "central", r, body, options, 0);
}

Response frame(Ui& ui, const FrameOptions& o, const std::function<void(Ui&)>& body) {
  Underlay under(ui.window() != nullptr ? ui.window()->DrawList : nullptr);
  const Rect avail = ui.available_rect();
  Ui inner = ui.child(
      o.inner_margin.shrink(avail),
      Layout::top_down(ui.layout().main == Direction::RightToLeft ? Align::Max : Align::Min));
  body(inner);
  Rect used = inner.min_rect();
  if (!used.is_finite()) used = Rect{inner.max_rect().min, inner.max_rect().min};
  const Rect outer = o.inner_margin.expand(used);
  under.background();
  ui.painter().rect(outer, o.rounding, o.fill, o.stroke);
  return ui.allocate_rect(outer, Sense::hover());
}

namespace {

// A scroll bar in `track` for content of `content_h` seen through `view_h`: a thumb that follows
// clicks and drags on the track. Returns the offset, moved by the pointer or as it was.
float vertical_scroll_bar(const Ui& ui, const Rect& track, Id id, float offset, float content_h,
                          float view_h) {
  ContextImpl& impl = ui.ctx().impl();
  const Style& s = ui.style();
  const float span = content_h - view_h;
  Response r = impl.interact(ui, track, id, Sense::click_and_drag());
  const float thumb =
      std::min(std::max(view_h * view_h / content_h, 18.0f), std::max(view_h, 18.0f));
  const float travel = std::max(view_h - thumb, 1.0f);
  if ((r.clicked || r.dragged || r.pointer_down_on) && r.interact_pointer_pos) {
    const float before = offset;
    offset =
        std::clamp((r.interact_pointer_pos->y - track.min.y - thumb / 2.0f) / travel, 0.0f, 1.0f) *
        span;
    // The content follows in the next frame; a button held still moves nothing.
    if (offset != before) ui.ctx().request_repaint();
  }
  const float thumb_top = track.min.y + std::clamp(offset / span, 0.0f, 1.0f) * travel;
  Painter p = ui.painter();
  p.rect_filled(track, 4.0f, s.faint_bg);
  p.rect_filled(Rect{{track.min.x, thumb_top}, {track.max.x, thumb_top + thumb}}, 4.0f,
                (r.hovered || r.dragged) ? s.accent : s.noninteractive.bg_stroke.color);
  return offset;
}

// A size of at most `most`, and at least `least` where `most` allows.
Vec2 clamp_size(Vec2 size, Vec2 least, Vec2 most) {
  most = Vec2{std::max(most.x, 1.0f), std::max(most.y, 1.0f)};
  return {std::clamp(size.x, std::min(least.x, most.x), most.x),
          std::clamp(size.y, std::min(least.y, most.y), most.y)};
}

// A window's size within the screen, and at least `least` where the screen allows.
Vec2 clamp_window_size(Vec2 size, Vec2 least, const Rect& screen) {
  return clamp_size(size, least, screen.size());
}

// The place nearest `pos` at which a window of `size` lies wholly on the screen, on whole
// pixels (the screen's corner is on whole pixels).
Vec2 keep_window_inside(Vec2 pos, Vec2 size, const Rect& screen) {
  return {
      std::floor(std::clamp(pos.x, screen.min.x, std::max(screen.min.x, screen.max.x - size.x))),
      std::floor(std::clamp(pos.y, screen.min.y, std::max(screen.min.y, screen.max.y - size.y)))};
}

}  // namespace

bool window(Context& ctx, const WindowOptions& o, const std::function<void(Ui&)>& body) {
  if (o.open != nullptr && !*o.open) return false;
  ContextImpl& impl = ctx.impl();
  const Style& s = ctx.style();
  const Id id = Id::make("window", o.id);
  struct WindowState {
    bool measured = false;  // the content's size is known
    bool placed = false;    // `pos` holds the window's place
    Vec2 content;
    Vec2 pos;
    std::optional<Vec2> user_size;  // set by the resize grip
    // The place and size when the title bar or the grip was pressed: a drag sets them anew
    // from there by the pointer's whole travel, so what an edge held back is given back.
    Vec2 grab_pos;
    Vec2 grab_size;
    float body_offset = 0.0f;  // how far a body taller than the window is scrolled
  };
  WindowState& st = ctx.memory().data<WindowState>(id.with("state"));
  const Rect screen = impl.screen;
  const TextRef title = o.title.layout(ctx, TextStyle::Heading);
  const bool rtl = title->format().rtl;
  const float title_h = std::ceil(title->size().y) + 12.0f;
  const Margin m = s.window_margin;
  const Vec2 chrome{m.sum().x, title_h + m.sum().y};
  const Vec2 least{200.0f, chrome.y + 60.0f};  // the smallest size the grip leaves
  const bool fit_width = o.default_size.x <= 0.0f;
  const bool fit_height = o.default_size.y <= 0.0f && !st.user_size;
  // A window that fits its content is measured once, unseen, before it is placed: it is
  // centred by its real size, never by a guess.
  const bool measuring = !st.measured && (fit_width || fit_height);

  Vec2 size = st.user_size.value_or(o.default_size);
  if (!st.user_size && fit_width) size.x = std::max(st.content.x + chrome.x, 200.0f);
  if (fit_height) size.y = chrome.y + st.content.y;
  size = clamp_window_size(size, least, screen);
  if (!st.placed && !measuring) {
    st.pos = o.default_pos.value_or(screen.center() - size / 2.0f);
    st.placed = true;
  }
  // Whatever moved it (a drag, a smaller main window, grown content), the whole window stays
  // on the screen, so its title bar and close button can always be reached.
  st.pos = keep_window_inside(measuring ? screen.min : st.pos, size, screen);
  const Vec2 pos = st.pos;
  // A window that fits its content may be as tall as the screen; what is taller scrolls
  // within it. Content that grew is brought back on screen from the next frame.
  const float max_height = fit_height ? std::max(screen.height(), chrome.y) : size.y;

  ImGui::SetNextWindowPos(pos, ImGuiCond_Always);
  ImGui::SetNextWindowSize(size, ImGuiCond_Always);
  const std::string name = window_name("w", id);
  ImGui::Begin(name.c_str(), nullptr,
               ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoCollapse |
                   ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoBackground |
                   ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse |
                   ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoNav | ImGuiWindowFlags_NoResize);
  ImGuiWindow* w = ImGui::GetCurrentWindow();
  impl.register_layer(w, LayerOrder::Middle);
  const Rect wr = Rect::from_min_size(pos, {size.x, max_height});
  // The measuring frame draws nothing and takes no input.
  const Rect clip = measuring ? Rect{screen.min, screen.min} : wr.intersect(screen);
  Ui root(ctx, w, id, wr, clip, Layout::top_down());
  impl.interact(root, wr, id.with("background"), Sense::click_only());  // blocks what lies below
  Underlay under(w->DrawList);

  // Title bar: dragging it moves the window; the close button sits at the right.
  const Rect bar{wr.min, {wr.max.x, wr.min.y + title_h}};
  Response drag = impl.interact(root, bar, id.with("title"), Sense::drag_only());
  Painter p = root.painter();
  float close_w = 0.0f;
  if (o.open != nullptr) {
    close_w = title_h - 8.0f;
    const Rect cr{{bar.max.x - 4.0f - close_w, bar.min.y + 4.0f},
                  {bar.max.x - 4.0f, bar.max.y - 4.0f}};
    Response close = impl.interact(root, cr, id.with("close"), Sense::click_only());
    if (close.hovered) p.rect_filled(cr, 4.0f, s.hovered.weak_bg_fill);
    const TextRef x =
        ctx.layout("\u00D7", FontId{title->format().font.size, FontFamily::proportional()});
    p.text(cr.center() - x->size() / 2.0f, *x, close.hovered ? s.strong_text : s.text_color());
    root.report(Role::Button, "\u00D7", close);
    if (close.clicked) *o.open = false;
  }
  const float tx =
      rtl ? bar.max.x - m.right - close_w - 4.0f - title->size().x : bar.min.x + m.left;
  p.with_clip_rect(bar).text({tx, bar.center().y - title->size().y / 2.0f}, *title, s.strong_text);

  // A body taller than the window scrolls within it: by the wheel over the body (a list in it
  // takes the wheel first) and by a bar at the reading end.
  const float view_top = bar.max.y + m.top;
  const float view_bottom = std::min(wr.max.y, pos.y + size.y) - m.bottom;
  const float view_h = std::max(view_bottom - view_top, 0.0f);
  const Rect view{{wr.min.x + m.left, view_top}, {wr.max.x - m.right, view_top + view_h}};
  const Id body_scroll = id.with("body-scroll");
  if (!measuring) impl.register_scroll_area(root, view, body_scroll);
  st.body_offset -= impl.take_wheel(body_scroll).y;
  st.body_offset = std::clamp(st.body_offset, 0.0f, std::max(0.0f, st.content.y - view_h));
  const Rect body_rect{{wr.min.x + m.left, view_top - st.body_offset},
                       {wr.max.x - m.right, wr.max.y - m.bottom - st.body_offset}};
  Ui ui(ctx, w, id.with("body"), body_rect, Rect{{wr.min.x, bar.max.y}, wr.max}.intersect(clip),
        Layout::top_down());
  body(ui);
  Rect used = ui.min_rect();
  if (!used.is_finite()) used = Rect{ui.max_rect().min, ui.max_rect().min};
  const Vec2 last_content = st.content;
  const float content_h = std::max(used.max.y - body_rect.min.y, 0.0f);
  st.content = Vec2{used.width(), content_h};
  st.measured = true;
  Rect frame_rect = Rect::from_min_size(pos, size);
  if (fit_height) frame_rect.max.y = std::min(view_top + content_h + m.bottom, wr.max.y);
  if (!measuring && content_h > view_h + 0.5f && view_h > 0.0f) {
    const float bar_w = s.scroll_bar_width;
    const Rect track =
        rtl ? Rect{{wr.min.x + 2.0f, view.min.y}, {wr.min.x + 2.0f + bar_w, view.max.y}}
            : Rect{{wr.max.x - 2.0f - bar_w, view.min.y}, {wr.max.x - 2.0f, view.max.y}};
    st.body_offset =
        vertical_scroll_bar(root, track, id.with("body-bar"), st.body_offset, content_h, view_h);
  }

  // The resize grip, in the bottom corner at the reading end.
  if (o.resizable) {
    constexpr float kGrip = 14.0f;
    const Rect grip = rtl ? Rect{{frame_rect.min.x, frame_rect.max.y - kGrip},
                                 {frame_rect.min.x + kGrip, frame_rect.max.y}}
                          : Rect{frame_rect.max - Vec2{kGrip, kGrip}, frame_rect.max};
    Response r = impl.interact(root, grip, id.with("resize"), Sense::drag_only());
    const Color mark = r.hovered || r.dragged ? s.accent : s.noninteractive.bg_stroke.color;
    for (float d : {4.0f, 8.0f, 12.0f}) {
      const float y0 = grip.max.y - 2.0f;
      if (rtl) {
        p.line_segment({grip.min.x + 2.0f, y0 - d}, {grip.min.x + 2.0f + d, y0}, {1.0f, mark});
      } else {
        p.line_segment({grip.max.x - 2.0f - d, y0}, {grip.max.x - 2.0f, y0 - d}, {1.0f, mark});
      }
    }
    if (r.drag_started) {
      st.grab_pos = pos;
      st.grab_size = frame_rect.size();
    }
    if (r.dragged) {
      // The corner across from the grip stays; the grip goes no further than the screen's edge.
      const Vec2 t = r.drag_travel;
      const float far_x = st.grab_pos.x + st.grab_size.x;  // the right edge, kept in rtl
      const Vec2 room =
          rtl ? Vec2{far_x - screen.min.x, screen.max.y - st.grab_pos.y} : screen.max - st.grab_pos;
      const Vec2 grown = clamp_size(st.grab_size + Vec2{rtl ? -t.x : t.x, t.y}, least, room);
      const Vec2 pos_before = st.pos;
      const std::optional<Vec2> size_before = st.user_size;
      st.pos = Vec2{rtl ? far_x - grown.x : st.grab_pos.x, st.grab_pos.y};
      st.user_size = grown;
      if (st.pos != pos_before || st.user_size != size_before) ctx.request_repaint();
    }
  }
  under.background();
  p.rect(frame_rect, s.window_rounding, s.window_fill, s.window_stroke);
  p.line_segment({bar.min.x, bar.max.y}, {bar.max.x, bar.max.y}, s.window_stroke);
  if (drag.drag_started) st.grab_pos = pos;
  if (drag.dragged) {
    const Vec2 before = st.pos;
    st.pos = keep_window_inside(st.grab_pos + drag.drag_travel, frame_rect.size(), screen);
    if (st.pos != before) ctx.request_repaint();
  }
  ImGui::SetWindowSize(w, frame_rect.size(), ImGuiCond_Always);
  // A measured or changed content size settles the window's size and place in the next frame.
  if (measuring || (fit_height && std::fabs(last_content.y - st.content.y) > 0.5f) ||
      (fit_width && std::fabs(last_content.x - st.content.x) > 0.5f)) {
    ctx.request_repaint();
  }
  ImGui::End();
  root.report(Role::Window, title->text(), Response{});
  ctx.impl().access_current.back().rect = frame_rect;
  ctx.impl().access_current.back().id = id;
  return true;
}

bool modal(Context& ctx, std::string_view id_text, const std::function<void(Ui&)>& body) {
  ContextImpl& impl = ctx.impl();
  const Style& s = ctx.style();
  const Id id = Id::make("modal", id_text);
  bool close = false;
  {
    const std::string name = window_name("mb", id);
    ImGui::SetNextWindowPos(impl.screen.min);
    ImGui::SetNextWindowSize(impl.screen.size());
    ImGui::Begin(name.c_str(), nullptr, kPlainWindow);
    ImGuiWindow* w = ImGui::GetCurrentWindow();
    impl.register_layer(w, LayerOrder::Foreground);
    Ui ui(ctx, w, id, impl.screen, impl.screen, Layout::top_down());
    ui.painter().rect_filled(impl.screen, 0.0f, s.modal_backdrop);
    close = impl.interact(ui, impl.screen, id.with("backdrop"), Sense::click_only()).clicked;
    ImGui::End();
  }
  struct DialogState {
    Vec2 size{480.0f, 200.0f};
  };
  DialogState& st = ctx.memory().data<DialogState>(id.with("state"));
  const Vec2 pos = impl.screen.center() - st.size / 2.0f;
  const std::string name = window_name("md", id);
  ImGui::SetNextWindowPos(pos);
  ImGui::SetNextWindowSize(st.size);
  ImGui::Begin(name.c_str(), nullptr, kPlainWindow);
  ImGuiWindow* w = ImGui::GetCurrentWindow();
  impl.register_layer(w, LayerOrder::Foreground);
  const Rect wr = Rect::from_min_size(pos, st.size);
  Ui root(ctx, w, id, impl.screen, impl.screen, Layout::top_down());
  impl.interact(root, wr, id.with("background"), Sense::click_only());
  Underlay under(w->DrawList);
  const Margin m = s.window_margin;
  Ui ui(ctx, w, id.with("body"),
        Rect{{pos.x + m.left, pos.y + m.top},
             {impl.screen.max.x - m.right, std::numeric_limits<float>::infinity()}},
        impl.screen, Layout::top_down());
  body(ui);
  Rect used = ui.min_rect();
  if (!used.is_finite()) used = Rect{ui.max_rect().min, ui.max_rect().min};
  const Rect frame_rect{pos, used.max + Vec2{m.right, m.bottom}};
  under.background();
  root.painter().rect(frame_rect, s.window_rounding, s.window_fill, s.window_stroke);
  const Vec2 new_size = frame_rect.size();
  if (std::fabs(new_size.x - st.size.x) > 0.5f || std::fabs(new_size.y - st.size.y) > 0.5f) {
    st.size = new_size;
    ctx.request_repaint();  // centred again with the measured size
  }
  ImGui::SetWindowSize(w, new_size, ImGuiCond_Always);
  ImGui::End();
  AccessNode n;
  n.role = Role::Dialog;
  n.label = std::string(id_text);
  n.rect = frame_rect;
  n.id = id;
  ctx.report_access(std::move(n));
  return close;
}

Rect area(Context& ctx, const AreaOptions& o, const std::function<void(Ui&)>& body) {
  ContextImpl& impl = ctx.impl();
  const Id id = Id::make("area", o.id);
  struct AreaState {
    Vec2 size;
  };
  AreaState& st = ctx.memory().data<AreaState>(id.with("state"));
  const Vec2 max_size = o.size.value_or(impl.screen.max - o.pos);
  const std::string name = window_name("a", id);
  ImGui::SetNextWindowPos(o.pos);
  ImGui::SetNextWindowSize(
      o.size.value_or(Vec2{std::max(st.size.x, 1.0f), std::max(st.size.y, 1.0f)}));
  ImGui::Begin(name.c_str(), nullptr,
               kPlainWindow | (o.interactive ? 0 : ImGuiWindowFlags_NoInputs));
  ImGuiWindow* w = ImGui::GetCurrentWindow();
  impl.register_layer(w,
                      o.layer == AreaLayer::Tooltip ? LayerOrder::Tooltip : LayerOrder::Foreground);
  Ui ui(ctx, w, id, Rect::from_min_size(o.pos, max_size), impl.screen, Layout::top_down());
  ui.set_interactive(o.interactive);
  body(ui);
  Rect used = o.size ? Rect::from_min_size(o.pos, *o.size) : ui.min_rect().union_with(o.pos);
  if (!used.is_finite()) used = Rect{o.pos, o.pos};
  st.size = used.max - o.pos;
  ImGui::SetWindowSize(w, Vec2{std::max(st.size.x, 1.0f), std::max(st.size.y, 1.0f)},
                       ImGuiCond_Always);
  ImGui::End();
  return used;
}

namespace {

const Margin kTooltipMargin = Margin::symmetric(8.0f, 6.0f);

// The size of the tooltip last shown for a widget.
struct TooltipSize {
  std::optional<Vec2> size;
};

// Where a tooltip of `size` stands for the pointer at `p`: below and after the pointer, on the
// other side of it where it would cross an edge of the screen, and never beyond the screen.
Vec2 tooltip_position(Vec2 p, Vec2 size, const Rect& screen) {
  Vec2 pos = p + Vec2{12.0f, 18.0f};
  if (pos.x + size.x > screen.max.x) pos.x = p.x - 12.0f - size.x;
  if (pos.y + size.y > screen.max.y) pos.y = p.y - 8.0f - size.y;
  return keep_window_inside(pos, size, screen);
}

// Shows the tooltip at its place for `known` size, or, while its size is not known yet, lays
// it out unseen to measure it and shows it from the next frame.
void place_tooltip(Context& ctx, Id id, std::optional<Vec2> known,
                   const std::function<void(Ui&)>& body) {
  const auto p = ctx.input().pointer_pos();
  if (!p) return;
  TooltipSize& st = ctx.memory().data<TooltipSize>(id.with("tip-size"));
  if (known) st.size = known;
  const Rect screen = ctx.screen_rect();
  const bool measuring = !st.size;
  const Vec2 pos = measuring ? screen.min : tooltip_position(*p, *st.size, screen);
  const Style& s = ctx.style();
  const Rect used =
      area(ctx, {"tooltip", pos, AreaLayer::Tooltip, false, std::nullopt}, [&](Ui& ui) {
        if (measuring) ui.set_clip_rect(Rect{screen.min, screen.min});
        frame(ui, FrameOptions{s.window_fill, s.window_stroke, 4.0f, kTooltipMargin}, body);
      });
  if (!st.size || std::fabs(st.size->x - used.width()) > 0.5f ||
      std::fabs(st.size->y - used.height()) > 0.5f) {
    ctx.request_repaint();  // shown at the place its measured size asks for
  }
  st.size = used.size();
}

}  // namespace

void show_tooltip(Context& ctx, Id id, const std::function<void(Ui&)>& body) {
  place_tooltip(ctx, id, std::nullopt, body);
}

Vec2 hover_text_room(const Context& ctx) {
  constexpr float kGap = 4.0f;
  const Vec2 screen = ctx.screen_rect().size();
  const Vec2 frame = kTooltipMargin.sum();
  return {std::max(1.0f, screen.x - frame.x - 2.0f * kGap),
          std::max(1.0f, screen.y - frame.y - 2.0f * kGap)};
}

namespace {

// The text of `laid` with a line feed before each character that would carry its row past
// `width` (at a grapheme's start, never first on a row), up to the rows that fill `height`
// and one more: what lies below is cut anyway.
std::string break_wide_rows(const LaidOutText& laid, float width, float height) {
  const auto chars = laid.chars();
  const auto rows = laid.rows();
  float row_height = std::numeric_limits<float>::infinity();
  for (const TextRow& row : rows) row_height = std::min(row_height, row.rect.height());
  const std::size_t max_lines =
      static_cast<std::size_t>(std::ceil(height / std::max(row_height, 1.0f))) + 1;
  const std::string& text = laid.text();
  const TextIndex& index = laid.index();
  std::string out;
  std::size_t lines = 1;
  float run = 0.0f;
  for (std::size_t c = 0; c < chars.size() && c < index.char_count(); ++c) {
    if (c > 0 && chars[c].row != chars[c - 1].row) {
      run = 0.0f;
      if (++lines > max_lines) break;
    }
    if (run > 0.0f && run + chars[c].width > width && chars[c].grapheme_start) {
      out += '\n';
      run = 0.0f;
      if (++lines > max_lines) break;
    }
    run += chars[c].width;
    out.append(text, index.byte_of_char(c), index.byte_of_char(c + 1) - index.byte_of_char(c));
  }
  return out;
}

}  // namespace

TextRef fit_hover_text(const Context& ctx, std::string_view whole,
                       const std::function<TextRef(std::string_view, float)>& lay) {
  const Vec2 room = hover_text_room(ctx);
  const float unbounded = std::numeric_limits<float>::infinity();
  const TextRef ellipsis = lay("\u2026", unbounded);
  // Room is left at the end of each row for the white space that hangs there and for the "…"
  // that a cut may put after it.
  const TextRef hang = lay(" \u2026", unbounded);
  const float content = std::max(1.0f, room.x - (hang ? hang->size().x : 0.0f));
  const float wrap = std::min(ctx.style().tooltip_width, content);
  TextRef laid = lay(whole, wrap);
  if (!laid) return laid;
  const auto fits = [&](const TextRef& t) {
    return t && t->size().x <= room.x && t->size().y <= room.y;
  };
  std::string broken;
  std::string_view text = whole;
  if (laid->size().x > room.x) {
    broken = break_wide_rows(*laid, content, room.y);
    text = broken;
    laid = lay(text, wrap);
    if (!laid) return laid;
  }
  if (fits(laid)) return laid;
  const auto rows = laid->rows();
  const auto chars = laid->index().chars();
  std::size_t keep = 0;
  while (keep < rows.size() && rows[keep].rect.max.y <= room.y) ++keep;
  // The "…" may not fit at the end of the last row kept: then that row goes too.
  for (; keep > 0; --keep) {
    const std::size_t row_end = std::min<std::size_t>(rows[keep - 1].char_end, chars.size());
    // A list cut between its entries ends with the last entry, not with its separator.
    std::size_t end = row_end;
    while (end > 0 && (is_white_space(chars[end - 1]) ||
                       u_charType(static_cast<UChar32>(chars[end - 1])) == U_OTHER_PUNCTUATION))
      --end;
    if (end == 0) end = row_end;
    if (end == 0) continue;
    const TextRef shortened =
        lay(std::string(text.substr(0, laid->index().byte_of_char(end))) + "\u2026", wrap);
    if (fits(shortened)) return shortened;
  }
  return ellipsis;
}

Response& Response::on_hover_text(std::string_view text, bool rtl) {
  if (!hovered || ctx_ == nullptr || text.empty()) return *this;
  Context& ctx = *ctx_;
  const FontId font = ctx.style().font(TextStyle::Body);
  return on_hover_text(fit_hover_text(ctx, text, [&](std::string_view t, float wrap) {
    return ctx.layout(t, TextFormat{font, std::nullopt, rtl, false, wrap});
  }));
}

Response& Response::on_hover_text(const TextRef& text) {
  if (!hovered || ctx_ == nullptr || !text) return *this;
  place_tooltip(*ctx_, id, text->size() + kTooltipMargin.sum(), [&](Ui& ui) {
    Response r = ui.allocate_exact_size(text->size(), Sense::hover());
    ui.painter().text(r.rect.min, *text, ui.style().text_color());
    ui.report(Role::Tooltip, text->text(), r);
  });
  return *this;
}

Response& Response::on_hover_ui(const std::function<void(Ui&)>& body) {
  if (hovered && ctx_ != nullptr) show_tooltip(*ctx_, id, body);
  return *this;
}

ScrollState ScrollState::load(Context& ctx, Id id) {
  const ScrollState* s = ctx.memory().find<ScrollState>(id);
  return s != nullptr ? *s : ScrollState{};
}

void ScrollState::store(Context& ctx, Id id, const ScrollState& state) {
  ctx.memory().data<ScrollState>(id) = state;
}

void scroll_with_wheel_over(Ui& ui, const Rect& rect, Id area) {
  ui.ctx().impl().register_scroll_area(ui, rect, area);
}

ScrollAreaOutput scroll_area(Ui& ui, const ScrollAreaOptions& o,
                             const std::function<void(Ui&, ScrollFrame&)>& content) {
  Context& ctx = ui.ctx();
  ContextImpl& impl = ctx.impl();
  const Style& s = ctx.style();
  const Id id = ui.make_id(o.id_salt.empty() ? std::string_view("scroll-area") : o.id_salt);
  struct Measured {
    bool measured = false;
  };
  Measured& measured = ctx.memory().data<Measured>(id.with("measured"));
  ScrollState st = ScrollState::load(ctx, id);
  if (o.set_offset) st.offset = *o.set_offset;

  const Rect avail = ui.available_rect();
  float max_h = std::min(o.max_height, avail.height());
  float h = max_h;
  if (!std::isfinite(h)) h = measured.measured ? st.content_height : 0.0f;
  if (o.shrink_to_content && measured.measured) h = std::min(max_h, st.content_height);
  // Content that does not fit keeps the smallest scrolled size even where the region has less
  // room left: the area runs past the region, which scrolls, rather than shrink to a sliver.
  if (measured.measured && st.content_height > h) {
    h = std::max(h, std::min({o.min_scrolled_size.y, o.max_height, st.content_height}));
  }
  h = std::max(h, 0.0f);
  const bool bar_shown = o.bar == ScrollBar::WhenNeeded && st.content_height > h + 0.5f;
  const float bar_w = bar_shown ? s.scroll_bar_width + 4.0f : 0.0f;
  const Rect outer = Rect::from_min_size(avail.min, {std::max(avail.width(), 0.0f), h});
  ui.allocate_rect(outer, Sense::hover());
  const Rect inner{outer.min, {outer.max.x - bar_w, outer.max.y}};
  impl.register_scroll_area(ui, outer, id);
  st.offset -= impl.take_wheel(id).y;
  // An offset the caller sets is held to the content measured in this frame, not the last one:
  // an area shown for the first time has no height yet and would drop it.
  st.offset = o.set_offset ? (st.offset > 0.0f ? st.offset : 0.0f)
                           : std::clamp(st.offset, 0.0f, std::max(0.0f, st.content_height - h));
  const float offset_before_content = st.offset;

  ScrollFrame frame;
  frame.viewport = Rect{{0.0f, st.offset}, {inner.width(), st.offset + h}};
  frame.inner_rect = inner;
  const float top = inner.min.y - st.offset;
  // Clipped on whole pixels: a pixel row the area covers in part (the outline of a row's first
  // button) is drawn, not cut away.
  const Rect clip{{std::floor(inner.min.x), std::floor(inner.min.y)},
                  {std::ceil(inner.max.x), std::ceil(inner.max.y)}};
  Ui content_ui(ctx, ui.window(), id,
                Rect{{inner.min.x, top}, {inner.max.x, std::numeric_limits<float>::infinity()}},
                clip.intersect(ui.clip_rect()), Layout::top_down());
  content_ui.set_enabled(ui.enabled());
  content_ui.set_interactive(ui.interactive());
  content_ui.set_scroll_frame(&frame);
  content(content_ui, frame);
  float content_h = content_ui.min_rect().is_finite() ? content_ui.min_rect().max.y - top : 0.0f;
  if (frame.declared_height) content_h = std::max(content_h, *frame.declared_height);
  content_h = std::max(content_h, 0.0f);

  if (frame.target) {
    const Rect t = *frame.target;
    const float before = st.offset;
    if (!frame.align) {
      if (t.min.y < inner.min.y) {
        st.offset -= inner.min.y - t.min.y;
      } else if (t.max.y > inner.max.y) {
        st.offset += std::min(t.max.y - inner.max.y, t.min.y - inner.min.y);
      }
    } else if (*frame.align == Align::Min) {
      st.offset += t.min.y - inner.min.y;
    } else if (*frame.align == Align::Center) {
      st.offset += t.center().y - inner.center().y;
    } else {
      st.offset += t.max.y - inner.max.y;
    }
    st.offset = std::clamp(st.offset, 0.0f, std::max(0.0f, content_h - h));
    if (st.offset != before) ctx.request_repaint();
  }
  st.offset = std::clamp(st.offset, 0.0f, std::max(0.0f, content_h - h));
  // The rows built for a set offset beyond the content were not the rows in view.
  if (o.set_offset && st.offset != offset_before_content) ctx.request_repaint();

  if (o.bar == ScrollBar::WhenNeeded && content_h > h && h > 0.0f) {
    const Rect track{{outer.max.x - s.scroll_bar_width - 1.0f, outer.min.y},
                     {outer.max.x - 1.0f, outer.max.y}};
    st.offset = vertical_scroll_bar(ui, track, id.with("bar"), st.offset, content_h, h);
  }
  // An area as tall as its content follows it to the last fraction of a pixel: else a sliver
  // of content would be left to scroll.
  const float settled = o.shrink_to_content ? 0.0f : 0.5f;
  if (!measured.measured || std::fabs(content_h - st.content_height) > settled) {
    ctx.request_repaint();
  }
  measured.measured = true;
  st.content_height = content_h;
  st.viewport_height = h;
  ScrollState::store(ctx, id, st);
  AccessNode n;
  n.role = Role::ScrollArea;
  n.label = std::string(o.id_salt);
  n.rect = outer;
  n.id = id;
  n.enabled = ui.enabled();
  ctx.report_access(std::move(n));
  return ScrollAreaOutput{id, inner, content_h, st.offset};
}

ScrollAreaOutput scroll_area_rows(Ui& ui, const ScrollAreaOptions& o, float row_height,
                                  std::size_t row_count,
                                  const std::function<void(Ui&, std::size_t, std::size_t)>& rows) {
  const float spacing = ui.style().item_spacing.y;
  const float step = std::max(row_height + spacing, 1.0f);
  return scroll_area(ui, o, [&](Ui& content, ScrollFrame& frame) {
    const float total = row_count == 0 ? 0.0f : static_cast<float>(row_count) * step - spacing;
    frame.declare_height(total);
    if (row_count == 0) return;
    const auto first =
        static_cast<std::size_t>(std::max(0.0f, std::floor(frame.viewport.min.y / step)));
    const auto end = std::min(
        row_count,
        static_cast<std::size_t>(std::max(0.0f, std::ceil(frame.viewport.max.y / step))) + 1);
    if (first >= end) return;
    content.add_space(static_cast<float>(first) * step);
    rows(content, first, end);
  });
}

}  // namespace tolvane::gui
