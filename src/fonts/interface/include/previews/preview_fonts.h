#pragma once

// Preview fonts in the interface: the interface thread's side of previews. It installs the
// interface fonts, starts the loader thread "ambrel-previews", asks it for the preview of every
// face that is drawn, takes its replies and installs each loaded face as a font family of its
// own named by `preview_family_name` (or, for a face that cannot set text, as a texture of that
// name). What is loaded stays within three budgets: 64 font entries with the five base fonts
// among them, 48 MiB of preview data, and among the previews not drawn, 4 entries and 4 MiB.
//
// One frame, in this order (the shell's per-frame update):
//   drain_preview_replies(fonts, ctx);       // early: may install, evict and mark failures
//   if (fonts.generation != seen) {...}      // rebuild the library rows
//   fonts.requested.clear();
//   ... cards and the preview panel: request_preview(fonts, face) for each face drawn, then
//       preview_family / preview_raster / preview_error_code to draw it ...
//   sync_preview_fonts(fonts, ctx);          // after every panel and window
// A font that arrives in a frame is drawable (preview_family gives it) from the next frame on.
//
// Everything here runs on the interface thread.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <set>
#include <vector>

#include "fontindex/face_record.h"
#include "glyphs/glyph_pages.h"
#include "gui/context.h"
#include "gui/fonts.h"
#include "gui/painter.h"
#include "previews/preview_loader.h"
#include "ui_text/text_key.h"

namespace tolvane {

// The five base fonts count among the entries; the fallbacks behind them for the scripts of
// the program's own texts do not, so they take no place from the previews.
inline constexpr std::size_t kPreviewFontEntryLimit = 64;
inline constexpr std::uint64_t kPreviewByteBudget = 50'331'648;     // 48 MiB
inline constexpr std::size_t kOffscreenPreviewLimit = 4;            // previews not drawn
inline constexpr std::uint64_t kOffscreenPreviewBytes = 4'194'304;  // 4 MiB
inline constexpr std::size_t kPendingPreviewLimit = 64;

// The interface text of each loader code: the loader names its failures, the interface says them.
static_assert(kPreviewErrorTextKeys.size() == kPreviewErrorCount);
inline TextKey preview_error_text_key(PreviewError error) {
  return kPreviewErrorTextKeys[static_cast<std::size_t>(error)];
}

// The key of the last interface fallback: the Chinese, Japanese and Korean characters of the
// program's own texts (a subset of Noto Sans CJK made by the build).
inline constexpr std::string_view kCjkUiFontKey = "NotoSansCJKsc-Regular-own-texts";

// A face drawn as a raster of its first drawable glyphs: the family card paints the texture
// over its whole rectangle.
struct RasterPreview {
  gui::TextureHandle texture;  // named by preview_family_name; linear filtering, clamped edges
  std::uint64_t width = 0;     // pixels
  std::uint64_t height = 0;
  std::vector<DrawableGlyph> glyphs;  // in cell order
};

struct PreviewFonts {
  // The channels to and from "ambrel-previews" (requests: 64 places, replies: one).
  std::optional<PreviewLoader> loader;
  std::deque<FaceId> lru;               // every loaded preview once, least recently used first
  gui::FontDefinitions base_fonts;      // the interface fonts every rebuild starts from
  std::size_t interface_fallbacks = 0;  // of those, the script fallbacks behind the base fonts
  std::map<FaceId, gui::FontDataRef> fonts;
  std::map<FaceId, RasterPreview> rasters;
  std::set<FaceId> pending;               // requests sent and not answered yet
  std::map<FaceId, PreviewError> failed;  // kept for the life of the program
  std::set<FaceId> installed;             // keys of `fonts` when definitions were last applied
  std::set<FaceId> visible;               // faces requested in the last completed frame
  std::set<FaceId> requested;             // faces requested so far in this frame
  std::set<FaceId> over_budget;           // drawn faces that did not fit the budgets
  // Increased when a failure is recorded, when a face is newly marked over budget and when new
  // font definitions are applied: the per-frame update rebuilds the rows when it changes.
  std::uint64_t generation = 0;
  // Failed loads: failure replies, fonts refused for size, and once the loader itself when it
  // could not start (then 1 from the start) or went away.
  std::uint64_t failures = 0;
  bool fonts_dirty = false;  // `fonts` changed since the definitions were last applied
  bool loader_lost = false;  // the loader is not running (counted once in `failures`)
};

// Installs the interface fonts (the toolkit's defaults with the built-in Arabic font last in the
// proportional family, and that font as the lowest-priority fallback) and starts the loader
// thread, through `spawn` when given (tests). Called once, while the application state is built.
PreviewFonts init_preview_fonts(gui::Context& ctx, const PreviewLoader::Spawn& spawn = {});

// Asks for the preview of a face that is drawn in this frame; call it every frame for every
// face drawn. A face already loaded only counts as used. When the loader is not running the
// face is marked failed (WorkerUnavailable) at once.
void request_preview(PreviewFonts& fonts, const FaceRecord& face);

// Takes every waiting reply (before the panels are drawn). Faces still pending when the loader
// has gone away are marked failed (WorkerUnavailable).
void drain_preview_replies(PreviewFonts& fonts, gui::Context& ctx);

// One reply as drain_preview_replies handles it: records a failure, or stores a font or a
// raster texture, then evicts what no longer fits and trims the previews not drawn.
void receive_preview_reply(PreviewFonts& fonts, gui::Context& ctx, PreviewReply reply);

// After every panel and window: takes this frame's requests as the drawn set (clearing
// over-budget marks when a loaded face left it), trims the previews not drawn, and applies new
// font definitions when the loaded fonts changed.
void sync_preview_fonts(PreviewFonts& fonts, gui::Context& ctx);

// Drops previews not drawn, least recently used first, until at most 4 of them remain and the
// bytes they alone hold come to at most 4 MiB: a file's bytes count once however many of its
// faces are loaded, and not at all when a drawn face holds the same file (they stay either way).
void trim_offscreen_previews(PreviewFonts& fonts);

// The face's font family once its font is installed (from the frame after it was applied).
std::optional<gui::FontFamily> preview_family(const PreviewFonts& fonts, const FaceId& id);
// Whether preview_family gives a font for the face, without naming it.
bool preview_installed(const PreviewFonts& fonts, const FaceId& id);

// The face's raster preview, when it has one.
const RasterPreview* preview_raster(const PreviewFonts& fonts, const FaceId& id);

// The stored failure code, else RendererBudget for a face over budget, else nothing.
std::optional<PreviewError> preview_error_code(const PreviewFonts& fonts, const FaceId& id);

// True when the face failed or is over budget.
bool preview_failed(const PreviewFonts& fonts, const FaceId& id);

// The bytes a face's loaded preview holds: the length of its file's bytes when its font is loaded,
// plus width x height x 4 of its raster; 0 when nothing is loaded. The faces of one file share one
// copy of those bytes: each of them gives its whole length here, and the budgets count it once.
std::uint64_t preview_bytes(const PreviewFonts& fonts, const FaceId& id);

// A glyph page as a texture image (the page's premultiplied white ink, byte for byte).
gui::ColorImage glyph_page_image(const GlyphPage& page);

}  // namespace tolvane
