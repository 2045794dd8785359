#pragma once

// The screenshot tour: with AMBREL_SCREENSHOT_DIR set, the window waits for the scan, then
// sets up fixed scenes in both interface languages and saves a screenshot of each. The tour
// runs as the window's end-of-frame step.

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "app/shell/line_sink.h"
#include "base/clock.h"
#include "base/environment.h"
#include "base/result.h"
#include "fontindex/face_record.h"
#include "gui/color.h"
#include "gui/context.h"
#include "model/families.h"

namespace tolvane {

struct AppState;

struct GlyphMapState;

struct CaptureState {
  std::filesystem::path dir;  // AMBREL_SCREENSHOT_DIR
  MonoTime stage_started;     // a stage longer than 45 s ends the tour
  std::optional<MonoTime> ready_since;
  std::uint64_t scene = 0;  // 12 once every scene is done
  bool prepared = false;
  bool screenshot_requested = false;
  bool save_images = true;  // false when AMBREL_CAPTURE_IMAGES is "0"
};

// The tour as the window's step and its starter share it; empty once the tour has ended.
struct CaptureTour {
  std::optional<CaptureState> capture;
};

enum class SceneKind : std::uint8_t {
  GridByLanguage = 0,
  GridAz = 1,
  ArabicLanguages = 2,
  ArabicGlyphs = 3,
  SymbolGlyphs = 4,
  About = 5,
};

struct CaptureScene {
  SceneKind kind;
  bool english;
  std::string_view name;
};

inline constexpr std::size_t kCaptureSceneCount = 12;

// The scenes in tour order.
const std::array<CaptureScene, kCaptureSceneCount>& capture_scenes();

// The longest a stage may last, and how long a scene must have been ready before its picture.
inline constexpr MonoDuration kCaptureStageLimit = std::chrono::seconds(45);
inline constexpr MonoDuration kCaptureSettleTime = std::chrono::milliseconds(650);

// The tour's settings: nothing without AMBREL_SCREENSHOT_DIR, or when its directory cannot be
// created (then "AMBREL_CAPTURE error={}" goes to `err`).
std::optional<CaptureState> capture_from_env(const Environment& env, MonoTime now,
                                             const LineSink& err);

// When the state's environment asks for the tour, makes it the state's end-of-frame step. The
// tour returned has no capture when there is none.
std::shared_ptr<CaptureTour> start_capture_tour(AppState& state);

// The tour's step of a frame, run at the end of the frame while `capture` is present: the
// screenshots that arrived are saved, the next scene is set up when due, readiness is judged
// and the tour takes one step. While the scan runs the stage clock stands still.
void capture_frame(AppState& state, std::optional<CaptureState>& capture, gui::Context& ctx);

// Saves the screenshots among this frame's events, each under the current scene's name, and
// advances the tour after each; images that arrive after the last scene are dropped.
void handle_screenshot_events(AppState& state, CaptureState& capture, gui::Context& ctx);

// Sets the interface up for the current scene the way a user would.
void setup_capture_scene(AppState& state, const CaptureState& capture);

// Nothing the scene shows is still loading: no preview font pending or waiting to be
// installed, and the open preview (if any) and its character map are idle.
bool capture_ready(const AppState& state);

// The character map is idle: not loading and no glyph page pending.
bool glyph_map_idle(const GlyphMapState& map);

// One step: the end of the tour (`capture` emptied), the stage time limit, the settling time,
// the screenshot or the visit, and the next repaint.
void capture_step(AppState& state, std::optional<CaptureState>& capture, gui::Context& ctx,
                  bool ready);

// The families the scenes open: for the Arabic scenes "amiri" (lower-cased), else "Noto Naskh
// Arabic", else "Arabic Typesetting" (ignoring ASCII case), else the first family that supports
// Arabic; for the symbol scene "webdings" (ignoring ASCII case), else the first family whose
// representative face has a symbol character map.
std::optional<std::size_t> find_arabic_family(std::span<const Family> families,
                                              std::span<const FaceRecord> faces);
std::optional<std::size_t> find_webdings_family(std::span<const Family> families);
std::optional<std::size_t> find_symbol_family(std::span<const Family> families,
                                              std::span<const FaceRecord> faces);

// Writes the screenshot as an 8-bit RGBA PNG with straight alpha (created or truncated, mode
// 0666 less the umask). The error is a text for the tour's error line.
Result<void, std::string> save_capture_image(const std::filesystem::path& path,
                                             const gui::ColorImage& image);

}  // namespace tolvane
