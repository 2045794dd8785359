// The thread "ambrel-character-map": loads one face at a time and draws its glyph pages.

#include <exception>

#include "base/worker_thread.h"
#include "fontindex/face_reload.h"
#include "glyph_map/glyph_map.h"

namespace tolvane {
namespace {

// Opening and reading the file are one failure here.
constexpr FaceReloadCodes<GlyphMapError> kReloadCodes{
    .open = GlyphMapError::Read,
    .metadata = GlyphMapError::Read,
    .read = GlyphMapError::Read,
    .too_large = GlyphMapError::TooLarge,
    .changed = GlyphMapError::Changed,
    .invalid = GlyphMapError::Invalid,
    .face_absent = GlyphMapError::FaceAbsent,
};

using LoadResult = Result<LoadedGlyphFace, GlyphMapError>;

std::optional<LoadResult> load_steps(const FaceId& face_id, const std::filesystem::path& path,
                                     std::uint32_t glyph_limit,
                                     const std::function<bool()>& keep_going, GlyphMapError& step) {
  const auto stopped = [&] { return keep_going && !keep_going(); };

  auto reloaded = reload_face_with_codes(path, face_id, kReloadCodes, keep_going, step);
  if (!reloaded) return std::nullopt;
  if (!*reloaded) return fail(reloaded->error());
  FontBytes bytes = std::move((*reloaded)->bytes);

  step = GlyphMapError::NoCharacterMap;
  if (stopped()) return std::nullopt;
  auto list = enumerate_drawable_glyphs(bytes.view(), face_id.index, glyph_limit);
  if (!list) return fail(GlyphMapError::NoCharacterMap);
  if (list->empty()) return fail(GlyphMapError::NoDrawableGlyphs);
  return LoadedGlyphFace{std::move(bytes),
                         std::make_shared<const std::vector<DrawableGlyph>>(std::move(*list))};
}

// The loaded face the thread keeps between requests.
struct WorkerFace {
  FontBytes bytes;
  GlyphList glyphs;
  FaceId face_id;
};

std::optional<GlyphPage> render_page(const WorkerFace& face, std::uint64_t page) {
  const std::vector<DrawableGlyph>& glyphs = *face.glyphs;
  const std::uint64_t n = glyphs.size();
  if (page >= kGlyphMapPageLimit || kGlyphsPerPage * page >= n) return std::nullopt;
  const std::uint64_t first = kGlyphsPerPage * page;
  const std::uint64_t end = std::min(first + kGlyphsPerPage, n);
  const std::vector<DrawableGlyph> cells(glyphs.begin() + static_cast<std::ptrdiff_t>(first),
                                         glyphs.begin() + static_cast<std::ptrdiff_t>(end));
  return rasterize_glyph_page(face.bytes.view(), face.face_id.index, cells, kMaxPageColumns,
                              kMaxPageRows);
}

// Sends a reply, or when there is no room for it, the reply without its payload. False once
// nobody receives.
bool send_reply(Sender<GlyphMapReply>& replies, GlyphMapReply reply) {
  GlyphMapReply bare;
  if (const auto* loaded = std::get_if<GlyphMapReply::Loaded>(&reply.value)) {
    bare.value = GlyphMapReply::Loaded{loaded->face_id, fail(GlyphMapError::Read)};
  } else {
    const auto& page = std::get<GlyphMapReply::Page>(reply.value);
    bare.value = GlyphMapReply::Page{page.face_id, page.page, std::nullopt};
  }
  try {
    return replies.send(std::move(reply));
  } catch (...) {
  }
  try {
    return replies.send(std::move(bare));
  } catch (...) {
    return false;
  }
}

}  // namespace

std::optional<LoadResult> load_glyph_map_face_while(const FaceId& face_id,
                                                    const std::filesystem::path& path,
                                                    std::uint32_t glyph_limit,
                                                    const std::function<bool()>& keep_going) {
  GlyphMapError step = GlyphMapError::Read;
  try {
    return load_steps(face_id, path, glyph_limit, keep_going, step);
  } catch (...) {
    // Allocation failures and anything else thrown inside a step: that step failed.
    return LoadResult(fail(step));
  }
}

LoadResult load_glyph_map_face(const FaceId& face_id, const std::filesystem::path& path,
                               std::uint32_t glyph_limit) {
  return *load_glyph_map_face_while(face_id, path, glyph_limit, {});
}

void glyph_map_worker_loop(Receiver<GlyphMapRequest> requests, Sender<GlyphMapReply> replies,
                           RepaintHandle repaint) {
  const auto interface_present = [&replies] { return !replies.receiver_gone(); };
  std::optional<WorkerFace> face;
  for (;;) {
    std::optional<GlyphMapRequest> request;
    try {
      request = requests.recv();
    } catch (...) {
      return;
    }
    if (!request || !interface_present()) return;

    GlyphMapReply reply;
    if (auto* load = std::get_if<GlyphMapRequest::LoadFace>(&request->value)) {
      face.reset();  // the old face's bytes go before the new ones are read
      auto loaded = load_glyph_map_face_while(load->face_id, load->path, load->glyph_limit,
                                              interface_present);
      if (!loaded) return;  // the preview was dropped during the load
      if (*loaded) {
        GlyphList glyphs = (*loaded)->glyphs;
        face = WorkerFace{std::move((*loaded)->bytes), glyphs, load->face_id};
        reply.value = GlyphMapReply::Loaded{load->face_id, std::move(glyphs)};
      } else {
        reply.value = GlyphMapReply::Loaded{load->face_id, fail(loaded->error())};
      }
    } else {
      const auto& render = std::get<GlyphMapRequest::RenderPage>(request->value);
      std::optional<GlyphPage> image;
      if (face && face->face_id == render.face_id) {
        try {
          image = render_page(*face, render.page);
        } catch (...) {
          image.reset();  // a page that cannot be drawn is a failed page, not the thread's end
        }
      }
      reply.value = GlyphMapReply::Page{render.face_id, render.page, std::move(image)};
    }
    if (!interface_present()) return;
    if (!send_reply(replies, std::move(reply))) return;
    try {
      repaint.request_repaint();
    } catch (...) {
      // The reply is sent; the interface takes it in its next frame anyway.
    }
  }
}

GlyphMapState start_glyph_map_worker(gui::Context& ctx, const GlyphMapSpawn& spawn) {
  auto ends = start_worker_thread<GlyphMapRequest, GlyphMapReply>(
      kGlyphMapThreadName, kGlyphMapRequestCapacity, spawn,
      [repaint = ctx.repaint_handle()](Receiver<GlyphMapRequest> requests,
                                       Sender<GlyphMapReply> replies) mutable {
        glyph_map_worker_loop(std::move(requests), std::move(replies), std::move(repaint));
      });
  GlyphMapState map;
  map.requests = std::move(ends.requests);
  map.replies = std::move(ends.replies);
  if (!ends.started) map.error = GlyphMapError::WorkerUnavailable;
  return map;
}

}  // namespace tolvane
