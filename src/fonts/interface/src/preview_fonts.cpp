#include "previews/preview_fonts.h"

#include <algorithm>
#include <array>
#include <bit>
#include <set>
#include <utility>

#include "dialogs/dialog_icons.h"
#include "model/languages.h"

namespace tolvane::gui::embedded {
// The subset of Noto Sans CJK made by the build (src/fonts/interface/CMakeLists.txt).
std::span<const std::uint8_t> font_noto_sans_cjk_own_texts();
}  // namespace tolvane::gui::embedded

namespace tolvane {
namespace {

void move_to_back(std::deque<FaceId>& lru, const FaceId& id) {
  std::erase(lru, id);
  lru.push_back(id);
}

// The bytes that the previews of the faces `counted` holds keep in memory: the faces of one file
// share one copy, which counts once.
template <typename Counted>
std::uint64_t held_bytes(const PreviewFonts& fonts, const Counted& counted) {
  std::set<std::array<std::uint8_t, 32>> files;
  std::uint64_t total = 0;
  for (const auto& [id, data] : fonts.fonts) {
    if (counted(id) && files.insert(id.sha256).second) total += data->bytes.size();
  }
  for (const auto& [id, raster] : fonts.rasters) {
    if (counted(id)) total += raster.width * raster.height * 4;
  }
  return total;
}

std::uint64_t total_preview_bytes(const PreviewFonts& fonts) {
  return held_bytes(fonts, [](const FaceId&) { return true; });
}

std::size_t entry_count(const PreviewFonts& fonts) {
  return fonts.base_fonts.font_count() - fonts.interface_fallbacks + fonts.fonts.size() +
         fonts.rasters.size();
}

// Drops a loaded preview (a raster's texture goes with its last handle).
void drop_preview(PreviewFonts& fonts, const FaceId& id) {
  std::erase(fonts.lru, id);
  if (fonts.fonts.erase(id) > 0) fonts.fonts_dirty = true;
  fonts.rasters.erase(id);
}

void record_failure(PreviewFonts& fonts, const FaceId& id, PreviewError error) {
  fonts.failed.insert_or_assign(id, error);
  ++fonts.generation;
}

// The loader is not running: counted once as a failed load, whenever it is found.
void note_loader_lost(PreviewFonts& fonts) {
  if (fonts.loader_lost) return;
  fonts.loader_lost = true;
  ++fonts.failures;
}

void enforce_global_budget(PreviewFonts& fonts) {
  while (entry_count(fonts) > kPreviewFontEntryLimit ||
         total_preview_bytes(fonts) > kPreviewByteBudget) {
    if (fonts.lru.empty()) return;
    const auto not_drawn = std::find_if(fonts.lru.begin(), fonts.lru.end(), [&](const FaceId& id) {
      return !fonts.visible.contains(id);
    });
    // When every loaded preview is drawn, the newest one gives way and is marked.
    const FaceId victim = not_drawn != fonts.lru.end() ? *not_drawn : fonts.lru.back();
    drop_preview(fonts, victim);
    if (fonts.visible.contains(victim) && fonts.over_budget.insert(victim).second)
      ++fonts.generation;
  }
}

}  // namespace

PreviewFonts init_preview_fonts(gui::Context& ctx, const PreviewLoader::Spawn& spawn) {
  PreviewFonts fonts;
  fonts.base_fonts = gui::FontDefinitions::interface_defaults();
  ctx.set_font_definitions(fonts.base_fonts);
  add_fallback_font(ctx, std::string(gui::kArabicUiFontKey),
                    gui::FontBytes::stored(gui::arabic_ui_font_bytes()));
  // Behind every other font: the scripts of the program's own texts that the base fonts lack.
  add_script_fallback_fonts(ctx);
  add_fallback_font(ctx, std::string(kCjkUiFontKey),
                    gui::FontBytes::stored(gui::embedded::font_noto_sans_cjk_own_texts()));
  fonts.interface_fallbacks = gui::script_fallback_fonts().size() + 1;
  fonts.base_fonts = ctx.next_font_definitions();
  fonts.loader = PreviewLoader::start(ctx.repaint_handle(), spawn);
  if (!fonts.loader->started()) note_loader_lost(fonts);
  return fonts;
}

void request_preview(PreviewFonts& fonts, const FaceRecord& face) {
  const FaceId& id = face.id;
  fonts.requested.insert(id);
  if (fonts.fonts.contains(id) || fonts.rasters.contains(id)) {
    move_to_back(fonts.lru, id);
    return;
  }
  if (fonts.pending.contains(id) || fonts.failed.contains(id) || fonts.over_budget.contains(id))
    return;
  if (fonts.pending.size() >= kPendingPreviewLimit) return;

  const bool raster = !shows_text_samples(face);
  const auto sent = fonts.loader ? fonts.loader->request({face.path, id, raster})
                                 : PreviewLoader::Sent::Unavailable;
  switch (sent) {
    case PreviewLoader::Sent::Yes: fonts.pending.insert(id); break;
    case PreviewLoader::Sent::Busy: break;  // asked again the next time it is drawn
    case PreviewLoader::Sent::Unavailable:
      // Nothing will ever answer: say so now rather than show it loading for ever.
      note_loader_lost(fonts);
      record_failure(fonts, id, PreviewError::WorkerUnavailable);
      break;
  }
}

void receive_preview_reply(PreviewFonts& fonts, gui::Context& ctx, PreviewReply reply) {
  const FaceId id = reply.face_id;
  fonts.pending.erase(id);
  if (const auto* error = std::get_if<PreviewError>(&reply.load)) {
    record_failure(fonts, id, *error);
    ++fonts.failures;
    return;
  }
  if (auto* font = std::get_if<PreviewFont>(&reply.load)) {
    if (!font->bytes || font->bytes->size() > kPreviewByteBudget) {
      record_failure(fonts, id, PreviewError::ByteBudget);
      ++fonts.failures;
      return;
    }
    // The loader's buffer is shared as it is, never copied; the faces of one file share the
    // copy loaded first (the digest names the file's whole bytes).
    const auto sibling = std::find_if(fonts.fonts.begin(), fonts.fonts.end(), [&](const auto& f) {
      return f.first.sha256 == id.sha256 && f.second->bytes.size() == font->bytes->size();
    });
    gui::FontBytes bytes =
        sibling != fonts.fonts.end()
            ? sibling->second->bytes
            : gui::FontBytes::shared(font->bytes, std::span<const std::uint8_t>(
                                                      font->bytes->data(), font->bytes->size()));
    fonts.fonts.insert_or_assign(id, gui::make_font_data(std::move(bytes), font->face_index));
    fonts.rasters.erase(id);
    fonts.fonts_dirty = true;
  } else if (auto* page = std::get_if<GlyphPage>(&reply.load)) {
    RasterPreview raster;
    raster.texture = ctx.load_texture(preview_family_name(id), glyph_page_image(*page),
                                      gui::TextureOptions{.linear = true});
    raster.width = page->width;
    raster.height = page->height;
    raster.glyphs = std::move(page->cells);
    fonts.rasters.insert_or_assign(id, std::move(raster));
    if (fonts.fonts.erase(id) > 0) fonts.fonts_dirty = true;
  }
  move_to_back(fonts.lru, id);
  enforce_global_budget(fonts);
  trim_offscreen_previews(fonts);
}

void drain_preview_replies(PreviewFonts& fonts, gui::Context& ctx) {
  if (!fonts.loader) return;
  for (;;) {
    bool gone = false;
    auto reply = fonts.loader->take_reply(&gone);
    if (reply) {
      receive_preview_reply(fonts, ctx, std::move(*reply));
      continue;
    }
    if (gone) {
      note_loader_lost(fonts);
      for (const FaceId& id : fonts.pending)
        record_failure(fonts, id, PreviewError::WorkerUnavailable);
      fonts.pending.clear();
    }
    return;
  }
}

void trim_offscreen_previews(PreviewFonts& fonts) {
  std::vector<FaceId> offscreen;
  for (const FaceId& id : fonts.lru) {
    if (!fonts.visible.contains(id)) offscreen.push_back(id);
  }
  // What the previews not drawn hold alone: a file that a drawn face shares stays either way.
  std::set<std::array<std::uint8_t, 32>> drawn_files;
  for (const FaceId& id : fonts.visible) {
    if (fonts.fonts.contains(id)) drawn_files.insert(id.sha256);
  }
  const auto offscreen_bytes = [&] {
    return held_bytes(fonts, [&](const FaceId& id) {
      return !fonts.visible.contains(id) &&
             !(fonts.fonts.contains(id) && drawn_files.contains(id.sha256));
    });
  };
  std::size_t count = offscreen.size();
  for (const FaceId& id : offscreen) {
    if (count <= kOffscreenPreviewLimit && offscreen_bytes() <= kOffscreenPreviewBytes) break;
    drop_preview(fonts, id);
    --count;
  }
}

void sync_preview_fonts(PreviewFonts& fonts, gui::Context& ctx) {
  if (fonts.requested != fonts.visible) {
    // Only a loaded face leaving the drawn set frees room for a face marked over budget; any
    // other change would load the marked faces only to evict them again.
    const bool loaded_face_left =
        std::any_of(fonts.visible.begin(), fonts.visible.end(), [&](const FaceId& id) {
          return !fonts.requested.contains(id) &&
                 (fonts.fonts.contains(id) || fonts.rasters.contains(id));
        });
    bool retry = false;
    if (loaded_face_left) {
      retry = std::any_of(fonts.over_budget.begin(), fonts.over_budget.end(),
                          [&](const FaceId& id) { return fonts.requested.contains(id); });
      fonts.over_budget.clear();
    } else {
      std::erase_if(fonts.over_budget,
                    [&](const FaceId& id) { return !fonts.requested.contains(id); });
    }
    fonts.visible = fonts.requested;
    trim_offscreen_previews(fonts);
    if (retry) ctx.request_repaint();  // the next frame asks for the unmarked faces again
  }
  if (fonts.fonts_dirty) {
    gui::FontDefinitions defs = fonts.base_fonts;
    for (const auto& [id, data] : fonts.fonts) {
      std::string name = preview_family_name(id);
      defs.font_data.insert_or_assign(name, data);
      defs.families.insert_or_assign(gui::FontFamily::named(name), std::vector{name});
    }
    ctx.set_font_definitions(std::move(defs));
    ++fonts.generation;
    fonts.installed.clear();
    for (const auto& [id, data] : fonts.fonts) fonts.installed.insert(id);
    ctx.request_repaint();
    fonts.fonts_dirty = false;
  }
}

bool preview_installed(const PreviewFonts& fonts, const FaceId& id) {
  return fonts.fonts.contains(id) && fonts.installed.contains(id);
}

std::optional<gui::FontFamily> preview_family(const PreviewFonts& fonts, const FaceId& id) {
  if (!preview_installed(fonts, id)) return std::nullopt;
  return gui::FontFamily::named(preview_family_name(id));
}

const RasterPreview* preview_raster(const PreviewFonts& fonts, const FaceId& id) {
  const auto it = fonts.rasters.find(id);
  return it == fonts.rasters.end() ? nullptr : &it->second;
}

std::optional<PreviewError> preview_error_code(const PreviewFonts& fonts, const FaceId& id) {
  if (const auto it = fonts.failed.find(id); it != fonts.failed.end()) return it->second;
  if (fonts.over_budget.contains(id)) return PreviewError::RendererBudget;
  return std::nullopt;
}

bool preview_failed(const PreviewFonts& fonts, const FaceId& id) {
  return fonts.failed.contains(id) || fonts.over_budget.contains(id);
}

std::uint64_t preview_bytes(const PreviewFonts& fonts, const FaceId& id) {
  return held_bytes(fonts, [&](const FaceId& counted) { return counted == id; });
}

gui::ColorImage glyph_page_image(const GlyphPage& page) {
  gui::ColorImage image;
  image.width = static_cast<int>(page.width);
  image.height = static_cast<int>(page.height);
  image.pixels.reserve(page.pixels.size());
  // Each pixel's bytes are R, G, B, A in memory: the layout of gui::Color.
  for (const std::uint32_t px : page.pixels) image.pixels.push_back(std::bit_cast<gui::Color>(px));
  return image;
}

}  // namespace tolvane
