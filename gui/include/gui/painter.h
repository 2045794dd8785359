#pragma once

// Drawing into the current layer: shapes, images and laid-out texts, clipped to the painter's
// rectangle. Colours are premultiplied (gui::Color) and converted to straight alpha here.

#include <functional>
#include <memory>
#include <span>
#include <string>

#include "gui/color.h"
#include "gui/geometry.h"
#include "gui/style.h"
#include "gui/text.h"

struct ImDrawList;

namespace tolvane::gui {

class Context;

struct TextureOptions {
  bool linear = true;  // linear magnification and minification; edges always clamp
};

// A named RGBA texture. Copies share it; the texture is freed when the last copy is released.
class TextureHandle {
 public:
  TextureHandle() = default;
  bool valid() const { return static_cast<bool>(slot_); }
  Vec2 size() const;
  const std::string& name() const;
  ImTextureID id() const;
  void release() { slot_.reset(); }

  struct Slot;

 private:
  friend class ContextImpl;
  friend class Context;
  std::shared_ptr<Slot> slot_;
};

// Changes the colour of each vertex of a painted text: (vertex position, colour) -> colour.
using VertexColorFn = std::function<Color(Vec2, Color)>;

class Painter {
 public:
  Painter(Context& ctx, ImDrawList* list, Rect clip) : ctx_(&ctx), list_(list), clip_(clip) {}

  Context& ctx() const { return *ctx_; }
  Rect clip_rect() const { return clip_; }
  // A painter clipped to the intersection of this one's clip and `r`.
  Painter with_clip_rect(const Rect& r) const { return Painter(*ctx_, list_, clip_.intersect(r)); }
  ImDrawList* draw_list() const { return list_; }

  void rect_filled(const Rect& r, float rounding, Color fill) const;
  void rect_stroke(const Rect& r, float rounding, Stroke stroke) const;
  void rect(const Rect& r, float rounding, Color fill, Stroke stroke) const;
  void line_segment(Vec2 a, Vec2 b, Stroke stroke) const;
  void line(std::span<const Vec2> points, Stroke stroke) const;         // open path
  void closed_line(std::span<const Vec2> points, Stroke stroke) const;  // closed path
  void convex_polygon(std::span<const Vec2> points, Color fill, Stroke stroke) const;
  void circle_filled(Vec2 center, float radius, Color fill) const;
  void circle_stroke(Vec2 center, float radius, Stroke stroke) const;
  void triangle_filled(Vec2 a, Vec2 b, Vec2 c, Color fill) const;
  void image(ImTextureID texture, const Rect& r, const Rect& uv, Color tint) const;
  void image(const TextureHandle& texture, const Rect& r, const Rect& uv, Color tint) const;
  // A laid-out text with its top left at `pos`; glyphs take the text's colour, or `fallback`
  // when it has none. `vertex_color` (optional) changes each vertex colour afterwards.
  void text(Vec2 pos, const LaidOutText& text, Color fallback,
            const VertexColorFn& vertex_color = {}) const;

 private:
  struct ClipScope;
  Context* ctx_;
  ImDrawList* list_;
  Rect clip_;
};

}  // namespace tolvane::gui
