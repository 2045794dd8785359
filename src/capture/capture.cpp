#include "capture/capture.h"

#include <system_error>

#include "app/app_state.h"

namespace tolvane {

std::optional<CaptureState> capture_from_env(const Environment& env, MonoTime now,
                                             const LineSink& err) {
  const std::optional<std::string> dir = env.get("AMBREL_SCREENSHOT_DIR");
  if (!dir) return std::nullopt;
  CaptureState capture;
  capture.dir = *dir;
  std::error_code ec;
  std::filesystem::create_directories(capture.dir, ec);
  if (ec || !std::filesystem::is_directory(capture.dir, ec)) {
    if (!ec) ec = std::make_error_code(std::errc::not_a_directory);
    if (err) err("AMBREL_CAPTURE error=" + ec.message());
    return std::nullopt;
  }
  capture.save_images = env.get("AMBREL_CAPTURE_IMAGES") != std::optional<std::string>("0");
  capture.stage_started = now;
  return capture;
}

void capture_frame(AppState& state, gui::Context& ctx) {
  // The scenes, their readiness and the saving of images come with the tour itself.
  (void)state;
  (void)ctx;
}

}  // namespace tolvane
