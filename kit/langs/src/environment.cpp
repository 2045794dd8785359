/*
 * Looks up variables either in a fixed map taken by with() or, for process(), in the live process
 * environment through getenv. A name that is absent gives nullopt in both modes.
 */
#include "langs/environment.h"

#include <cstdlib>

namespace tolvane {

Environment Environment::process() {
  return Environment(nullptr);
}

Environment Environment::with(Variables variables) {
  return Environment(std::make_shared<const Variables>(std::move(variables)));
}

std::optional<std::string> Environment::get(std::string_view name) const {
  if (fixed_) {
    const auto it = fixed_->find(name);
    if (it == fixed_->end()) return std::nullopt;
    return it->second;
  }
  // getenv needs a NUL-terminated string, and a string_view may not have one, so the name is
  // copied first.
  const std::string key(name);
  const char* value = std::getenv(key.c_str());
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

}  // namespace tolvane
