/*
 * Flushes all stdio output, then exits without running atexit handlers or static destructors.
 */
#include "base/process_exit.h"

#include <unistd.h>

#include <cstdio>

namespace tolvane {

void leave_process(int status) noexcept {
  std::fflush(nullptr);
  ::_exit(status);
}

}  // namespace tolvane
