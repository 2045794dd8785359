#pragma once

// The preview-font state of the window as the shell uses it. A stand-in until the preview
// fonts land: it installs nothing, loads nothing and keeps its sets empty. This is the one
// header the shell includes for them; it will include the real one instead.

#include <cstdint>
#include <map>
#include <memory>
#include <set>

#include "fontindex/face_record.h"
#include "gui/context.h"
#include "gui/fonts.h"

namespace tolvane {

struct PreviewFonts {
  gui::FontDefinitions base_fonts;                      // the five interface fonts
  std::map<FaceId, std::shared_ptr<const void>> fonts;  // loaded preview fonts
  std::set<FaceId> pending;
  std::set<FaceId> requested;
  std::uint64_t generation = 0;
  std::uint64_t failures = 0;
  bool fonts_dirty = false;
};

inline PreviewFonts init_preview_fonts(gui::Context& ctx) {
  PreviewFonts fonts;
  fonts.base_fonts = ctx.next_font_definitions();
  return fonts;
}
inline void drain_preview_replies(PreviewFonts&) {}
inline void sync_preview_fonts(PreviewFonts&, gui::Context&) {}

}  // namespace tolvane
