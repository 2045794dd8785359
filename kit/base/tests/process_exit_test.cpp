#include "base/process_exit.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

namespace tolvane {
namespace {

// Written by the child's atexit handler and static destructor, which must not run.
int g_teardown_pipe = -1;

struct Teardown {
  ~Teardown() {
    if (g_teardown_pipe >= 0) (void)::write(g_teardown_pipe, "D", 1);
  }
};

std::string read_all(int fd) {
  std::string out;
  char buf[256];
  ssize_t n;
  while ((n = ::read(fd, buf, sizeof buf)) > 0) out.append(buf, static_cast<std::size_t>(n));
  return out;
}

TEST(LeaveProcess, FlushesOutputAndRunsNoTeardownUnderRunningThreads) {
  int out[2], teardown[2];
  ASSERT_EQ(::pipe(out), 0);
  ASSERT_EQ(::pipe(teardown), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(out[0]);
    ::close(teardown[0]);
    ::dup2(out[1], STDOUT_FILENO);
    g_teardown_pipe = teardown[1];
    static Teardown teardown_object;
    std::atexit([] { (void)::write(g_teardown_pipe, "A", 1); });
    // A worker that never stops, as a scan in the middle of a file would be.
    static std::atomic<bool> spinning{true};
    std::thread([] {
      while (spinning.load()) std::this_thread::yield();
    }).detach();
    std::fputs("buffered line", stdout);  // no newline: still in the stdio buffer
    leave_process(3);
  }
  ::close(out[1]);
  ::close(teardown[1]);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 3);
  EXPECT_EQ(read_all(out[0]), "buffered line");
  EXPECT_EQ(read_all(teardown[0]), "");
  ::close(out[0]);
  ::close(teardown[0]);
}

}  // namespace
}  // namespace tolvane
