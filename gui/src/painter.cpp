/*
 * Draws shapes, images and laid-out text into an ImGui draw list, clipped to the painter's
 * rectangle. Each primitive opens a ClipScope that pushes the painter's clip only when the list's
 * current one differs and pops it on return; an empty clip skips drawing. Text is drawn by
 * fetching each glyph from the context's GlyphAtlas and writing its quad straight into the list's
 * buffers, switching texture only for glyphs on atlas pages other than 0.
 */
#include "gui/painter.h"

#include <imgui.h>

#include <cmath>

#include "context_impl.h"

namespace tolvane::gui {

// Sets the draw list's clip rectangle to the painter's for one primitive.
struct Painter::ClipScope {
  ImDrawList* list;
  bool pushed = false;
  bool empty = false;
  // An inverted or zero-area clip marks the scope empty and pushes nothing; a clip equal to the
  // list's current one is not pushed again.
  ClipScope(ImDrawList* l, const Rect& clip) : list(l) {
    if (!(clip.min.x < clip.max.x && clip.min.y < clip.max.y)) {
      empty = true;
      return;
    }
    const ImVec2 cmin = list->GetClipRectMin();
    const ImVec2 cmax = list->GetClipRectMax();
    if (cmin.x != clip.min.x || cmin.y != clip.min.y || cmax.x != clip.max.x ||
        cmax.y != clip.max.y) {
      list->PushClipRect(clip.min, clip.max, false);
      pushed = true;
    }
  }
  ~ClipScope() {
    if (pushed) list->PopClipRect();
  }
};

void Painter::rect_filled(const Rect& r, float rounding, Color fill) const {
  if (fill.is_transparent() || !clip_.intersects(r)) return;
  ClipScope s(list_, clip_);
  if (!s.empty) list_->AddRectFilled(r.min, r.max, fill.to_imgui(), rounding);
}

void Painter::rect_stroke(const Rect& r, float rounding, Stroke stroke) const {
  // The stroke reaches beyond r, so the test uses r grown by its width.
  if (!stroke.is_visible() || !clip_.intersects(r.expand(stroke.width))) return;
  ClipScope s(list_, clip_);
  if (!s.empty) list_->AddRect(r.min, r.max, stroke.color.to_imgui(), rounding, 0, stroke.width);
}

void Painter::rect(const Rect& r, float rounding, Color fill, Stroke stroke) const {
  rect_filled(r, rounding, fill);
  rect_stroke(r, rounding, stroke);
}

void Painter::line_segment(Vec2 a, Vec2 b, Stroke stroke) const {
  if (!stroke.is_visible()) return;
  ClipScope s(list_, clip_);
  if (!s.empty) list_->AddLine(a, b, stroke.color.to_imgui(), stroke.width);
}

void Painter::line(std::span<const Vec2> points, Stroke stroke) const {
  if (!stroke.is_visible() || points.size() < 2) return;
  std::vector<ImVec2> pts(points.begin(), points.end());
  ClipScope s(list_, clip_);
  if (!s.empty) {
    list_->AddPolyline(pts.data(), static_cast<int>(pts.size()), stroke.color.to_imgui(), 0,
                       stroke.width);
  }
}

void Painter::closed_line(std::span<const Vec2> points, Stroke stroke) const {
  if (!stroke.is_visible() || points.size() < 2) return;
  std::vector<ImVec2> pts(points.begin(), points.end());
  ClipScope s(list_, clip_);
  if (!s.empty) {
    list_->AddPolyline(pts.data(), static_cast<int>(pts.size()), stroke.color.to_imgui(),
                       ImDrawFlags_Closed, stroke.width);
  }
}

void Painter::convex_polygon(std::span<const Vec2> points, Color fill, Stroke stroke) const {
  if (points.size() < 3) return;
  std::vector<ImVec2> pts(points.begin(), points.end());
  ClipScope s(list_, clip_);
  if (s.empty) return;
  if (!fill.is_transparent()) {
    list_->AddConvexPolyFilled(pts.data(), static_cast<int>(pts.size()), fill.to_imgui());
  }
  if (stroke.is_visible()) {
    list_->AddPolyline(pts.data(), static_cast<int>(pts.size()), stroke.color.to_imgui(),
                       ImDrawFlags_Closed, stroke.width);
  }
}

void Painter::circle_filled(Vec2 center, float radius, Color fill) const {
  if (fill.is_transparent() || !(radius > 0.0f)) return;
  ClipScope s(list_, clip_);
  if (!s.empty) list_->AddCircleFilled(center, radius, fill.to_imgui());
}

void Painter::circle_stroke(Vec2 center, float radius, Stroke stroke) const {
  if (!stroke.is_visible() || !(radius > 0.0f)) return;
  ClipScope s(list_, clip_);
  if (!s.empty) list_->AddCircle(center, radius, stroke.color.to_imgui(), 0, stroke.width);
}

void Painter::triangle_filled(Vec2 a, Vec2 b, Vec2 c, Color fill) const {
  if (fill.is_transparent()) return;
  ClipScope s(list_, clip_);
  if (!s.empty) list_->AddTriangleFilled(a, b, c, fill.to_imgui());
}

void Painter::image(ImTextureID texture, const Rect& r, const Rect& uv, Color tint) const {
  if (texture == nullptr || tint.is_transparent() || !clip_.intersects(r)) return;
  ClipScope s(list_, clip_);
  if (!s.empty) list_->AddImage(texture, r.min, r.max, uv.min, uv.max, tint.to_imgui());
}

void Painter::image(const TextureHandle& texture, const Rect& r, const Rect& uv, Color tint) const {
  image(texture.id(), r, uv, tint);
}

void Painter::text(Vec2 pos, const LaidOutText& text, Color fallback,
                   const VertexColorFn& vertex_color) const {
  if (text.glyphs().empty() || !std::isfinite(pos.x) || !std::isfinite(pos.y)) return;
  // The 2 px margin covers the subpixel shift and rounding applied to glyph positions below.
  if (!clip_.intersects(text.ink().translate(pos).expand(2.0f))) return;
  const Color base = text.format().color.value_or(fallback);
  // With a vertex_color callback the colours come from it, so a transparent base still draws.
  if (base.is_transparent() && !vertex_color) return;
  ClipScope s(list_, clip_);
  if (s.empty) return;
  GlyphAtlas& atlas = ctx_->impl().atlas;
  std::uint16_t current_page = 0;
  const ImU32 base_col = base.to_imgui();
  for (const TextGlyph& g : text.glyphs()) {
    const TextFont& font = text.fonts()[g.font];
    if (!font.face || !(font.size > 0.0f)) continue;
    const float gx = pos.x + g.pos.x;
    const float gy = std::round(pos.y + g.pos.y);
    // Sizes up to 48 px get four horizontal subpixel positions and larger ones snap to whole
    // pixels; rows are always rounded. Example: gx 10.8 gives fx 10 and bin round(3.2) = 3; gx
    // 10.9 gives 3.6, which rounds to 4 and wraps to fx 11, bin 0.
    const int bins = font.size <= 48.0f ? 4 : 1;
    float fx = std::floor(gx);
    int bin = static_cast<int>(std::lround((gx - fx) * static_cast<float>(bins)));
    if (bin == bins) {
      fx += 1.0f;
      bin = 0;
    }
    // bin * (4 / bins) keeps atlas bins in quarter pixels: 0 to 3 with four bins, always 0 with
    // one.
    const AtlasGlyph* ag = atlas.glyph(*font.face, g.glyph_id, font.size, bin * (4 / bins));
    if (ag == nullptr) continue;
    const Vec2 a{fx + ag->offset.x, gy + ag->offset.y};
    const Vec2 c = a + ag->size;
    // Glyphs wholly outside the clip are skipped one by one.
    if (c.x < clip_.min.x || a.x > clip_.max.x || c.y < clip_.min.y || a.y > clip_.max.y) continue;
    // Page 0 is the list's base texture, shared with ImGui shapes, so only other pages are pushed,
    // and a pushed page is popped before switching again.
    if (ag->page != current_page) {
      if (current_page != 0) list_->PopTextureID();
      if (ag->page != 0) list_->PushTextureID(atlas.texture(ag->page));
      current_page = ag->page;
    }
    ImU32 cols[4] = {base_col, base_col, base_col, base_col};
    const Vec2 corners[4] = {a, {c.x, a.y}, c, {a.x, c.y}};
    if (vertex_color) {
      for (int k = 0; k < 4; ++k) cols[k] = vertex_color(corners[k], base).to_imgui();
    }
    const Vec2 uvs[4] = {ag->uv0, {ag->uv1.x, ag->uv0.y}, ag->uv1, {ag->uv0.x, ag->uv1.y}};
    // The quad is written straight into the list's buffers: corners top left, top right, bottom
    // right, bottom left, indexed as triangles 0 1 2 and 0 2 3.
    list_->PrimReserve(6, 4);
    const auto idx = static_cast<ImDrawIdx>(list_->_VtxCurrentIdx);
    list_->_IdxWritePtr[0] = idx;
    list_->_IdxWritePtr[1] = static_cast<ImDrawIdx>(idx + 1);
    list_->_IdxWritePtr[2] = static_cast<ImDrawIdx>(idx + 2);
    list_->_IdxWritePtr[3] = idx;
    list_->_IdxWritePtr[4] = static_cast<ImDrawIdx>(idx + 2);
    list_->_IdxWritePtr[5] = static_cast<ImDrawIdx>(idx + 3);
    for (int k = 0; k < 4; ++k) {
      list_->_VtxWritePtr[k].pos = corners[k];
      list_->_VtxWritePtr[k].uv = uvs[k];
      list_->_VtxWritePtr[k].col = cols[k];
    }
    list_->_VtxWritePtr += 4;
    list_->_VtxCurrentIdx += 4;
    list_->_IdxWritePtr += 6;
  }
  // Restores the base texture after glyphs on another page.
  if (current_page != 0) list_->PopTextureID();
}

}  // namespace tolvane::gui
