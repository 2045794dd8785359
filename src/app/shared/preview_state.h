#pragma once

// The open preview: which family and face it shows, at what size, on which tab, with its
// custom text and the character map of its Glyphs tab.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>

namespace tolvane {

// The character map of one opened preview (its worker, glyph list and page textures).
struct GlyphMapState;

// Owns a GlyphMapState. The deleter is chosen where the state is made (make_glyph_map), so
// holders of a preview need no definition of the state; dropping it ends the map's worker.
struct GlyphMapDeleter {
  void (*destroy)(GlyphMapState*) noexcept = nullptr;
  void operator()(GlyphMapState* map) const noexcept {
    if (destroy != nullptr) destroy(map);
  }
};
using GlyphMapPtr = std::unique_ptr<GlyphMapState, GlyphMapDeleter>;

// Makes a character map; call it where GlyphMapState is a complete type. The delete names the
// template parameter so that it is compiled there, with the destructor, by every compiler.
template <class Map = GlyphMapState, class... Args>
GlyphMapPtr make_glyph_map(Args&&... args) {
  return GlyphMapPtr(
      new Map(std::forward<Args>(args)...),
      GlyphMapDeleter{[](GlyphMapState* map) noexcept { delete static_cast<Map*>(map); }});
}

enum class PreviewTab : std::uint8_t { Languages = 0, Waterfall = 1, Glyphs = 2, Details = 3 };

inline constexpr float kPreviewOpeningSize = 32.0f;

struct PreviewState {
  GlyphMapPtr glyph_map;    // made the first time the Glyphs tab shows; absent before
  std::string custom_text;  // empty: the catalogue samples
  std::size_t family = 0;   // index into AppState::families
  std::size_t face = 0;     // index into AppState::faces, one of the family's faces
  float preview_size = kPreviewOpeningSize;
  bool loading = false;  // this frame showed "Loading preview…"
  PreviewTab tab = PreviewTab::Languages;
  // The tabs whose scroll area has shown in this preview, a bit per tab and interface language:
  // shown the first time, an area starts at the top, not where it stood for another family.
  std::uint8_t areas_shown = 0;
};

}  // namespace tolvane
