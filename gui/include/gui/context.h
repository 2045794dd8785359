#pragma once

// The UI context: fonts and text layout, style, this frame's input, typed UI memory, keyboard
// focus, the accessibility log, textures, clipboard, repaint requests, screenshot and close.
// One per window (or per headless run); used on the interface thread only, except
// `repaint_handle()`, whose copies may be used from any thread.

#include <any>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "base/repaint.h"
#include "gui/access.h"
#include "gui/color.h"
#include "gui/fonts.h"
#include "gui/id.h"
#include "gui/input.h"
#include "gui/painter.h"
#include "gui/style.h"
#include "gui/text.h"

namespace tolvane::gui {

class ContextImpl;

// Values of any type under an id, kept for the life of the context (never saved).
class Memory {
 public:
  // The value under `id`, made with T{} when absent or of another type.
  template <class T>
  T& data(Id id) {
    Slot& s = slots_[id];
    if (!s.value || s.type != std::type_index(typeid(T))) {
      s.value = std::make_shared<T>();
      s.type = std::type_index(typeid(T));
    }
    return *static_cast<T*>(s.value.get());
  }
  // The value under `id` when it is a T, else null.
  template <class T>
  T* find(Id id) {
    auto it = slots_.find(id);
    if (it == slots_.end() || !it->second.value || it->second.type != std::type_index(typeid(T))) {
      return nullptr;
    }
    return static_cast<T*>(it->second.value.get());
  }
  void remove(Id id) { slots_.erase(id); }
  std::size_t size() const { return slots_.size(); }

 private:
  struct Slot {
    std::shared_ptr<void> value;
    std::type_index type = std::type_index(typeid(void));
  };
  std::unordered_map<Id, Slot, IdHash> slots_;
};

class Context {
 public:
  Context();
  ~Context();
  Context(const Context&) = delete;
  Context& operator=(const Context&) = delete;

  // ---- frame
  double time() const;
  std::uint64_t frame_nr() const;
  Rect screen_rect() const;

  // ---- fonts and text
  // Replaces the font definitions whole; they take effect at the start of the next frame (or
  // of the first frame, before any has run).
  void set_font_definitions(FontDefinitions defs);
  // The installed definitions (read-only, shared).
  std::shared_ptr<const FontDefinitions> font_definitions() const;
  // What the next frame will install: the definitions set in this frame, else the installed
  // ones. Start from these to add to the definitions twice in one frame without losing the
  // first change.
  FontDefinitions next_font_definitions() const;
  // Lays a text out (cached by text, family, size, colour, direction and wrap width).
  TextRef layout(std::string_view text, const TextFormat& format);
  TextRef layout(std::string_view text, FontId font, std::optional<Color> color = std::nullopt,
                 bool rtl = false);
  TextRef layout_uncached(std::string_view text, const TextFormat& format);

  // ---- style
  const Style& style() const;
  void set_style(Style style);

  // ---- input, memory, focus
  InputState& input();
  Memory& memory();
  bool has_focus(Id id) const;
  std::optional<Id> focused_id() const;
  void request_focus(Id id);
  void surrender_focus(Id id);
  // Whether a drop-down list was open when the last frame ended: Escape is then its own, to
  // close it, before anything drawn earlier in the frame takes it.
  bool popup_was_open() const;

  // ---- commands
  void request_repaint();
  void request_repaint_after(double seconds);
  // A handle that asks for a repaint from any thread.
  RepaintHandle repaint_handle() const;
  // The next frame is captured and arrives as an Event::Screenshot in a later frame.
  void request_screenshot();
  // Closes the window after this frame.
  void close();
  void copy_text(std::string text);
  // The last text given to copy_text (the clipboard content this context set).
  const std::string& copied_text() const;

  // ---- textures
  // Loads an image as a named texture (linear or nearest filtering, clamped edges).
  TextureHandle load_texture(std::string name, const ColorImage& image,
                             TextureOptions options = {});

  // ---- accessibility
  const std::vector<AccessNode>& access_log() const;
  // The first node of the last frame with that role and label.
  const AccessNode* find_access(Role role, std::string_view label) const;
  void report_access(AccessNode node);

  ContextImpl& impl() { return *impl_; }
  const ContextImpl& impl() const { return *impl_; }

 private:
  std::unique_ptr<ContextImpl> impl_;
};

}  // namespace tolvane::gui
