#pragma once

// The screenshot tour: with AMBREL_SCREENSHOT_DIR set, the window waits for the scan, then
// sets up fixed scenes in both interface languages and saves a screenshot of each.

#include <cstdint>
#include <filesystem>
#include <optional>

#include "app/line_sink.h"
#include "base/clock.h"
#include "base/environment.h"
#include "gui/context.h"

namespace tolvane {

struct AppState;

struct CaptureState {
  std::filesystem::path dir;  // AMBREL_SCREENSHOT_DIR
  MonoTime stage_started;     // a stage longer than 45 s ends the tour
  std::optional<MonoTime> ready_since;
  std::uint64_t scene = 0;  // 12 once every scene is done
  bool prepared = false;
  bool screenshot_requested = false;
  bool save_images = true;  // false when AMBREL_CAPTURE_IMAGES is "0"
};

// The tour's settings: nothing without AMBREL_SCREENSHOT_DIR, or when its directory cannot be
// created (then "AMBREL_CAPTURE error={}" goes to `err`).
std::optional<CaptureState> capture_from_env(const Environment& env, MonoTime now,
                                             const LineSink& err);

// The tour's step of a frame, run at the end of the frame while `state.capture` is present.
void capture_frame(AppState& state, gui::Context& ctx);

}  // namespace tolvane
