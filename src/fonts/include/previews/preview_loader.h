#pragma once

// The preview loader: the thread "ambrel-previews" that the interface asks for the preview of
// each face it draws. For every request it reads the face's file (at most 32 MiB), proves with
// the SHA-256 digest that it is still the file the library indexed, parses it with the font
// reader and answers with the font bytes to install, a raster of the face's first 16 drawable
// glyphs (for faces that cannot set text), or a one-byte failure code.

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "base/channel.h"
#include "base/enum_names.h"
#include "base/io_error.h"
#include "base/repaint.h"
#include "base/result.h"
#include "base/worker_thread.h"
#include "fontindex/face_record.h"
#include "fontindex/font_file.h"
#include "glyphs/glyph_pages.h"

namespace tolvane {

// Why a preview is not shown. One byte; the interface turns it into a text by its number.
enum class PreviewError : std::uint8_t {
  ByteBudget = 0,         // the interface: a font over 48 MiB
  RendererBudget = 1,     // the interface: a drawn face over the budgets (never stored)
  Open = 2,               // the file could not be opened, or is not a regular file
  Metadata = 3,           // its metadata could not be read
  Read = 4,               // its bytes could not be read
  TooLarge = 5,           // more than 32 MiB, before or during the read
  Changed = 6,            // the digest differs from the indexed one
  Invalid = 7,            // the font reader refused the file
  RendererTables = 8,     // the face's tables cannot be opened for drawing
  WorkerUnavailable = 9,  // the loader thread is not running
  FaceAbsent = 10,        // no face of the file has the requested identity
  NoCharacterMap = 11,
  NoDrawableGlyphs = 12,  // the raster path found nothing to draw
};
TOLVANE_ENUM_NAMES(PreviewError, "ByteBudget", "RendererBudget", "Open", "Metadata", "Read",
                   "TooLarge", "Changed", "Invalid", "RendererTables", "WorkerUnavailable",
                   "FaceAbsent", "NoCharacterMap", "NoDrawableGlyphs");

inline constexpr std::size_t kPreviewErrorCount = 13;

// The code of a byte, or nothing for a byte above 12.
std::optional<PreviewError> preview_error_from_code(std::uint8_t code);

// True when the face's previews set text samples in a catalogue language: it has a Unicode
// character map and covers a language (preview_language_for_scripts). Every other face is
// shown as a raster of its first drawable glyphs.
bool shows_text_samples(const FaceRecord& face);

inline constexpr std::uint64_t kPreviewFileLimit = 33'554'432;  // 32 MiB

struct PreviewRequest {
  std::filesystem::path path;  // as recorded in the face record
  FaceId face_id;
  bool raster = false;  // the interface wants a raster even if the face could set text
};

// A face ready to install: the whole file's bytes, shared read-only from here on, and the face
// index. The toolkit's per-font tweak is the interface's to add.
struct PreviewFont {
  std::shared_ptr<const FontBytes> bytes;
  std::uint32_t face_index = 0;
};

// Font, Raster (the page holds its glyphs in cell order) or Failed.
using PreviewLoad = std::variant<PreviewFont, GlyphPage, PreviewError>;

struct PreviewReply {
  FaceId face_id;
  PreviewLoad load;
};

// "preview-{64 lower-case hex digits of the digest}-{face index}": the font key, font family and
// texture name of a face's preview.
std::string preview_family_name(const FaceId& id);

// Loads one face. Never fails otherwise than with a code: an exception or allocation failure
// inside a step becomes that step's code.
PreviewLoad load_preview_face(const std::filesystem::path& path, const FaceId& face_id,
                              bool raster);

// As above, asking `keep_going` before every step; nothing once it says no.
std::optional<PreviewLoad> load_preview_face_while(const std::filesystem::path& path,
                                                   const FaceId& face_id, bool raster,
                                                   const std::function<bool()>& keep_going);

// The body of "ambrel-previews": answers requests in order until the request channel closes or
// nobody receives the replies. A reply waits in the one-slot reply channel until the interface
// takes it; after each reply the interface is asked to repaint.
void preview_loader_loop(Receiver<PreviewRequest> requests, Sender<PreviewReply> replies,
                         RepaintHandle repaint);

inline constexpr std::size_t kPreviewRequestCapacity = 64;
inline constexpr const char* kPreviewThreadName = "ambrel-previews";

// The interface's end of the loader. Dropping it closes both channels: the thread ends after
// the request in hand (stopping at its next step), without touching the interface.
class PreviewLoader {
 public:
  using Spawn = SpawnThread;

  // Starts the thread (through `spawn`, spawn_detached by default). When it cannot start,
  // started() is false and every request is answered at once with WorkerUnavailable.
  static PreviewLoader start(RepaintHandle repaint, const Spawn& spawn = {});

  PreviewLoader(PreviewLoader&&) noexcept = default;
  PreviewLoader& operator=(PreviewLoader&&) noexcept = default;

  bool started() const { return started_; }

  enum class Sent : std::uint8_t {
    Yes,          // the request is pending
    Busy,         // the queue is full: ask again in a later frame
    Unavailable,  // the thread is not running: mark the face failed with WorkerUnavailable
  };
  // Never blocks.
  Sent request(PreviewRequest request);

  // The next waiting reply, or nothing. `gone` (when given) is set once the thread has ended or
  // never started: faces still pending will not be answered and should be marked failed with
  // WorkerUnavailable.
  std::optional<PreviewReply> take_reply(bool* gone = nullptr);

 private:
  PreviewLoader() = default;

  Sender<PreviewRequest> requests_;
  Receiver<PreviewReply> replies_;
  bool started_ = false;
};

}  // namespace tolvane
