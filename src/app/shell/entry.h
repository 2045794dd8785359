#pragma once

// The entry point's decisions: the font audit, the version line, or the window.

#include <cstdio>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <variant>

#include "base/clock.h"
#include "base/environment.h"
#include "gui/runner.h"

namespace tolvane {

struct AppState;

// What a program adds to the window once its state exists (the screenshot tour sets up its
// end-of-frame step here).
using WindowSetup = std::function<void(AppState& state)>;

// What the command line asks for.
struct AuditCommand {
  std::string dir;  // the argument after the first "--audit-fonts", or the default directory
};
struct VersionCommand {};
struct WindowCommand {};
using Command = std::variant<AuditCommand, VersionCommand, WindowCommand>;

inline constexpr std::string_view kDefaultAuditDir = "C:/Windows/Fonts";

// The first "--audit-fonts" anywhere (the program's path included) wins, then any "--version";
// every other argument is ignored. Arguments are compared as exact bytes.
Command parse_command_line(std::span<const std::string> args);

// "Tolvane Font 0.1.0 r4 Alpha".
std::string version_line();

// The version line and a newline on `out`; 0, or 1 with "Cannot write the version line: {}" on
// `err` when it could not be written whole.
int write_version_line(std::FILE* out, std::FILE* err);

// The window: title, identifier, 1280 x 840 (1646 x 1067 when AMBREL_SCREENSHOT_DIR is set, to
// any value), at least 760 x 520.
gui::NativeOptions window_options(const Environment& env);

// Before each frame: the largest texture side becomes 2048, or the smaller of its value and 2048.
void cap_max_texture_side(gui::RawInput& input);

// The application object the runner drives.
std::unique_ptr<gui::App> create_app(gui::CreationContext& cc, MonoTime started,
                                     const WindowSetup& setup = {});

// The runner's start error as the program prints it after "Error: ".
std::string run_error_debug_text(const gui::RunError& error);

// The whole program: returns the exit status of the audit or the version line. The window ends
// the process itself (leave_process), since its worker threads may still be running.
int run_program(std::span<const std::string> args, const WindowSetup& setup = {});

}  // namespace tolvane
