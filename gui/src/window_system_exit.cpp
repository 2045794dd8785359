/*
 * Routes the two ways the window system can end the process, plus a hangup, to controlled exits.
 * install_x11_exit_handlers looks up Xlib's handler setters at run time and points them at two
 * functions that print one line and call leave_process(1). HangupAsQuit, for its lifetime, turns
 * SIGHUP's default action into a SIGTERM to the process itself.
 */
#include "window_system_exit.h"

#include <X11/Xlib.h>
#include <dlfcn.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <mutex>

#include "base/process_exit.h"

namespace tolvane::gui {
namespace {

int on_io_error(Display*) {
  std::fputs("Error: the connection to the window system was lost\n", stderr);
  leave_process(1);
}

int on_protocol_error(Display*, XErrorEvent* event) {
  std::fprintf(stderr, "Error: the window system refused request %u.%u (X error %u)\n",
               static_cast<unsigned>(event->request_code), static_cast<unsigned>(event->minor_code),
               static_cast<unsigned>(event->error_code));
  leave_process(1);
}

// kill and getpid are async-signal-safe, so the handler may call them.
void forward_hangup(int) {
  ::kill(::getpid(), SIGTERM);
}

}  // namespace

void install_x11_exit_handlers() {
  static std::once_flag once;
  std::call_once(once, [] {
    // The same library SDL opens next (one copy per process): the handlers are process-wide.
    void* x11 = ::dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
    if (x11 == nullptr) return;
    using SetError = XErrorHandler (*)(XErrorHandler);
    using SetIoError = XIOErrorHandler (*)(XIOErrorHandler);
    const auto set_error = reinterpret_cast<SetError>(::dlsym(x11, "XSetErrorHandler"));
    const auto set_io_error = reinterpret_cast<SetIoError>(::dlsym(x11, "XSetIOErrorHandler"));
    if (set_error != nullptr) set_error(on_protocol_error);
    if (set_io_error != nullptr) set_io_error(on_io_error);
    // The library stays loaded: the handlers live in it.
  });
}

HangupAsQuit::HangupAsQuit() {
  struct sigaction current {};
  // Only a SIGHUP left at its default action is taken over. If the query fails, or the process was
  // started with it ignored or another handler set, the constructor changes nothing and installed_
  // stays false, so the destructor restores nothing either.
  if (::sigaction(SIGHUP, nullptr, &current) != 0 || current.sa_handler != SIG_DFL) return;
  struct sigaction forward {};
  forward.sa_handler = forward_hangup;
  ::sigemptyset(&forward.sa_mask);
  // sa_flags stays zero and sa_mask empty, so no other signal is blocked while the handler runs.
  installed_ = ::sigaction(SIGHUP, &forward, nullptr) == 0;
}

HangupAsQuit::~HangupAsQuit() {
  if (!installed_) return;
  struct sigaction restore {};
  restore.sa_handler = SIG_DFL;
  ::sigemptyset(&restore.sa_mask);
  ::sigaction(SIGHUP, &restore, nullptr);
}

}  // namespace tolvane::gui
