// The program under Xvfb, ended from outside while its first (cold) scan is parsing and hashing
// fonts on the index thread: its window destroyed by another client, its display connection
// killed, or a quit signal. Xlib's own error handlers end the process through exit(), whose
// static destructors pull OpenSSL from under the index thread (a crash in about one run of
// four). Every way must end with an exit status, never a signal or a sanitizer report: 1 when
// the window system went away, 0 for a quit.

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "spawned_program.h"
#include "test_support/temp_dir.h"

// Last: Xlib's macros (None, Bool, Status) would clash with the declarations above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace tolvane {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

enum class Way { DestroyWindow, KillClient, Terminate, Interrupt, Hangup };

const char* way_name(Way way) {
  switch (way) {
    case Way::DestroyWindow: return "window destroyed";
    case Way::KillClient: return "connection killed";
    case Way::Terminate: return "SIGTERM";
    case Way::Interrupt: return "SIGINT";
    case Way::Hangup: return "SIGHUP";
  }
  return "";
}

// The program with a fresh data directory and an empty home (so its scan is cold), its
// standard error on a pipe.
struct Program {
  pid_t pid = 0;
  int err = -1;
  std::string text;  // standard error so far

  Program(const testing::TempDir& home, const testing::TempDir& data) {
    const testing::SpawnedProgram child =
        testing::spawn_program(TOLVANE_PROGRAM, {{"HOME", home.path().string()},
                                                 {"AMBREL_DATA_DIR", data.path().string()},
                                                 {"AMBREL_TRACE_STARTUP", "1"}});
    EXPECT_NE(child.pid, 0);
    pid = child.pid;
    err = child.error_fd;
  }
  ~Program() {
    if (err >= 0) close(err);
  }

  // Reads what standard error has for up to `wait`; false once it has closed.
  bool read_for(std::chrono::milliseconds wait) {
    pollfd p{err, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(wait.count())) <= 0) return true;
    char buf[4096];
    const ssize_t n = read(err, buf, sizeof buf);
    if (n <= 0) return false;
    text.append(buf, static_cast<std::size_t>(n));
    return true;
  }

  bool wait_for_text(const std::string& needle, Clock::time_point deadline) {
    while (text.find(needle) == std::string::npos) {
      if (Clock::now() > deadline || !read_for(100ms)) return false;
    }
    return true;
  }

  // The exit status, reading standard error meanwhile; none when it did not end in time.
  std::optional<int> wait_for_exit(Clock::time_point deadline) {
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) != pid) {
      if (Clock::now() > deadline) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        return std::nullopt;
      }
      read_for(20ms);
    }
    for (int i = 0; i < 50 && read_for(100ms); ++i) {
    }
    return status;
  }
};

// The program's top-level window, found by the process id it announces.
std::optional<Window> window_of(Display* display, pid_t pid, Clock::time_point deadline) {
  const Atom wm_pid = XInternAtom(display, "_NET_WM_PID", False);
  while (Clock::now() < deadline) {
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    std::optional<Window> found;
    if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) {
      for (unsigned i = 0; i < count && !found; ++i) {
        Atom type = 0;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(display, children[i], wm_pid, 0, 1, False, XA_CARDINAL, &type,
                               &format, &items, &after, &data) == Success &&
            data != nullptr && items == 1 && format == 32 &&
            static_cast<pid_t>(*reinterpret_cast<unsigned long*>(data)) == pid)
          found = children[i];
        if (data != nullptr) XFree(data);
      }
      if (children != nullptr) XFree(children);
    }
    if (found) return found;
    std::this_thread::sleep_for(20ms);
  }
  return std::nullopt;
}

// Errors of our own requests (a window already gone) are not this test's concern.
int ignore_errors(Display*, XErrorEvent*) {
  return 0;
}

TEST(ProgramUnderXvfb, EveryWayOfEndingDuringAColdScanExitsCleanly) {
  if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no display";
  Display* display = XOpenDisplay(nullptr);
  ASSERT_NE(display, nullptr);
  XSetErrorHandler(ignore_errors);
  int during_scan = 0;
  int runs = 0;
  for (const auto delay : {0ms, 250ms, 700ms}) {
    for (const Way way :
         {Way::DestroyWindow, Way::KillClient, Way::Terminate, Way::Interrupt, Way::Hangup}) {
      SCOPED_TRACE(std::string(way_name(way)) + " " + std::to_string(delay.count()) + " ms");
      const testing::TempDir home, data;
      Program program(home, data);
      const auto deadline = Clock::now() + 120s;
      ASSERT_TRUE(program.wait_for_text("AMBREL_STARTUP first_frame_ms=", deadline))
          << program.text;
      const std::optional<Window> window = window_of(display, program.pid, deadline);
      ASSERT_TRUE(window) << program.text;
      const auto act_at = Clock::now() + delay;
      while (Clock::now() < act_at) program.read_for(10ms);
      if (program.text.find("AMBREL_LIBRARY ") == std::string::npos) ++during_scan;
      switch (way) {
        case Way::DestroyWindow: XDestroyWindow(display, *window); break;
        case Way::KillClient: XKillClient(display, *window); break;
        case Way::Terminate: kill(program.pid, SIGTERM); break;
        case Way::Interrupt: kill(program.pid, SIGINT); break;
        case Way::Hangup: kill(program.pid, SIGHUP); break;
      }
      XSync(display, False);
      const std::optional<int> status = program.wait_for_exit(Clock::now() + 60s);
      ++runs;
      ASSERT_TRUE(status) << "the program did not end\n" << program.text;
      const bool lost_window = way == Way::DestroyWindow || way == Way::KillClient;
      EXPECT_TRUE(WIFEXITED(*status)) << "status " << *status << "\n" << program.text;
      if (WIFEXITED(*status)) {
        EXPECT_EQ(WEXITSTATUS(*status), lost_window ? 1 : 0) << program.text;
      }
      EXPECT_EQ(program.text.find("Sanitizer"), std::string::npos) << program.text;
      EXPECT_EQ(program.text.find("runtime error"), std::string::npos) << program.text;
      std::printf("%s after %lld ms: status %d%s\n", way_name(way),
                  static_cast<long long>(delay.count()),
                  WIFEXITED(*status) ? WEXITSTATUS(*status) : -WTERMSIG(*status),
                  WIFEXITED(*status) ? "" : " (signal)");
    }
  }
  XCloseDisplay(display);
  EXPECT_EQ(runs, 15);
  // The point is the scan's threads at work: most endings must come before its library.
  EXPECT_GE(during_scan, runs / 2);
}

}  // namespace
}  // namespace tolvane
