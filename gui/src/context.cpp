/*
 * Runs a GUI frame loop on top of a private Dear ImGui context. begin_frame takes a frame's raw
 * events and resolves pointer presses, releases, moves and wheel steps against the hit rectangles
 * recorded in the previous frame. This yields the clicks, drags, hover and scroll targets that
 * widgets read through interact. end_frame orders the rectangles registered during the frame by
 * ImGui window display index and swaps them in for the next frame's hit tests, so begin_frame,
 * widget calls and end_frame must run in that order. Context forwards to ContextImpl, which also
 * holds focus, repaint, clipboard, texture and accessibility state.
 */
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>

#include "context_impl.h"

namespace tolvane::gui {

namespace {
// A pointer that moves more than this many pixels from the press turns a press on a click-and-drag
// widget into a drag; it is also the largest gap allowed between the two clicks of a double click.
constexpr float kClickDistance = 6.0f;
// The most seconds that may pass between two clicks on the same id for them to count as a double
// click.
constexpr double kDoubleClickTime = 0.3;
}  // namespace

// ---- Events and input ----------------------------------------------------------------------

Event Event::key_press(Key k, Modifiers m, bool repeat) {
  Event e;
  e.kind = Kind::Key;
  e.key = k;
  e.pressed = true;
  e.repeat = repeat;
  e.modifiers = m;
  return e;
}
Event Event::key_release(Key k, Modifiers m) {
  // Built from key_press so kind, key and modifiers match; repeat takes the declaration's default.
  Event e = key_press(k, m);
  e.pressed = false;
  return e;
}
Event Event::text_input(std::string t) {
  Event e;
  e.kind = Kind::Text;
  e.text = std::move(t);
  return e;
}
Event Event::paste(std::string t) {
  Event e;
  e.kind = Kind::Paste;
  e.text = std::move(t);
  return e;
}
Event Event::pointer_moved(Vec2 p) {
  Event e;
  e.kind = Kind::PointerMoved;
  e.pos = p;
  return e;
}
Event Event::pointer_button(Vec2 p, PointerButton b, bool pressed, Modifiers m) {
  Event e;
  e.kind = Kind::PointerButton;
  e.pos = p;
  e.button = b;
  e.pressed = pressed;
  e.modifiers = m;
  return e;
}
Event Event::scroll(Vec2 d) {
  Event e;
  e.kind = Kind::Scroll;
  e.delta = d;
  return e;
}

// These per-frame edge flags are cleared in begin_frame and set by process_pointer, only for
// buttons 0 to 2.
bool InputState::pointer_pressed(PointerButton b) const {
  return pressed_[static_cast<int>(b)];
}
bool InputState::pointer_released(PointerButton b) const {
  return released_[static_cast<int>(b)];
}

// Needs an exact modifier match and removes only the first matching press, so later callers in the
// same frame no longer see it; key_pressed, which ignores modifiers, won't see it either.
bool InputState::consume_key(Modifiers mods, Key key) {
  for (std::size_t i = 0; i < events_.size(); ++i) {
    const Event& e = events_[i];
    if (e.kind == Event::Kind::Key && e.pressed && e.key == key && e.modifiers == mods) {
      events_.erase(events_.begin() + static_cast<std::ptrdiff_t>(i));
      return true;
    }
  }
  return false;
}

bool InputState::key_pressed(Key key) const {
  return std::any_of(events_.begin(), events_.end(), [key](const Event& e) {
    return e.kind == Event::Kind::Key && e.pressed && e.key == key;
  });
}

bool InputState::any_key_pressed() const {
  return std::any_of(events_.begin(), events_.end(),
                     [](const Event& e) { return e.kind == Event::Kind::Key && e.pressed; });
}

void InputState::remove_event(std::size_t i) {
  // An index past the end is ignored.
  if (i < events_.size()) events_.erase(events_.begin() + static_cast<std::ptrdiff_t>(i));
}

// ---- Textures and repaint ------------------------------------------------------------------

TextureHandle::Slot::~Slot() {
  // The id is queued only while the context's queue still exists; the backend destroys it later in
  // free_released_textures.
  if (auto q = free_queue.lock()) q->push_back(id);
}

Vec2 TextureHandle::size() const {
  return slot_ ? slot_->size : Vec2{};
}
const std::string& TextureHandle::name() const {
  // A static empty string, so the returned reference stays valid for an empty handle.
  static const std::string empty;
  return slot_ ? slot_->name : empty;
}
ImTextureID TextureHandle::id() const {
  return slot_ ? slot_->id : nullptr;
}

void RepaintSignal::raise() {
  // The flag is set before the lock; wake runs under the mutex, so set_wake cannot swap it during
  // the call.
  requested.store(true);
  std::lock_guard lock(mutex);
  if (wake) wake();
}

// ---- ContextImpl ---------------------------------------------------------------------------

ContextImpl::ContextImpl(Context& o) : owner(o) {
  // The caller's current ImGui context is saved, then restored at the end; if there was none, the
  // new context stays current.
  ImGuiContext* previous = ImGui::GetCurrentContext();
  imgui = ImGui::CreateContext();
  ImGui::SetCurrentContext(imgui);
  ImGuiIO& io = ImGui::GetIO();
  // No ini or log files are written.
  io.IniFilename = nullptr;
  io.LogFilename = nullptr;
  io.ConfigFlags = ImGuiConfigFlags_NoMouseCursorChange;
  io.ConfigWindowsMoveFromTitleBarOnly = true;
  io.BackendFlags |= ImGuiBackendFlags_RendererHasVtxOffset;
  io.Fonts->AddFontDefault();
  unsigned char* pixels = nullptr;
  int w = 0;
  int h = 0;
  // Builds the default font atlas.
  io.Fonts->GetTexDataAsAlpha8(&pixels, &w, &h);
  ImGuiStyle& s = ImGui::GetStyle();
  s.WindowPadding = ImVec2(0, 0);
  s.WindowBorderSize = 0.0f;
  s.WindowRounding = 0.0f;
  s.WindowMinSize = ImVec2(1, 1);
  s.ChildBorderSize = 0.0f;
  s.PopupBorderSize = 0.0f;
  s.AntiAliasedLinesUseTex = false;  // thick lines would sample ImGui's own font texture
  s.DisplaySafeAreaPadding = ImVec2(0, 0);
  ImGui::SetCurrentContext(previous != nullptr ? previous : imgui);
  // A null backend maps to null_backend, so backend is never null.
  set_texture_backend(nullptr);
}

ContextImpl::~ContextImpl() {
  ImGuiContext* previous = ImGui::GetCurrentContext();
  ImGui::DestroyContext(imgui);
  // When the destroyed context was the current one, previous would point at freed memory, so it is
  // only restored when it differs.
  if (previous != imgui) ImGui::SetCurrentContext(previous);
}

void ContextImpl::set_texture_backend(TextureBackend* b) {
  // The atlas always follows the same backend as the context.
  backend = b != nullptr ? b : &null_backend;
  atlas.set_backend(backend);
}

void ContextImpl::set_wake(std::function<void()> wake) {
  std::lock_guard lock(signal_->mutex);
  signal_->wake = std::move(wake);
}

void ContextImpl::begin_frame(RawInput raw) {
  ImGui::SetCurrentContext(imgui);
  ++frame_nr;
  // Pending font definitions are applied only here, between frames, and applying them clears the
  // text layout cache.
  if (fonts.apply_pending()) text.clear_cache();
  atlas.begin_frame();

  const double previous_time = input.time_;
  input.events_ = std::move(raw.events);
  input.modifiers_ = raw.modifiers;
  input.time_ = raw.time;
  // The first frame assumes 1/60 s; later frames clamp to [0.0001, 1], so a 5-second stall gives
  // 1.0 and equal timestamps give 0.0001.
  input.dt_ = frame_nr == 1 ? 1.0f / 60.0f
                            : static_cast<float>(std::clamp(raw.time - previous_time, 1e-4, 1.0));
  input.max_texture_side_ = raw.max_texture_side;
  screen = Rect{{0, 0}, raw.screen_size};
  root_available = screen;
  // Only the edge flags reset here; down_ persists across frames until a release.
  for (bool& b : input.pressed_) b = false;
  for (bool& b : input.released_) b = false;
  // Any key press, text or paste marks the frame as typed, and end_frame then asks for one more
  // frame.
  typed_ = std::any_of(input.events_.begin(), input.events_.end(), [](const Event& e) {
    return (e.kind == Event::Kind::Key && e.pressed) || e.kind == Event::Kind::Text ||
           e.kind == Event::Kind::Paste;
  });
  // A deadline already reached is cleared, so request_repaint_after can set a new earliest one
  // with min.
  if (repaint_at <= raw.time) repaint_at = std::numeric_limits<double>::infinity();

  process_pointer();

  ImGuiIO& io = ImGui::GetIO();
  // ImGui gets a display at least 1×1 even for an empty screen.
  io.DisplaySize = ImVec2(std::max(raw.screen_size.x, 1.0f), std::max(raw.screen_size.y, 1.0f));
  io.DeltaTime = input.dt_;
  // An unknown pointer is passed as -FLT_MAX, which ImGui treats as no mouse.
  io.MousePos = input.pointer_ ? ImVec2(*input.pointer_) : ImVec2(-FLT_MAX, -FLT_MAX);
  // A press and release within one frame still shows ImGui the button down for this frame.
  io.MouseDown[0] = input.down_[0] || input.pressed_[0];
  io.MouseDown[1] = input.down_[1] || input.pressed_[1];
  io.MouseDown[2] = input.down_[2] || input.pressed_[2];
  io.MouseWheel = 0.0f;
  io.KeyCtrl = raw.modifiers.ctrl;
  io.KeyShift = raw.modifiers.shift;
  io.KeyAlt = raw.modifiers.alt;
  io.KeySuper = raw.modifiers.super;
  // ImGui's font texture id and white pixel are pointed at the atlas's white texture, so ImGui's
  // own shapes draw with it.
  io.Fonts->TexID = atlas.white_texture();
  io.Fonts->TexUvWhitePixel = atlas.white_uv();
  ImGui::NewFrame();

  // This frame's rectangles and layers start empty; focus_seen is found again by interact, and
  // focus_lost lasts only one frame.
  rects_.clear();
  layers_.clear();
  seq_ = 0;
  access_current.clear();
  focus_seen = false;
  focus_lost.reset();
}

// Searches the previous frame's rectangles, since this frame's are not laid out yet; skips scroll
// areas, and the highest order (front window, then latest registration) wins.
const ContextImpl::HitRect* ContextImpl::top_hit(Vec2 p, bool interactive_only) const {
  const HitRect* best = nullptr;
  for (const HitRect& r : prev_rects_) {
    if (r.scroll || !r.rect.contains(p)) continue;
    if (interactive_only && !r.sense.interactive()) continue;
    if (best == nullptr || r.order > best->order) best = &r;
  }
  return best;
}

void ContextImpl::process_pointer() {
  clicked_.clear();
  double_clicked_.clear();
  secondary_clicked_.clear();
  drag_stopped_.reset();
  pressed_now_.reset();
  drag_started_now_ = false;
  wheel_.clear();
  // A release seen last frame ends the active id only now, so interact could still report the
  // release in that frame.
  if (active_released_) {
    active_.reset();
    active_released_ = false;
    drag_moved_ = false;
  }
  // A button that went down and up in the last frame is up now.
  if (release_primary_next_) input.down_[0] = false;
  if (release_secondary_next_) input.down_[1] = false;
  release_primary_next_ = release_secondary_next_ = false;

  // A drag moves by what the pointer travelled while the primary button was held: from the
  // press on, never from where the pointer was before a press in the same frame.
  bool holding = input.down_[0] && active_ && !active_released_;
  bool known = input.pointer_.has_value();  // where the pointer last was is known
  Vec2 last = input.pointer_.value_or(Vec2{});
  Vec2 held_delta;
  // Movement counts only while holding and from a known position; moving from an unknown pointer
  // to (10,10) adds no delta.
  auto pointer_to = [&](Vec2 p) {
    if (holding && known) held_delta += p - last;
    last = p;
    known = true;
    input.pointer_ = p;
  };
  for (const Event& e : input.events_) {
    switch (e.kind) {
      case Event::Kind::PointerMoved: pointer_to(e.pos); break;
      case Event::Kind::PointerGone:
        input.pointer_.reset();
        known = false;
        break;
      case Event::Kind::Scroll:
        if (input.pointer_) route_wheel(*input.pointer_, e.delta);
        break;
      case Event::Kind::PointerButton: {
        pointer_to(e.pos);
        // Holding follows the primary button in event order, so moves after its release add
        // nothing.
        if (e.button == PointerButton::Primary) holding = e.pressed;
        const int b = static_cast<int>(e.button);
        // Higher buttons still update the pointer position but are otherwise ignored.
        if (b > 2) break;
        if (e.pressed) {
          input.down_[b] = true;
          input.pressed_[b] = true;
          const HitRect* hit = top_hit(e.pos, true);
          if (b == 0) {
            // A press on no interactive rectangle clears active_; the hit's sense is kept for
            // deciding click or drag.
            active_ = hit != nullptr ? std::optional<Id>(hit->id) : std::nullopt;
            pressed_now_ = active_;
            active_sense_ = hit != nullptr ? hit->sense : Sense{};
            active_released_ = false;
            press_origin_ = e.pos;
            pointer_travel_ = {};
            drag_moved_ = false;
            // A primary press anywhere but the focused widget drops focus and reports it lost this
            // frame.
            if (focus && (hit == nullptr || hit->id != *focus)) {
              focus_lost = focus;
              focus.reset();
            }
          } else if (b == 1) {
            secondary_press_ = hit != nullptr ? std::optional<Id>(hit->id) : std::nullopt;
          }
        } else {
          input.released_[b] = true;
          // Pressed and released in one frame: down_ stays true and is cleared in the next
          // process_pointer.
          if (input.pressed_[b]) {
            // Released in the frame it was pressed: ImGui sees it down for this frame.
            if (b == 0) release_primary_next_ = true;
            if (b == 1) release_secondary_next_ = true;
          } else {
            input.down_[b] = false;
          }
          if (b == 0 && active_) {
            // A release after a drag started reports drag_stopped, never a click.
            if (drag_moved_) {
              drag_stopped_ = active_;
              // The drag ends where it was released, though its last move came in this frame.
              pointer_travel_ = e.pos - press_origin_;
            } else if (active_sense_.click) {
              // A click needs the release over the same topmost interactive rectangle. Clicks on
              // one id at t=1.0 and t=1.25, 3 px apart, make a double click; last_click_ is then
              // reset so a third click starts a new pair.
              const HitRect* hit = top_hit(e.pos, true);
              if (hit != nullptr && hit->id == *active_) {
                clicked_.insert(*active_);
                if (last_click_ && *last_click_ == *active_ &&
                    input.time_ - last_click_time_ <= kDoubleClickTime &&
                    (e.pos - last_click_pos_).length() <= kClickDistance) {
                  double_clicked_.insert(*active_);
                  last_click_.reset();
                } else {
                  last_click_ = active_;
                  last_click_time_ = input.time_;
                  last_click_pos_ = e.pos;
                }
              }
            }
            // active_ is cleared at the start of the next frame's processing.
            active_released_ = true;
          }
          if (b == 1 && secondary_press_) {
            // A secondary click needs its press and release on the same id.
            const HitRect* hit = top_hit(e.pos, true);
            if (hit != nullptr && hit->id == *secondary_press_) secondary_clicked_.insert(hit->id);
            secondary_press_.reset();
          }
        }
        break;
      }
      default: break;
    }
  }
  pointer_delta_ = held_delta;
  // Measured from the press, not summed from moves: moves seen while the pointer was unknown
  // (it left the window during the press) are not lost.
  if (active_ && !active_released_ && input.pointer_) {
    pointer_travel_ = *input.pointer_ - press_origin_;
  }
  // A drag starts on a drag-sensing rectangle at once if it does not sense clicks; otherwise the
  // current pointer must lie over 6 px from the press. A press at (0,0) with the pointer at (5,0)
  // stays a possible click, while at (7,0) it becomes a drag.
  if (active_ && !active_released_ && input.pointer_ && !drag_moved_ && active_sense_.drag &&
      (!active_sense_.click || (*input.pointer_ - press_origin_).length() > kClickDistance)) {
    drag_moved_ = true;
    drag_started_now_ = true;
  }

  hovered_.clear();
  if (input.pointer_) {
    const Vec2 p = *input.pointer_;
    // During a drag, only the dragged id is hovered.
    if (active_ && drag_moved_) {
      hovered_.insert(*active_);
    } else {
      const HitRect* top = top_hit(p, true);
      for (const HitRect& r : prev_rects_) {
        if (r.scroll || !r.rect.contains(p)) continue;
        // Otherwise the topmost interactive rectangle is hovered, along with every non-interactive
        // one above it, or all non-interactive ones when none is interactive; scroll areas are
        // never hovered.
        if (r.sense.interactive() ? &r == top : (top == nullptr || r.order > top->order)) {
          hovered_.insert(r.id);
        }
      }
    }
  }
}

void ContextImpl::route_wheel(Vec2 p, Vec2 delta) {
  // A zero delta is dropped.
  if (delta.x == 0.0f && delta.y == 0.0f) return;
  const HitRect* best = nullptr;
  const HitRect* blocker = top_hit(p, true);
  for (const HitRect& r : prev_rects_) {
    if (!r.scroll || !r.rect.contains(p)) continue;
    // A scroll area in another window lies beneath a higher interactive rectangle and is skipped,
    // so the wheel over a front window's button does not scroll a window behind it; scroll areas
    // in the blocker's own window still qualify.
    if (blocker != nullptr && blocker->window != r.window && blocker->order > r.order) continue;
    if (best == nullptr || r.order > best->order) best = &r;
  }
  if (best == nullptr) return;
  // Several wheel events for one area in a frame are summed.
  for (auto& [id, wheel] : wheel_) {
    if (id == best->id) {
      wheel += delta;
      return;
    }
  }
  wheel_.emplace_back(best->id, delta);
}

// Removes the entry, so each frame's wheel is handed out once; an id with none gets zero.
Vec2 ContextImpl::take_wheel(Id id) {
  for (auto it = wheel_.begin(); it != wheel_.end(); ++it) {
    if (it->first != id) continue;
    const Vec2 w = it->second;
    wheel_.erase(it);
    return w;
  }
  return {};
}

Response ContextImpl::interact(const Ui& ui, const Rect& rect, Id id, Sense sense) {
  Response r;
  r.ctx_ = &owner;
  r.id = id;
  r.rect = rect;
  r.sense = sense;
  r.enabled = ui.enabled();
  // A non-interactive ui registers nothing and reports only id, rect, sense and enabled.
  if (!ui.interactive()) return r;
  // The rectangle is clipped to the ui's clip rect and registered for the next frame's hit tests;
  // seq_ orders it within its window.
  rects_.push_back(
      HitRect{id, rect.intersect(ui.clip_rect()), sense, ui.window(), seq_++, 0, false});
  // Seeing the focused id keeps focus alive past end_frame.
  if (focus && *focus == id) focus_seen = true;
  r.has_focus = focus && *focus == id;
  r.lost_focus = focus_lost && *focus_lost == id;
  // A disabled widget still registers and reports focus, but gets no hover, click or drag.
  if (!r.enabled) return r;
  r.hovered = hovered_.contains(id);
  if (sense.click) {
    r.clicked = clicked_.contains(id);
    r.double_clicked = double_clicked_.contains(id);
    r.secondary_clicked = secondary_clicked_.contains(id);
  }
  const bool is_active = active_ && *active_ == id;
  if (sense.interactive()) {
    r.pointer_down_on = is_active && !active_released_;
    r.pressed = pressed_now_ && *pressed_now_ == id;
  }
  r.drag_stopped = sense.drag && drag_stopped_ && *drag_stopped_ == id;
  if (sense.drag && is_active && drag_moved_) {
    // The frame of the release still drags, to the release: a busy window takes the last move
    // and the release together, and the move would be lost.
    r.dragged = !active_released_ || r.drag_stopped;
    r.drag_started = drag_started_now_;
    r.drag_delta = pointer_delta_;
    r.drag_travel = pointer_travel_;
  }
  if (r.drag_stopped) {
    // On the frame a drag stops, the position is press origin plus travel, which is where it was
    // released.
    r.interact_pointer_pos = press_origin_ + pointer_travel_;
  } else if ((r.clicked || r.pressed || r.pointer_down_on || r.dragged) && input.pointer_) {
    r.interact_pointer_pos = *input.pointer_;
  }
  return r;
}

void ContextImpl::register_scroll_area(const Ui& ui, const Rect& rect, Id id) {
  if (!ui.interactive()) return;
  // Marked as scroll, so it is only a wheel target and never a hover or click hit.
  rects_.push_back(
      HitRect{id, rect.intersect(ui.clip_rect()), Sense{}, ui.window(), seq_++, 0, true});
}

void ContextImpl::register_layer(ImGuiWindow* window, LayerOrder order) {
  // The first registration of a window keeps its order; repeats are ignored.
  for (const auto& l : layers_) {
    if (l.first == window) return;
  }
  layers_.emplace_back(window, order);
}

void ContextImpl::report_access(AccessNode node) {
  access_current.push_back(std::move(node));
}

ImGuiWindow* ContextImpl::begin_root() {
  // A full-screen window with no decoration or background, registered as the background layer.
  ImGui::SetNextWindowPos(ImVec2(0, 0));
  ImGui::SetNextWindowSize(ImVec2(screen.width(), screen.height()));
  ImGui::Begin("##tolvane-root", nullptr,
               ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                   ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoBringToFrontOnFocus |
                   ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_NoFocusOnAppearing |
                   ImGuiWindowFlags_NoScrollWithMouse | ImGuiWindowFlags_NoNav);
  ImGuiWindow* w = ImGui::GetCurrentWindow();
  register_layer(w, LayerOrder::Background);
  return w;
}

FrameOutput ContextImpl::end_frame() {
  ImGui::SetCurrentContext(imgui);
  // ImGui focuses the window under a click while ending its frame; the layers above every
  // window are put back on top after that.
  ImGui::EndFrame();
  // Foreground windows are brought forward first and tooltips last, so tooltips end up frontmost.
  for (LayerOrder order : {LayerOrder::Foreground, LayerOrder::Tooltip}) {
    for (const auto& [window, o] : layers_) {
      if (o == order) ImGui::BringWindowToDisplayFront(window);
    }
  }
  // Order is (display index + 1) in the upper 32 bits and seq in the lower; a window at index 2
  // with seq 5 gives (3 << 32) | 5, and a rectangle with no window gets index 0, behind every
  // window.
  for (HitRect& r : rects_) {
    const int index = r.window != nullptr ? ImGui::FindWindowDisplayIndex(r.window) : -1;
    r.order = (static_cast<std::uint64_t>(index + 1) << 32) | r.seq;
  }
  // The swap makes this frame's rectangles the next frame's hit test source; the old ones are
  // cleared in begin_frame.
  prev_rects_.swap(rects_);
  ImGui::Render();

  // Focus is dropped when no widget with the focused id ran interact and no request_focus came
  // this frame.
  if (focus && !focus_seen) focus.reset();
  popup_was_open = popup_open;
  // popup_open must be set again each frame; popup_was_open exposes the last frame's value.
  popup_open = false;
  access_last.swap(access_current);

  FrameOutput out;
  out.draw_data = ImGui::GetDrawData();
  out.repaint = repaint;
  // Seconds until the deadline, or infinity when none is set.
  out.repaint_after = repaint_at - input.time_;
  out.screenshot = screenshot;
  out.close = close;
  // Copied text is handed out in one frame only.
  out.copied_text = std::move(copy_pending);
  repaint = false;
  screenshot = false;
  copy_pending.reset();
  // A press, release or move of a drag changes what the next frame shows (hover follows the
  // new rectangles), and so may a key or typed text (a panel drawn before the widget that took
  // it: Enter in the grid opens the preview panel), so such a frame is followed by one more. The
  // key's release may have come in the same frame, leaving no event to draw it. A drag held
  // still asks for nothing.
  const bool drag_moved_now = drag_moved_ && (drag_started_now_ || pointer_delta_ != Vec2{});
  if (input.pressed_[0] || input.released_[0] || input.pressed_[1] || input.released_[1] ||
      release_primary_next_ || drag_moved_now || active_released_ || typed_) {
    out.repaint = true;
  }
  // The atlas uploads after ImGui::Render.
  atlas.upload();
  return out;
}

void ContextImpl::free_released_textures() {
  // Every queued id is destroyed through the current backend, and the queue is emptied.
  for (ImTextureID id : *free_queue) backend->destroy(id);
  free_queue->clear();
}

// ---- Context -------------------------------------------------------------------------------

Context::Context() : impl_(std::make_unique<ContextImpl>(*this)) {}
Context::~Context() = default;

double Context::time() const {
  return impl_->input.time();
}
std::uint64_t Context::frame_nr() const {
  return impl_->frame_nr;
}
Rect Context::screen_rect() const {
  return impl_->screen;
}

void Context::set_font_definitions(FontDefinitions defs) {
  impl_->fonts.set_definitions(std::move(defs));
  impl_->repaint = true;
}
std::shared_ptr<const FontDefinitions> Context::font_definitions() const {
  return impl_->fonts.installed();
}
FontDefinitions Context::next_font_definitions() const {
  // Pending definitions win; otherwise the installed ones are copied.
  if (impl_->fonts.pending()) return *impl_->fonts.pending();
  return *impl_->fonts.installed();
}
TextRef Context::layout(std::string_view text, const TextFormat& format) {
  return impl_->text.layout(text, format);
}
// A shortcut that builds a TextFormat from the three settings.
TextRef Context::layout(std::string_view text, FontId font, std::optional<Color> color, bool rtl) {
  TextFormat f;
  f.font = std::move(font);
  f.color = color;
  f.rtl = rtl;
  return impl_->text.layout(text, f);
}
TextRef Context::layout_uncached(std::string_view text, const TextFormat& format) {
  return impl_->text.layout_uncached(text, format);
}

const Style& Context::style() const {
  return impl_->style;
}
void Context::set_style(Style style) {
  impl_->style = std::move(style);
}
InputState& Context::input() {
  return impl_->input;
}
Memory& Context::memory() {
  return impl_->memory;
}
bool Context::has_focus(Id id) const {
  return impl_->focus && *impl_->focus == id;
}
std::optional<Id> Context::focused_id() const {
  return impl_->focus;
}
bool Context::popup_was_open() const {
  return impl_->popup_was_open;
}
void Context::request_focus(Id id) {
  // A different previously focused id is reported lost; focus_seen keeps the new focus through
  // this frame's end_frame.
  if (impl_->focus && *impl_->focus != id) impl_->focus_lost = impl_->focus;
  impl_->focus = id;
  impl_->focus_seen = true;
}
void Context::surrender_focus(Id id) {
  // Only the holder of focus can give it up.
  if (impl_->focus && *impl_->focus == id) {
    impl_->focus.reset();
    impl_->focus_lost = id;
  }
}

void Context::request_repaint() {
  impl_->repaint = true;
}
void Context::request_repaint_after(double seconds) {
  // Zero, negative or NaN seconds ask for an immediate repaint.
  if (!(seconds > 0.0)) {
    impl_->repaint = true;
    return;
  }
  // The earliest deadline wins: at time 10, asking for 2 s and then 0.5 s gives 10.5.
  impl_->repaint_at = std::min(impl_->repaint_at, impl_->input.time() + seconds);
}
RepaintHandle Context::repaint_handle() const {
  // The handle holds only a weak pointer, so calling it after the context is gone does nothing.
  std::weak_ptr<RepaintSignal> weak = impl_->signal_;
  return RepaintHandle([weak] {
    if (auto s = weak.lock()) s->raise();
  });
}
void Context::request_screenshot() {
  impl_->screenshot = true;
}
void Context::close() {
  impl_->close = true;
}
void Context::copy_text(std::string text) {
  // copied persists for copied_text, while copy_pending goes out once through end_frame.
  impl_->copied = text;
  impl_->copy_pending = std::move(text);
}
const std::string& Context::copied_text() const {
  return impl_->copied;
}

TextureHandle Context::load_texture(std::string name, const ColorImage& image,
                                    TextureOptions options) {
  TextureHandle h;
  auto slot = std::make_shared<TextureHandle::Slot>();
  slot->name = std::move(name);
  // Negative sizes clamp to 0; a backend texture is made only when both sides are positive and the
  // pixel count equals width × height.
  const int w = std::max(image.width, 0);
  const int hgt = std::max(image.height, 0);
  slot->size = Vec2{static_cast<float>(w), static_cast<float>(hgt)};
  slot->free_queue = impl_->free_queue;
  if (w > 0 && hgt > 0 && image.pixels.size() == static_cast<std::size_t>(w) * hgt) {
    slot->id = impl_->backend->create(w, hgt, TextureBackend::Format::Rgba8, options.linear);
    // ImGui's renderer blends straight alpha: the premultiplied pixels are converted.
    std::vector<std::uint8_t> bytes;
    bytes.reserve(image.pixels.size() * 4);
    for (const Color& c : image.pixels) {
      const ImU32 s = c.to_imgui();
      // Each packed colour is split low byte first, which under ImGui's default packing is R, G,
      // B, A.
      bytes.insert(
          bytes.end(),
          {static_cast<std::uint8_t>(s & 0xFF), static_cast<std::uint8_t>((s >> 8) & 0xFF),
           static_cast<std::uint8_t>((s >> 16) & 0xFF), static_cast<std::uint8_t>(s >> 24)});
    }
    impl_->backend->update(slot->id, 0, 0, w, hgt, bytes.data(), w);
  }
  h.slot_ = std::move(slot);
  return h;
}

const std::vector<AccessNode>& Context::access_log() const {
  return impl_->access_last;
}
const AccessNode* Context::find_access(Role role, std::string_view label) const {
  // Searches the previous frame's log and returns the first match, or null.
  for (const AccessNode& n : impl_->access_last) {
    if (n.role == role && n.label == label) return &n;
  }
  return nullptr;
}
void Context::report_access(AccessNode node) {
  impl_->report_access(std::move(node));
}

std::string_view role_name(Role role) {
  switch (role) {
    case Role::Label: return "label";
    case Role::Button: return "button";
    case Role::CheckBox: return "check box";
    case Role::Slider: return "slider";
    case Role::ValueField: return "value field";
    case Role::ComboBox: return "combo box";
    case Role::ListItem: return "list item";
    case Role::TextField: return "text field";
    case Role::TextBox: return "text box";
    case Role::Image: return "image";
    case Role::Separator: return "separator";
    case Role::Window: return "window";
    case Role::Dialog: return "dialog";
    case Role::ScrollArea: return "scroll area";
    case Role::Tooltip: return "tooltip";
  }
  // A role value outside the listed cases yields "unknown".
  return "unknown";
}

}  // namespace tolvane::gui
