/*
 * Program entry. Arguments choose a font audit, a version line or the window; the first two finish
 * without a window. For the window, the native runner's creation callback builds AppState, lets
 * the optional setup adjust it and wraps it in TolvaneApp. TolvaneApp runs update_frame every
 * frame and caps the texture size in raw input. Both outcomes end through leave_process rather
 * than a normal return.
 */
#include "app/shell/entry.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstdio>

#include "app/shared/product.h"
#include "app/shell/app_state.h"
#include "app/shell/frame.h"
#include "audit/audit_cli.h"
#include "base/files.h"
#include "base/process_exit.h"

namespace tolvane {

namespace {

constexpr int kMaxTextureSide = 2048;

class TolvaneApp final : public gui::App {
 public:
  explicit TolvaneApp(AppState state) : state_(std::move(state)) {}

  void update(gui::Context& ctx) override { update_frame(state_, ctx); }

  void raw_input_hook(gui::Context& ctx, gui::RawInput& input) override {
    (void)ctx;
    // Done on every frame's input, so a backend value never exceeds the cap.
    cap_max_texture_side(input);
  }

  std::array<float, 4> clear_color() const override {
    // Near-black with alpha 180/255, so the clear colour is partly transparent.
    return {8.0f / 255.0f, 8.0f / 255.0f, 8.0f / 255.0f, 180.0f / 255.0f};
  }

 private:
  AppState state_;
};

}  // namespace

void cap_max_texture_side(gui::RawInput& input) {
  // A smaller backend limit is kept: 8192 becomes 2048, 1024 stays 1024, and an unknown limit
  // becomes 2048.
  input.max_texture_side =
      input.max_texture_side ? std::min(*input.max_texture_side, kMaxTextureSide) : kMaxTextureSide;
}

Command parse_command_line(std::span<const std::string> args) {
  // --audit-fonts wins over --version wherever each appears. The argument after it is taken as the
  // directory even if it is another flag; when it is last, the default directory is used.
  const auto audit = std::find(args.begin(), args.end(), "--audit-fonts");
  if (audit != args.end()) {
    const auto dir = std::next(audit);
    return AuditCommand{dir != args.end() ? *dir : std::string(kDefaultAuditDir)};
  }
  if (std::find(args.begin(), args.end(), "--version") != args.end()) return VersionCommand{};
  return WindowCommand{};
}

std::string version_line() {
  return fmt::format("{} {} {}", kProductName, kProductVersion, kReleaseStage);
}

int write_version_line(std::FILE* out, std::FILE* err) {
  if (const auto written = write_whole_stream(out, version_line() + "\n"); !written) {
    fmt::print(err, "Cannot write the version line: {}\n", written.error().text);
    std::fflush(err);
    return 1;
  }
  return 0;
}

gui::NativeOptions window_options(const Environment& env) {
  gui::NativeOptions options;
  options.title = std::string(kProductName);
  options.app_id = std::string(kApplicationId);
  options.inner_size =
      env.get("AMBREL_SCREENSHOT_DIR") ? gui::Vec2{1646.0f, 1067.0f} : gui::Vec2{1280.0f, 840.0f};
  options.min_inner_size = {760.0f, 520.0f};
  return options;
}

std::unique_ptr<gui::App> create_app(gui::CreationContext& cc, MonoTime started,
                                     const WindowSetup& setup) {
  AppState state = new_app_state(cc.ctx, started);
  // An empty setup leaves the state as built.
  if (setup) setup(state);
  return std::make_unique<TolvaneApp>(std::move(state));
}

std::string run_error_debug_text(const gui::RunError& error) {
  std::string quoted;
  // Quotes and backslashes are escaped, so a"b prints as a\"b inside the quoted message.
  for (const char c : error.message) {
    if (c == '"' || c == '\\') quoted += '\\';
    quoted += c;
  }
  return fmt::format("RunError {{ message: \"{}\" }}", quoted);
}

int run_program(std::span<const std::string> args, const WindowSetup& setup) {
  const Command command = parse_command_line(args);
  if (const auto* audit = std::get_if<AuditCommand>(&command)) {
    const int status = run_audit_command(audit->dir);
    // Flushed here because the audit's status is returned without a further write.
    std::fflush(stdout);
    return status;
  }
  if (std::holds_alternative<VersionCommand>(command)) return write_version_line(stdout, stderr);
  // Taken before the window exists, so the start-up trace includes window creation.
  const MonoTime started = system_monotonic_clock().now();
  const gui::NativeOptions options = window_options(Environment::process());
  auto ran = gui::run_native(kProductName, options, [started, &setup](gui::CreationContext& cc) {
    return create_app(cc, started, setup);
  });
  if (!ran) {
    // Written with fwrite in a single call.
    const std::string line = "Error: " + run_error_debug_text(ran.error()) + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
    leave_process(1);
  }
  // The scan, preview and character-map threads may still be running: the process ends
  // without tearing down the libraries they use.
  leave_process(0);
}

}  // namespace tolvane
