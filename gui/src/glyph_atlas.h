#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "font_registry.h"
#include "gui/geometry.h"
#include "textures.h"

namespace tolvane::gui {

struct AtlasGlyph {
  std::uint16_t page = 0;
  Vec2 uv0;
  Vec2 uv1;
  Vec2 offset;  // bitmap top left relative to the pen position on the baseline
  Vec2 size;
  bool empty = true;
};

// FreeType coverage bitmaps of glyph outlines (never colour or embedded bitmaps) packed on
// shelves into square R8 pages. Page 0 holds a white block that ImGui's own shapes use, so text
// and shapes share one texture and one draw call. Pages are allocated at full size, so a page
// never grows under quads already emitted; when more than kMaxPages fill up, everything is
// dropped at the start of the next frame and drawn again.
class GlyphAtlas {
 public:
  static constexpr int kMaxPages = 4;

  explicit GlyphAtlas(int side = 2048);
  void set_backend(TextureBackend* backend);
  void begin_frame();
  // The glyph at `pixel_size` with its origin moved right by bin/4 px; null when unusable.
  const AtlasGlyph* glyph(const FontFace& face, std::uint32_t glyph_id, float pixel_size, int bin);
  // Sends changed rectangles to the backend.
  void upload();
  ImTextureID texture(std::uint16_t page) const;
  ImTextureID white_texture() const { return texture(0); }
  Vec2 white_uv() const;
  int side() const { return side_; }
  std::size_t page_count() const { return pages_.size(); }
  std::size_t glyph_count() const { return glyphs_.size(); }

 private:
  struct Shelf {
    int y;
    int height;
    int x;
  };
  struct Page {
    ImTextureID texture = nullptr;
    std::vector<std::uint8_t> pixels;
    std::vector<Shelf> shelves;
    int next_y = 0;
    int dirty_x0, dirty_y0, dirty_x1, dirty_y1;
    void mark(int x, int y, int w, int h);
  };
  struct Key {
    std::uint64_t face;
    std::uint32_t glyph;
    std::uint32_t size64;
    std::uint32_t bin;
    bool operator==(const Key&) const = default;
  };
  struct KeyHash {
    std::size_t operator()(const Key& k) const {
      return std::hash<std::uint64_t>{}(k.face * 0x9e3779b97f4a7c15ULL ^
                                        (std::uint64_t{k.glyph} << 32) ^
                                        (std::uint64_t{k.size64} << 4) ^ k.bin);
    }
  };

  bool place(int w, int h, std::uint16_t& page, int& x, int& y);
  void add_page();
  void reset();

  int side_;
  TextureBackend* backend_ = nullptr;
  std::vector<Page> pages_;
  std::unordered_map<Key, AtlasGlyph, KeyHash> glyphs_;
  bool overflowed_ = false;
};

}  // namespace tolvane::gui
