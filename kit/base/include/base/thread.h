#pragma once

#include <functional>
#include <string>

#include "base/io_error.h"
#include "base/result.h"

namespace tolvane {

// Starts `body` on a new detached thread named `name` (cut to the 15 bytes Linux keeps).
// When the system cannot start the thread, `body` is not run and its error is returned.
Result<void, IoError> spawn_detached(const std::string& name, std::function<void()> body);

// Linux's thread-name form of `name`: at most 15 bytes, cut at a character boundary.
std::string os_thread_name(const std::string& name);

}  // namespace tolvane
