#pragma once

#include <imgui.h>

#include <atomic>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

#include "font_registry.h"
#include "glyph_atlas.h"
#include "gui/context.h"
#include "gui/ui.h"
#include "text_engine.h"
#include "textures.h"

struct ImGuiContext;

namespace tolvane::gui {

// Where an ImGui window of ours stands: the root panels at the back, windows in the middle
// (ImGui orders them by focus), areas and modals above every window, tooltips on top.
enum class LayerOrder : std::uint8_t { Background, Middle, Foreground, Tooltip };

struct TextureHandle::Slot {
  std::string name;
  Vec2 size;
  ImTextureID id = nullptr;
  std::weak_ptr<std::vector<ImTextureID>> free_queue;
  ~Slot();
};

// The shared state behind repaint handles: a flag any thread may raise and the runner's wake-up.
struct RepaintSignal {
  std::atomic<bool> requested{false};
  std::mutex mutex;
  std::function<void()> wake;
  void raise();
};

struct FrameOutput {
  bool repaint = false;
  double repaint_after = std::numeric_limits<double>::infinity();  // seconds from now
  bool screenshot = false;
  bool close = false;
  std::optional<std::string> copied_text;
  ImDrawData* draw_data = nullptr;
};

class ContextImpl {
 public:
  explicit ContextImpl(Context& owner);
  ~ContextImpl();

  // Runner side.
  void set_texture_backend(TextureBackend* backend);
  void set_wake(std::function<void()> wake);
  void begin_frame(RawInput input);
  FrameOutput end_frame();
  // Textures whose last handle went; the runner frees them after the frame is drawn.
  void free_released_textures();
  bool take_repaint_signal() { return signal_->requested.exchange(false); }

  // Interaction.
  Response interact(const Ui& ui, const Rect& rect, Id id, Sense sense);
  void register_scroll_area(const Ui& ui, const Rect& rect, Id id);
  // The wheel turns of this frame that went to the scroll area `id`, taken once.
  Vec2 take_wheel(Id id);
  void register_layer(ImGuiWindow* window, LayerOrder order);
  void report_access(AccessNode node);

  // Begins the ImGui window behind the root panels and returns it (End with ImGui::End()).
  ImGuiWindow* begin_root();

  Context& owner;
  ImGuiContext* imgui = nullptr;
  FontRegistry fonts;
  TextEngine text{fonts};
  GlyphAtlas atlas;
  Style style = Style::dark();
  InputState input;
  Memory memory;
  Rect screen;
  Rect root_available;  // what the panels placed so far left free
  std::uint64_t frame_nr = 0;

  bool popup_open = false;      // a drop-down list is open in this frame
  bool popup_was_open = false;  // one was when the last frame ended
  std::optional<Id> focus;
  std::optional<Id> focus_lost;
  bool focus_seen = false;

  bool repaint = false;
  double repaint_at = std::numeric_limits<double>::infinity();  // absolute time
  bool screenshot = false;
  bool close = false;
  std::optional<std::string> copy_pending;
  std::string copied;

  std::vector<AccessNode> access_current;
  std::vector<AccessNode> access_last;

  std::shared_ptr<RepaintSignal> signal_ = std::make_shared<RepaintSignal>();
  std::shared_ptr<std::vector<ImTextureID>> free_queue =
      std::make_shared<std::vector<ImTextureID>>();
  TextureBackend* backend = nullptr;
  NullTextureBackend null_backend;

 private:
  struct HitRect {
    Id id;
    Rect rect;
    Sense sense;
    ImGuiWindow* window;
    std::uint32_t seq;
    std::uint64_t order;
    bool scroll;
  };
  void process_pointer();
  const HitRect* top_hit(Vec2 p, bool interactive_only) const;
  void route_wheel(Vec2 p, Vec2 delta);

  std::vector<HitRect> prev_rects_;
  std::vector<HitRect> rects_;
  std::vector<std::pair<ImGuiWindow*, LayerOrder>> layers_;
  std::uint32_t seq_ = 0;

  std::unordered_set<Id, IdHash> hovered_;
  std::unordered_set<Id, IdHash> clicked_;
  std::unordered_set<Id, IdHash> double_clicked_;
  std::unordered_set<Id, IdHash> secondary_clicked_;
  std::optional<Id> active_;
  std::optional<Id> pressed_now_;
  Sense active_sense_;
  bool active_released_ = false;
  Vec2 press_origin_;
  bool drag_moved_ = false;
  bool drag_started_now_ = false;
  std::optional<Id> drag_stopped_;
  std::optional<Id> secondary_press_;
  std::optional<Id> last_click_;
  double last_click_time_ = -1.0;
  Vec2 last_click_pos_;
  Vec2 pointer_delta_;
  // From the press of the primary button to where the pointer last was while it was held; in
  // the frame that releases a drag, to the release.
  Vec2 pointer_travel_;
  std::optional<Vec2> last_pointer_;
  // Each wheel turn goes to the scroll area under the pointer where it turned.
  std::vector<std::pair<Id, Vec2>> wheel_;
  bool release_primary_next_ = false;
  bool release_secondary_next_ = false;
  bool typed_ = false;  // a key was pressed or text typed in this frame
};

}  // namespace tolvane::gui
