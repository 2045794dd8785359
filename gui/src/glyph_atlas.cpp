/*
 * Rasterises glyph outlines with FreeType into coverage pages and keeps those pages in step with
 * textures made by a TextureBackend. glyph() caches each result under face serial, glyph id, size
 * in 1/64 px and subpixel bin, and places new bitmaps through place(), which packs shelves and
 * adds pages. Every write widens the page's dirty rectangle, which upload() sends and then clears.
 * reset() keeps only page 0 with its white block, and begin_frame() calls it once pages or cache
 * outgrow their limits, so glyphs handed out during a frame stay valid until the next frame
 * starts.
 */
#include "glyph_atlas.h"

#include <ft2build.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

namespace tolvane::gui {

namespace {
constexpr int kWhite = 4;    // the white block in page 0's corner
constexpr int kPadding = 1;  // empty texels around each glyph against filtering bleed
constexpr std::size_t kMaxGlyphs = 60000;
}  // namespace

// Grows the dirty rectangle to its union with the given one; the empty state (x0, y0 = side, x1,
// y1 = 0) lets the first mark set it exactly.
void GlyphAtlas::Page::mark(int x, int y, int w, int h) {
  dirty_x0 = std::min(dirty_x0, x);
  dirty_y0 = std::min(dirty_y0, y);
  dirty_x1 = std::max(dirty_x1, x + w);
  dirty_y1 = std::max(dirty_y1, y + h);
}

GlyphAtlas::GlyphAtlas(int side) : side_(std::clamp(side, 64, 2048)) {
  reset();
}

void GlyphAtlas::set_backend(TextureBackend* backend) {
  // Old textures are destroyed through the old backend, and every page is marked wholly dirty so
  // the next upload() fills the new textures from the kept pixels.
  for (Page& p : pages_) {
    if (backend_ != nullptr && p.texture != nullptr) backend_->destroy(p.texture);
    p.texture = backend != nullptr
                    ? backend->create(side_, side_, TextureBackend::Format::Coverage8, true)
                    : nullptr;
    p.mark(0, 0, side_, side_);
  }
  backend_ = backend;
}

void GlyphAtlas::add_page() {
  Page p;
  p.pixels.assign(static_cast<std::size_t>(side_) * side_, 0);
  p.dirty_x0 = p.dirty_y0 = side_;
  p.dirty_x1 = p.dirty_y1 = 0;
  if (backend_ != nullptr) {
    p.texture = backend_->create(side_, side_, TextureBackend::Format::Coverage8, true);
  }
  pages_.push_back(std::move(p));
}

void GlyphAtlas::reset() {
  if (pages_.empty()) add_page();
  // Keep page 0 (ImGui's shapes point at its texture); free the others.
  for (std::size_t i = 1; i < pages_.size(); ++i) {
    if (backend_ != nullptr && pages_[i].texture != nullptr) backend_->destroy(pages_[i].texture);
  }
  pages_.resize(1);
  Page& p = pages_[0];
  std::fill(p.pixels.begin(), p.pixels.end(), 0);
  p.shelves.clear();
  for (int y = 0; y < kWhite; ++y) {
    std::memset(&p.pixels[static_cast<std::size_t>(y) * side_], 255, kWhite);
  }
  p.next_y = 0;
  // Shelf{y 0, height 5, x 5} sits right of the white block and takes glyphs 2 to 4 px tall; the
  // next shelf opens at y 5.
  p.shelves.push_back(Shelf{0, kWhite + kPadding, kWhite + kPadding});
  p.next_y = kWhite + kPadding;
  p.mark(0, 0, side_, side_);
  glyphs_.clear();
  overflowed_ = false;
}

void GlyphAtlas::begin_frame() {
  // The reset waits for a frame boundary so quads already emitted this frame keep valid texture
  // coordinates.
  if (overflowed_ || pages_.size() > static_cast<std::size_t>(kMaxPages) ||
      glyphs_.size() > kMaxGlyphs) {
    reset();
  }
}

Vec2 GlyphAtlas::white_uv() const {
  // Centre of the white block: with side 2048, c = 2 / 2048, two texels in from each edge.
  const float c = (kWhite / 2.0f) / static_cast<float>(side_);
  return {c, c};
}

ImTextureID GlyphAtlas::texture(std::uint16_t page) const {
  return page < pages_.size() ? pages_[page].texture : nullptr;
}

bool GlyphAtlas::place(int w, int h, std::uint16_t& page, int& x, int& y) {
  const int pw = w + kPadding;
  const int ph = h + kPadding;
  if (pw > side_ || ph > side_) return false;
  for (std::size_t pi = 0; pi < pages_.size(); ++pi) {
    Page& p = pages_[pi];
    Shelf* best = nullptr;
    for (Shelf& s : p.shelves) {
      // A shelf qualifies when tall enough but at most a third plus 2 px taller than the padded
      // height, with room left; for ph 12, heights 12 to 18 qualify and the lowest wins.
      if (s.height >= ph && s.height <= ph + ph / 3 + 2 && s.x + pw <= side_ &&
          (best == nullptr || s.height < best->height)) {
        best = &s;
      }
    }
    if (best == nullptr && p.next_y + ph <= side_) {
      p.shelves.push_back(Shelf{p.next_y, ph, 0});
      p.next_y += ph;
      best = &p.shelves.back();
    }
    if (best != nullptr) {
      page = static_cast<std::uint16_t>(pi);
      x = best->x;
      y = best->y;
      best->x += pw;
      return true;
    }
  }
  if (pages_.size() >= static_cast<std::size_t>(kMaxPages) * 2) {
    overflowed_ = true;  // this frame goes without the glyph; the next starts afresh
    return false;
  }
  // Past kMaxPages the page is still added so this frame's text draws, but a reset is flagged; the
  // retry fits since the size check passed.
  add_page();
  if (pages_.size() > static_cast<std::size_t>(kMaxPages)) overflowed_ = true;
  return place(w, h, page, x, y);
}

const AtlasGlyph* GlyphAtlas::glyph(const FontFace& face, std::uint32_t glyph_id, float pixel_size,
                                    int bin) {
  if (!(pixel_size > 0.0f) || pixel_size > 1000.0f) return nullptr;
  // Sizes are keyed in 26.6 units: 12.5 px becomes 800.
  const Key key{face.serial(), glyph_id,
                static_cast<std::uint32_t>(std::lround(pixel_size * 64.0f)),
                static_cast<std::uint32_t>(bin)};
  auto it = glyphs_.find(key);
  // Failures are cached as empty entries, so they are not loaded again.
  if (it != glyphs_.end()) return it->second.empty ? nullptr : &it->second;

  AtlasGlyph out;
  FT_Face ft = face.ft_face();
  if (ft != nullptr &&
      FT_Set_Char_Size(ft, 0, static_cast<FT_F26Dot6>(std::lround(pixel_size * 64.0f)), 72, 72) ==
          0 &&
      FT_Load_Glyph(ft, glyph_id, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) == 0 &&
      ft->glyph->format == FT_GLYPH_FORMAT_OUTLINE) {
    // One pixel is 64 units, so bin * 16 shifts by bin/4 px.
    FT_Outline_Translate(&ft->glyph->outline, bin * 16, 0);
    if (FT_Render_Glyph(ft->glyph, FT_RENDER_MODE_NORMAL) == 0) {
      const FT_Bitmap& bm = ft->glyph->bitmap;
      const int w = static_cast<int>(bm.width);
      const int h = static_cast<int>(bm.rows);
      std::uint16_t page = 0;
      int x = 0;
      int y = 0;
      if (w > 0 && h > 0 && bm.pixel_mode == FT_PIXEL_MODE_GRAY && place(w, h, page, x, y)) {
        Page& p = pages_[page];
        for (int row = 0; row < h; ++row) {
          const std::uint8_t* src = bm.buffer + static_cast<std::ptrdiff_t>(row) * bm.pitch;
          std::memcpy(&p.pixels[static_cast<std::size_t>(y + row) * side_ + x], src,
                      static_cast<std::size_t>(w));
        }
        p.mark(x, y, w, h);
        const float inv = 1.0f / static_cast<float>(side_);
        out.page = page;
        out.uv0 = {x * inv, y * inv};
        out.uv1 = {(x + w) * inv, (y + h) * inv};
        // bitmap_top counts upward from the baseline while atlas y grows downward.
        out.offset = {static_cast<float>(ft->glyph->bitmap_left),
                      -static_cast<float>(ft->glyph->bitmap_top)};
        out.size = {static_cast<float>(w), static_cast<float>(h)};
        out.empty = false;
      }
    }
  }
  auto [slot, inserted] = glyphs_.emplace(key, out);
  return slot->second.empty ? nullptr : &slot->second;
}

void GlyphAtlas::upload() {
  if (backend_ == nullptr) return;
  for (Page& p : pages_) {
    if (p.dirty_x1 <= p.dirty_x0 || p.dirty_y1 <= p.dirty_y0) continue;
    // The source starts at the rectangle's top left with a stride of side_, so only changed
    // columns are read.
    backend_->update(p.texture, p.dirty_x0, p.dirty_y0, p.dirty_x1 - p.dirty_x0,
                     p.dirty_y1 - p.dirty_y0,
                     &p.pixels[static_cast<std::size_t>(p.dirty_y0) * side_ + p.dirty_x0], side_);
    p.dirty_x0 = p.dirty_y0 = side_;
    p.dirty_x1 = p.dirty_y1 = 0;
  }
}

}  // namespace tolvane::gui
