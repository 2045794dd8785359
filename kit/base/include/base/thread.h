#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "base/io_error.h"
#include "base/result.h"

namespace tolvane {

// Starts `body` on a new detached thread named `name` (cut to the 15 bytes Linux keeps).
// When the system cannot start the thread, `body` is not run and its error is returned.
Result<void, IoError> spawn_detached(const std::string& name, std::function<void()> body);

// Destroys `value` on a thread of its own, or here when no thread can be started: a large
// structure built on other threads takes a while to free, and the caller need not wait.
template <class T>
void free_in_background(T value) {
  // The only owner travels with the thread's body.
  std::function<void()> body = [held = std::make_shared<T>(std::move(value))]() mutable {
    held.reset();
  };
  (void)spawn_detached("ambrel-free", std::move(body));
}

// Linux's thread-name form of `name`: at most 15 bytes, cut at a character boundary.
std::string os_thread_name(const std::string& name);

}  // namespace tolvane
