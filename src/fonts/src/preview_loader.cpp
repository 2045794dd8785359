/*
 * Loads preview data on a worker thread. Each request reloads the face from disk, tagging each
 * step with its error code, then yields either a raster glyph page or shared font bytes that the
 * interface installs as a family. The loop receives a request, loads it while the interface's
 * reply receiver still exists, sends the reply and asks for a repaint. It ends when the request
 * channel closes, the interface goes away mid-load, or a send fails. On the interface side,
 * PreviewLoader sends without blocking and polls replies.
 */
#include "previews/preview_loader.h"

#include <fmt/format.h>

#include <exception>

#include "base/worker_thread.h"
#include "fontindex/face_builder.h"
#include "fontindex/face_reload.h"
#include "glyphs/glyph_drawing.h"
#include "model/languages.h"

namespace tolvane {
namespace {

// Maps each reload failure onto the preview code the face will show.
constexpr FaceReloadCodes<PreviewError> kReloadCodes{
    .open = PreviewError::Open,
    .metadata = PreviewError::Metadata,
    .read = PreviewError::Read,
    .too_large = PreviewError::TooLarge,
    .changed = PreviewError::Changed,
    .invalid = PreviewError::Invalid,
    .face_absent = PreviewError::FaceAbsent,
};

// The steps in order; an exception inside one is reported as that step's code.
std::optional<PreviewLoad> load_steps(const std::filesystem::path& path, const FaceId& face_id,
                                      bool raster, const std::function<bool()>& keep_going,
                                      PreviewError& step) {
  // An empty keep_going never stops the load.
  const auto stopped = [&] { return keep_going && !keep_going(); };

  // The reload updates `step` as it goes, so an exception inside it is reported as the step then
  // running. An empty result means the load was stopped, and an inner error is passed on as the
  // reply's code.
  auto reloaded = reload_face_with_codes(path, face_id, kReloadCodes, keep_going, step);
  if (!reloaded) return std::nullopt;
  if (!*reloaded) return reloaded->error();
  FontBytes bytes = std::move((*reloaded)->bytes);
  const FaceRecord* record = &(*reloaded)->record;

  // The loader decides from the parsed record: a request can add the raster path, never remove it.
  if (raster || !shows_text_samples(*record)) {
    step = PreviewError::NoDrawableGlyphs;
    if (stopped()) return std::nullopt;
    auto page = raster_preview_page(bytes.view(), face_id.index, record->glyph_count);
    if (!page) return PreviewError::NoDrawableGlyphs;
    return PreviewLoad(std::in_place_type<GlyphPage>, std::move(*page));
  }

  // Set before the checks so a throw while opening the tables reports RendererTables.
  step = PreviewError::RendererTables;
  if (stopped()) return std::nullopt;
  // What the interface will draw with must open the face too.
  if (!read_face_directory(bytes.view(), face_id.index)) return PreviewError::RendererTables;
  if (!FaceOutlines(bytes.view(), face_id.index).opened()) return PreviewError::RendererTables;
  return PreviewLoad(
      std::in_place_type<PreviewFont>,
      PreviewFont{std::make_shared<const FontBytes>(std::move(bytes)), face_id.index});
}

}  // namespace

bool shows_text_samples(const FaceRecord& face) {
  return face.cmap_kind.is_unicode() && preview_language_for_scripts(face) != nullptr;
}

// Codes at or above kPreviewErrorCount have no error and give nullopt; any lower code casts
// straight to its enum value.
std::optional<PreviewError> preview_error_from_code(std::uint8_t code) {
  if (code >= kPreviewErrorCount) return std::nullopt;
  return static_cast<PreviewError>(code);
}

// Each hash byte is written as two lowercase hex digits, then the index is appended, so a hash
// starting 0x00, 0x01 at index 2 reads "preview-0001…-2".
std::string preview_family_name(const FaceId& id) {
  std::string hex;
  hex.reserve(64);
  for (const std::uint8_t b : id.sha256) fmt::format_to(std::back_inserter(hex), "{:02x}", b);
  return fmt::format("preview-{}-{}", hex, id.index);
}

std::optional<PreviewLoad> load_preview_face_while(const std::filesystem::path& path,
                                                   const FaceId& face_id, bool raster,
                                                   const std::function<bool()>& keep_going) {
  // Starts at Open so a throw before the reload sets a step is still reported as Open.
  PreviewError step = PreviewError::Open;
  try {
    return load_steps(path, face_id, raster, keep_going, step);
  } catch (...) {
    // Allocation failures and anything else thrown inside a step: that step failed.
    return PreviewLoad(step);
  }
}

PreviewLoad load_preview_face(const std::filesystem::path& path, const FaceId& face_id,
                              bool raster) {
  // With no keep_going `stopped` never fires; the dereference relies on the load then always
  // producing a value.
  return *load_preview_face_while(path, face_id, raster, {});
}

void preview_loader_loop(Receiver<PreviewRequest> requests, Sender<PreviewReply> replies,
                         RepaintHandle repaint) {
  // Loads go on only while the interface still holds its reply receiver.
  const auto interface_present = [&replies] { return !replies.receiver_gone(); };
  for (;;) {
    std::optional<PreviewRequest> request;
    try {
      // Blocks until a request arrives; an empty result means the request channel closed.
      request = requests.recv();
    } catch (...) {
      return;  // the channels are gone with the thread; the interface sees it disconnected
    }
    if (!request) return;
    const auto load = load_preview_face_while(request->path, request->face_id, request->raster,
                                              interface_present);
    if (!load) return;  // the interface went away during the load
    bool sent = false;
    try {
      sent = replies.send(PreviewReply{request->face_id, std::move(*load)});
    } catch (...) {
      // No room for the reply itself: answer with the code alone rather than not at all.
      try {
        sent = replies.send(PreviewReply{request->face_id, PreviewLoad(PreviewError::Read)});
      } catch (...) {
        return;
      }
    }
    // A false send means the interface's receiver is gone, so the thread ends.
    if (!sent) return;
    repaint.request_repaint();
  }
}

// `started_` records whether the spawn succeeded; when it did not, `request` answers Unavailable
// and `take_reply` reports the loader gone.
PreviewLoader PreviewLoader::start(RepaintHandle repaint, const Spawn& spawn) {
  auto ends = start_worker_thread<PreviewRequest, PreviewReply>(
      kPreviewThreadName, kPreviewRequestCapacity, spawn,
      [repaint](Receiver<PreviewRequest> requests, Sender<PreviewReply> replies) mutable {
        preview_loader_loop(std::move(requests), std::move(replies), std::move(repaint));
      });
  PreviewLoader loader;
  loader.requests_ = std::move(ends.requests);
  loader.replies_ = std::move(ends.replies);
  loader.started_ = ends.started;
  return loader;
}

PreviewLoader::Sent PreviewLoader::request(PreviewRequest request) {
  if (!started_) return Sent::Unavailable;
  auto refused = requests_.try_send(std::move(request));
  if (!refused) return Sent::Yes;
  // A full queue is Busy, so the caller may try again in a later frame; any other refusal means
  // the thread is gone.
  return refused->first == TrySendError::Full ? Sent::Busy : Sent::Unavailable;
}

std::optional<PreviewReply> PreviewLoader::take_reply(bool* gone) {
  TryRecvError error = TryRecvError::Empty;
  auto reply = replies_.try_recv(&error);
  // An empty but connected channel leaves gone false; a disconnect counts only once no replies are
  // left.
  if (gone) *gone = !started_ || (!reply && error == TryRecvError::Disconnected);
  return reply;
}

}  // namespace tolvane
