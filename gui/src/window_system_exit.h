#pragma once

// How the window's process ends when its window system goes away under it.

namespace tolvane::gui {

// A lost X display or an X protocol error ends the process with status 1 through
// leave_process, after one line on standard error. Xlib's own handlers call exit(), whose
// static destructors would run under the application's detached worker threads. Xlib is loaded
// at run time by SDL; without it (a Wayland-only system) nothing is installed. Once per
// process; call before the video system starts.
void install_x11_exit_handlers();

// While alive, a hangup closes the window as SIGTERM does (SDL turns that into a quit), unless
// the process was started with SIGHUP ignored.
class HangupAsQuit {
 public:
  HangupAsQuit();
  ~HangupAsQuit();
  HangupAsQuit(const HangupAsQuit&) = delete;
  HangupAsQuit& operator=(const HangupAsQuit&) = delete;

 private:
  bool installed_ = false;
};

}  // namespace tolvane::gui
