#pragma once

// The character map of the preview's Glyphs tab: every character of a face whose character map
// leads to a drawable glyph, in cells grouped under Unicode block headings, with its code point,
// glyph number and name on hover and a click that copies it.
//
// The glyphs are drawn by a thread of the preview's own, "ambrel-character-map", in pages of
// 8 x 8 cells of 64 x 64 pixels; the interface asks only for the pages of the cells in view and
// keeps a small cache of page textures. Dropping the GlyphMapState closes both channels, and the
// thread stops at its next step.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/channel.h"
#include "base/io_error.h"
#include "base/repaint.h"
#include "base/result.h"
#include "base/worker_thread.h"
#include "fontindex/face_record.h"
#include "fontindex/font_file.h"
#include "glyphs/glyph_pages.h"
#include "gui/context.h"
#include "gui/painter.h"
#include "gui/ui.h"
#include "ui_text/bidi_widgets.h"
#include "ui_text/text_table.h"

namespace tolvane {

// Why the character map cannot be shown. One byte; the interface shows its text.
enum class GlyphMapError : std::uint8_t {
  WorkerUnavailable = 0,  // the thread could not be started or is gone
  Read = 1,               // open, metadata or read error
  TooLarge = 2,           // more than 32 MiB
  Changed = 3,            // the digest differs from the face's identity
  Invalid = 4,            // the font reader refused the file
  FaceAbsent = 5,         // no face of the file has the identity
  NoCharacterMap = 6,     // the glyph walk found no readable character map
  NoDrawableGlyphs = 7,   // nothing mapped can be drawn
};

TextKey glyph_map_error_text_key(GlyphMapError error);
std::string_view glyph_map_error_text(GlyphMapError error, bool english);

using GlyphList = std::shared_ptr<const std::vector<DrawableGlyph>>;

struct GlyphMapRequest {
  struct LoadFace {
    std::filesystem::path path;
    FaceId face_id;
    std::uint32_t glyph_limit = 0;  // the face record's glyph count
  };
  struct RenderPage {
    FaceId face_id;
    std::uint64_t page = 0;
  };
  std::variant<LoadFace, RenderPage> value;
};

struct GlyphMapReply {
  struct Loaded {
    FaceId face_id;
    Result<GlyphList, GlyphMapError> glyphs;
  };
  struct Page {
    FaceId face_id;
    std::uint64_t page = 0;
    std::optional<GlyphPage> image;  // none when the page could not be drawn
  };
  std::variant<Loaded, Page> value;
};

// One row of the list: a block heading, or a run of cells (glyph-list indices [start, end)).
inline constexpr std::string_view kNoBlock = "No_Block";
struct GlyphMapHeading {
  std::string_view block;  // a block name of the Unicode table, or kNoBlock
  std::uint64_t count = 0;
  bool operator==(const GlyphMapHeading&) const = default;
};
struct GlyphMapCells {
  std::uint64_t start = 0;
  std::uint64_t end = 0;
  bool operator==(const GlyphMapCells&) const = default;
};
using GlyphMapRow = std::variant<GlyphMapHeading, GlyphMapCells>;

inline constexpr std::size_t kGlyphMapRequestCapacity = 8;
inline constexpr std::size_t kGlyphMapPageTextures = 8;
inline constexpr std::size_t kGlyphMapPendingPages = 8;
inline constexpr std::uint64_t kGlyphsPerPage = 64;
inline constexpr std::uint64_t kGlyphMapPageLimit = std::uint64_t{1} << 58;
inline constexpr const char* kGlyphMapThreadName = "ambrel-character-map";

struct GlyphMapState {
  Sender<GlyphMapRequest> requests;  // to the thread, 8 places
  Receiver<GlyphMapReply> replies;   // from the thread, one place
  std::vector<GlyphMapRow> rows;     // built for `row_columns`
  std::deque<std::uint64_t> lru;     // pages with a texture, least recently used first
  std::optional<FaceId> loaded_face;
  GlyphList glyphs = std::make_shared<const std::vector<DrawableGlyph>>();
  std::uint64_t row_columns = 0;  // 0 forces a rebuild
  std::set<std::uint64_t> pending;
  std::set<std::uint64_t> failed;
  std::map<std::uint64_t, gui::TextureHandle> textures;
  bool loading = false;
  bool first_scroll = true;
  std::optional<GlyphMapError> error;
  // Pages whose cells were drawn in this frame and in the frame before: the cache never gives
  // them up, or a list taller than the cache would evict what it draws and ask for it again
  // without end.
  std::set<std::uint64_t> drawn_now;
  std::set<std::uint64_t> drawn_before;
  // Where the list stood and in which interface language: the panel of the other language is
  // another panel, whose list would start again at the top.
  std::optional<bool> list_english;
  float list_offset = 0.0f;
};

// Starts the thread through `spawn` (spawn_detached by default); when it cannot start, the
// state carries WorkerUnavailable.
using GlyphMapSpawn = SpawnThread;
GlyphMapState start_glyph_map_worker(gui::Context& ctx, const GlyphMapSpawn& spawn = {});

// The Glyphs tab of one face, each frame.
void glyph_map_view(GlyphMapState& map, gui::Ui& ui, const FaceRecord& face, bool english,
                    float preview_size, std::optional<std::string_view> script);

// Asks for one page (or marks a page that has its texture as just used).
void request_glyph_page(GlyphMapState& map, std::uint64_t page);

// The cell metrics of a frame: cell size L, row height h, columns c and column width w.
struct GlyphMapSizes {
  float cell = 0.0f;
  float row_height = 0.0f;
  std::uint64_t columns = 1;
  float cell_width = 0.0f;
};
GlyphMapSizes glyph_map_sizes(float preview_size, float available_width);

// The rows of a glyph list at `columns` per row: consecutive glyphs of one block form a group
// with a heading and its cell rows.
std::vector<GlyphMapRow> build_glyph_map_rows(const std::vector<DrawableGlyph>& glyphs,
                                              std::uint64_t columns);

// The block a script's map opens at (four-letter tags of the table only).
std::optional<std::string_view> script_opening_block(std::string_view script);

// The visible rows [first, end) of the list, drawn into the scroll area's content region.
void glyph_map_row_ui(GlyphMapState& map, gui::Ui& ui, std::size_t first, std::size_t end,
                      const GlyphMapSizes& sizes, bool english);

// One reply as the view takes it (the page cache keeps at most 8 textures, except pages drawn
// in this frame or the one before).
void receive_glyph_map_reply(GlyphMapState& map, gui::Context& ctx, GlyphMapReply reply);

// After the rows are drawn: gives up least recently used textures not drawn in this frame or
// the one before until at most 8 remain, and starts the next frame's account of drawn pages.
void trim_glyph_map_pages(GlyphMapState& map);

// The thread's side.
struct LoadedGlyphFace {
  FontBytes bytes;
  GlyphList glyphs;
};

// Reads, proves and parses the face's file and lists its drawable glyphs. `keep_going` (when
// given) is asked before every step; an empty result means it said no. An exception inside a
// step is reported as that step's code.
std::optional<Result<LoadedGlyphFace, GlyphMapError>> load_glyph_map_face_while(
    const FaceId& face_id, const std::filesystem::path& path, std::uint32_t glyph_limit,
    const std::function<bool()>& keep_going);
Result<LoadedGlyphFace, GlyphMapError> load_glyph_map_face(const FaceId& face_id,
                                                           const std::filesystem::path& path,
                                                           std::uint32_t glyph_limit);

// The body of "ambrel-character-map": answers requests in order until either channel closes;
// nothing it meets escapes it.
void glyph_map_worker_loop(Receiver<GlyphMapRequest> requests, Sender<GlyphMapReply> replies,
                           RepaintHandle repaint);

// A status text with the default formatting.
RichText plain_text_job(std::string_view text);

}  // namespace tolvane
