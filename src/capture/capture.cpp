/*
 * Runs a screenshot tour one frame at a time from the window's end-of-frame step.
 * start_capture_tour reads the settings from the environment and installs capture_frame, which
 * saves the screenshots that arrived, sets up the current scene once the library has families,
 * judges readiness and then calls capture_step. A CaptureState, shared through a CaptureTour,
 * holds the scene index, whether that scene is set up, when it became ready and whether a
 * screenshot is awaited. advance_scene clears these between scenes. The tour ends when every scene
 * is done or one stage runs past its time limit, and either way the window is closed.
 */
#include "capture/capture.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <png.h>
#include <unistd.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <system_error>

#include "app/library/library_view.h"
#include "app/shell/frame.h"
#include "glyph_map/glyph_map.h"
#include "model/languages.h"

namespace tolvane {

namespace {

// Delay for the repaint capture_step asks for on each frame, so the tour keeps getting frames and
// its clock checks even when nothing else repaints.
constexpr double kRepaintDelaySeconds = 0.08;
// Size of the stdio buffer that save_capture_image gives the PNG file.
constexpr std::size_t kWriteBufferBytes = 8192;
// Glyph preview size set by the Arabic glyph scene and the symbol scene.
constexpr float kSceneGlyphSize = 48.0f;

// Only 'A' to 'Z' are folded to lower case, so other bytes must match exactly. For example,
// "AMIRI" equals "amiri", while strings of different lengths return false before any byte is
// compared.
bool equals_ignoring_ascii_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// Scans in span order and returns the first match, so a later family with the same name is never
// chosen. An empty span gives nullopt.
std::optional<std::size_t> first_family_named(std::span<const Family> families,
                                              std::string_view name) {
  for (std::size_t i = 0; i < families.size(); ++i) {
    if (equals_ignoring_ascii_case(families[i].name, name)) return i;
  }
  return std::nullopt;
}

// Clears every per-scene flag so that capture_frame sets the next scene up anew. Restarting
// stage_started gives that scene a full stage limit, and resetting ready_since makes it settle for
// the whole settling time again.
void advance_scene(CaptureState& capture, MonoTime now) {
  ++capture.scene;
  capture.prepared = false;
  capture.screenshot_requested = false;
  capture.ready_since.reset();
  capture.stage_started = now;
}

// libpng reports errors through a long jump; this one function holds the jump and keeps the
// first message.
struct PngErrorText {
  // This default text stays when libpng reports an error with a null message. Longer messages are
  // cut to fit the 256 bytes by snprintf.
  char text[256] = "PNG encoder error";
};

// Copies the message into the PngErrorText registered as libpng's error pointer, then long-jumps
// back to the setjmp in encode_png. It never returns.
[[noreturn]] void on_png_error(png_structp png, png_const_charp message) {
  auto* error = static_cast<PngErrorText*>(png_get_error_ptr(png));
  if (error != nullptr && message != nullptr) {
    std::snprintf(error->text, sizeof error->text, "%s", message);
  }
  png_longjmp(png, 1);
}

// Warnings are ignored and never stop encoding.
void on_png_warning(png_structp, png_const_charp) {}

// Encodes `rgba` (height rows of width × 4 bytes) into `file`. False with `error` set when the
// encoder or a write failed.
bool encode_png(std::FILE* file, int width, int height, const std::uint8_t* rgba,
                PngErrorText& error) {
  // Passing &error as the error pointer is what lets on_png_error write into the caller's
  // PngErrorText.
  png_structp png =
      png_create_write_struct(PNG_LIBPNG_VER_STRING, &error, on_png_error, on_png_warning);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  if (info == nullptr) {
    png_destroy_write_struct(&png, nullptr);
    return false;
  }
  bool ok = false;
  // setjmp returns 0 on the direct call. If libpng fails, control comes back here with a nonzero
  // value and skips the rest of the block, so ok stays false and the structs are still destroyed
  // below.
  if (setjmp(png_jmpbuf(png)) == 0) {
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // Each row is width × 4 bytes, so with width 3 row y starts at byte y × 12. The product is
    // taken in size_t rather than int.
    const std::size_t stride = static_cast<std::size_t>(width) * 4;
    for (int y = 0; y < height; ++y) {
      png_write_row(png, rgba + static_cast<std::size_t>(y) * stride);
    }
    png_write_end(png, nullptr);
    ok = true;
  }
  // Runs on both the success path and the long-jump path, freeing the write and info structs.
  png_destroy_write_struct(&png, &info);
  return ok;
}

// Turns an errno value into its message text through the generic error category.
std::string errno_text(int errnum) {
  return std::error_code(errnum, std::generic_category()).message();
}

}  // namespace

// Holds five English scenes, the same five with the Arabic interface, then About in each language.
// CaptureState::scene indexes this table, and a scene's name becomes its PNG file name and its
// visited line.
const std::array<CaptureScene, kCaptureSceneCount>& capture_scenes() {
  static constexpr std::array<CaptureScene, kCaptureSceneCount> scenes = {{
      {SceneKind::GridByLanguage, true, "en-grid-language"},
      {SceneKind::GridAz, true, "en-grid-az"},
      {SceneKind::ArabicLanguages, true, "en-arabic-languages"},
      {SceneKind::ArabicGlyphs, true, "en-arabic-glyphs"},
      {SceneKind::SymbolGlyphs, true, "en-symbol-glyphs"},
      {SceneKind::GridByLanguage, false, "ar-grid-language"},
      {SceneKind::GridAz, false, "ar-grid-az"},
      {SceneKind::ArabicLanguages, false, "ar-arabic-languages"},
      {SceneKind::ArabicGlyphs, false, "ar-arabic-glyphs"},
      {SceneKind::SymbolGlyphs, false, "ar-symbol-glyphs"},
      {SceneKind::About, true, "en-about"},
      {SceneKind::About, false, "ar-about"},
  }};
  return scenes;
}

std::optional<CaptureState> capture_from_env(const Environment& env, MonoTime now,
                                             const LineSink& err) {
  const std::optional<std::string> dir = env.get("AMBREL_SCREENSHOT_DIR");
  if (!dir) return std::nullopt;
  CaptureState capture;
  capture.dir = *dir;
  std::error_code ec;
  std::filesystem::create_directories(capture.dir, ec);
  if (ec || !std::filesystem::is_directory(capture.dir, ec)) {
    // When no error was reported but the path is still not a directory, not_a_directory supplies
    // the text for the error line.
    if (!ec) ec = std::make_error_code(std::errc::not_a_directory);
    if (err) err("AMBREL_CAPTURE error=" + ec.message());
    return std::nullopt;
  }
  // Only the exact value "0" turns images off. Unset, "", "false" and "00" all keep saving on.
  capture.save_images = env.get("AMBREL_CAPTURE_IMAGES") != std::optional<std::string>("0");
  capture.stage_started = now;
  return capture;
}

// Tries "amiri" first, then the two named families, then the first family for which
// best_language_support("ar") is truthy. Each name must match the whole family name, so "Amiri
// Quran" does not count as amiri.
std::optional<std::size_t> find_arabic_family(std::span<const Family> families,
                                              std::span<const FaceRecord> faces) {
  for (std::size_t i = 0; i < families.size(); ++i) {
    if (equals_ignoring_ascii_case(families[i].name, "amiri")) return i;
  }
  if (auto naskh = first_family_named(families, "Noto Naskh Arabic")) return naskh;
  if (auto typesetting = first_family_named(families, "Arabic Typesetting")) return typesetting;
  for (std::size_t i = 0; i < families.size(); ++i) {
    if (best_language_support(families[i], faces, "ar")) return i;
  }
  return std::nullopt;
}

// Webdings is matched by its whole name, ignoring ASCII case.
std::optional<std::size_t> find_webdings_family(std::span<const Family> families) {
  return first_family_named(families, "webdings");
}

// Only each family's representative face is checked. A representative index outside faces is
// skipped instead of being read.
std::optional<std::size_t> find_symbol_family(std::span<const Family> families,
                                              std::span<const FaceRecord> faces) {
  for (std::size_t i = 0; i < families.size(); ++i) {
    const std::size_t face = families[i].representative;
    if (face < faces.size() && faces[face].cmap_kind.variant == CmapKind::Variant::Symbol) {
      return i;
    }
  }
  return std::nullopt;
}

Result<void, std::string> save_capture_image(const std::filesystem::path& path,
                                             const gui::ColorImage& image) {
  // Rejects an empty image and any image whose pixel count is not width × height; a 4 × 2 image,
  // for example, needs exactly 8 pixels.
  if (image.width <= 0 || image.height <= 0 ||
      image.pixels.size() != static_cast<std::size_t>(image.width) * image.height) {
    return fail(std::string("the screenshot has no pixels"));
  }
  const std::vector<std::uint8_t> rgba = gui::straight_rgba_bytes(image);
  // O_TRUNC cuts an older, longer file at the same path, and O_CLOEXEC keeps the descriptor out of
  // child processes.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return fail(fmt::format("cannot create {}: {}", path.string(), errno_text(errno)));
  // Until fdopen succeeds no FILE owns fd, so on failure it is closed here by hand. errno is saved
  // first because close may change it.
  std::FILE* file = ::fdopen(fd, "wb");
  if (file == nullptr) {
    const int e = errno;
    ::close(fd);
    return fail(fmt::format("cannot create {}: {}", path.string(), errno_text(e)));
  }
  // setvbuf needs the buffer to outlive the FILE until fclose, hence static storage. thread_local
  // keeps two threads from sharing it.
  static thread_local char buffer[kWriteBufferBytes];
  std::setvbuf(file, buffer, _IOFBF, sizeof buffer);
  PngErrorText error;
  const bool encoded = encode_png(file, image.width, image.height, rgba.data(), error);
  // Flush and close run even after an encoding failure, so the file is closed on every path. The
  // flush's errno is kept before fclose can overwrite it.
  const bool flushed = std::fflush(file) == 0;
  const int flush_errno = errno;
  const bool closed = std::fclose(file) == 0;
  // An encoding error is reported ahead of a write error.
  if (!encoded) return fail(fmt::format("cannot encode {}: {}", path.string(), error.text));
  if (!flushed || !closed) {
    return fail(fmt::format("cannot write {}: {}", path.string(), errno_text(flush_errno)));
  }
  return {};
}

// Only Screenshot events that carry an image are handled. Each one is saved under the current
// scene's name and then moves the tour on by one scene.
void handle_screenshot_events(AppState& state, CaptureState& capture, gui::Context& ctx) {
  for (const gui::Event& event : ctx.input().events()) {
    if (event.kind != gui::Event::Kind::Screenshot || !event.image) continue;
    if (capture.scene >= kCaptureSceneCount) break;  // this and later images are dropped
    const std::filesystem::path path =
        capture.dir / fmt::format("{}.png", capture_scenes()[capture.scene].name);
    auto saved = save_capture_image(path, *event.image);
    if (saved) {
      state.err(fmt::format("AMBREL_CAPTURE saved={} width={} height={}", path.string(),
                            event.image->width, event.image->height));
    } else {
      state.err(fmt::format("AMBREL_CAPTURE error={}", saved.error()));
    }
    // The tour advances even when saving failed, so a file that cannot be written does not stall
    // it.
    advance_scene(capture, state.now());
  }
}

// Language, navigation, search, preview and the About window are reset before the scene-specific
// part, so nothing carries over from the previous scene.
void setup_capture_scene(AppState& state, const CaptureState& capture) {
  const CaptureScene& scene = capture_scenes()[capture.scene];
  state.english = scene.english;
  state.library.nav_view = NavView::AllFonts;
  state.library.search_query.clear();
  state.preview.preview.reset();
  state.windows.about_open = false;
  switch (scene.kind) {
    case SceneKind::GridByLanguage:
    case SceneKind::GridAz:
      state.library.focused_face.reset();
      state.library.focused_cell.reset();
      state.library.scroll_to_selection = false;
      state.library.scroll_to_top = true;
      // Only the A–Z grid scene sorts alphabetically; the other grid scene turns sorting off.
      state.library.sort_az = scene.kind == SceneKind::GridAz;
      break;
    case SceneKind::ArabicLanguages:
    case SceneKind::ArabicGlyphs:
      // With no Arabic family, the scene stays in the reset state, with no preview open.
      if (auto family = find_arabic_family(state.library.families, state.library.faces)) {
        select_family(state, *family);
        // The tab and size are set only when select_family actually opened a preview.
        if (scene.kind == SceneKind::ArabicGlyphs && state.preview.preview) {
          state.preview.preview->tab = PreviewTab::Glyphs;
          state.preview.preview->preview_size = kSceneGlyphSize;
        }
      }
      break;
    case SceneKind::SymbolGlyphs: {
      std::optional<std::size_t> family = find_webdings_family(state.library.families);
      // Webdings wins if present; otherwise the first family with a symbol character map is used.
      if (!family) family = find_symbol_family(state.library.families, state.library.faces);
      if (family) {
        select_family(state, *family);
        if (state.preview.preview) state.preview.preview->preview_size = kSceneGlyphSize;
      }
      break;
    }
    case SceneKind::About: state.windows.about_open = true; break;
  }
}

bool glyph_map_idle(const GlyphMapState& map) {
  return !map.loading && map.pending.empty();
}

// Pending or dirty preview fonts block readiness first. With no preview open the scene is ready; a
// loading preview is not. The character map is only waited on while the Glyphs tab shows it.
bool capture_ready(const AppState& state) {
  if (!state.preview.preview_fonts.pending.empty() || state.preview.preview_fonts.fonts_dirty)
    return false;
  if (!state.preview.preview) return true;
  const PreviewState& preview = *state.preview.preview;
  if (preview.loading) return false;
  if (!preview.glyph_map || preview.tab != PreviewTab::Glyphs) return true;
  return glyph_map_idle(*preview.glyph_map);
}

void capture_step(AppState& state, std::optional<CaptureState>& tour, gui::Context& ctx,
                  bool ready) {
  // Precondition: tour holds a value, because it is dereferenced without a check.
  CaptureState& capture = *tour;
  const MonoTime now = state.now();
  // A scene index at or past the end means every scene is done: the completion line is written,
  // the window closes and the tour is emptied.
  if (capture.scene >= kCaptureSceneCount) {
    state.err(fmt::format("AMBREL_CAPTURE complete={} directory={}", kCaptureSceneCount,
                          capture.dir.string()));
    ctx.close();
    tour.reset();  // the tour never restarts
    return;
  }
  // The comparison is strict, so a stage of exactly 45 s is still allowed and one millisecond more
  // ends the tour.
  if (now - capture.stage_started > kCaptureStageLimit) {
    state.err(fmt::format("AMBREL_CAPTURE timed_out_stage={}", capture.scene));
    ctx.close();
    tour.reset();
    return;
  }
  // Any frame that is not ready restarts the settling wait from zero.
  if (!ready) {
    capture.ready_since.reset();
  } else {
    if (!capture.ready_since) capture.ready_since = now;
    // If readiness began at time t, the picture or visit happens at the first step with now − t
    // above 650 ms; exactly 650 ms is not enough. screenshot_requested stops repeated requests
    // while an image is awaited.
    if (capture.prepared && !capture.screenshot_requested &&
        now - *capture.ready_since > kCaptureSettleTime) {
      if (capture.save_images) {
        ctx.request_screenshot();
        capture.screenshot_requested = true;
      } else {
        // A visit-only tour advances right away and asks for an immediate repaint, so the next
        // frame sets up the next scene without waiting for the delayed repaint.
        state.err(fmt::format("AMBREL_CAPTURE visited={}", capture_scenes()[capture.scene].name));
        advance_scene(capture, now);
        ctx.request_repaint();
        return;
      }
    }
  }
  ctx.request_repaint_after(kRepaintDelaySeconds);
}

void capture_frame(AppState& state, std::optional<CaptureState>& tour, gui::Context& ctx) {
  CaptureState& capture = *tour;
  // Events are handled first, so a screenshot that arrived moves the tour on before the next scene
  // is set up in this same frame.
  handle_screenshot_events(state, capture, ctx);
  if (state.scan.scanning) {
    // A cold first scan may take long: the stage clock starts when the scan is over.
    capture.stage_started = state.now();
  } else if (!state.library.families.empty() && !capture.prepared &&
             capture.scene < kCaptureSceneCount) {
    setup_capture_scene(state, capture);
    // Marks the grid rows for rebuilding under the scene's new sort, filter and language.
    state.library.rows_dirty = true;
    capture.prepared = true;
    // The stage clock restarts once setup is done, so setup waits are not counted against the new
    // scene.
    capture.stage_started = state.now();
    capture.ready_since.reset();
    ctx.request_repaint();
  }
  // A running scan always counts as not ready.
  const bool ready = !state.scan.scanning && capture_ready(state);
  capture_step(state, tour, ctx, ready);
}

std::shared_ptr<CaptureTour> start_capture_tour(AppState& state) {
  auto tour = std::make_shared<CaptureTour>();
  tour->capture = capture_from_env(state.env, state.now(), state.err);
  if (tour->capture) {
    // The callback holds the shared_ptr, so the tour lives as long as the step does. It returns
    // whether the tour is still running.
    state.end_of_frame = [tour](AppState& s, gui::Context& ctx) {
      capture_frame(s, tour->capture, ctx);
      return tour->capture.has_value();
    };
  }
  return tour;
}

}  // namespace tolvane
