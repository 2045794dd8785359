#pragma once

#include <functional>
#include <string>

namespace tolvane {

// Starts `body` on a new detached thread named `name` (cut to the 15 bytes Linux keeps).
// Returns false when the thread could not be started; `body` is then not run.
bool spawn_detached(const std::string& name, std::function<void()> body);

// Linux's thread-name form of `name`: at most 15 bytes, cut at a character boundary.
std::string os_thread_name(const std::string& name);

}  // namespace tolvane
