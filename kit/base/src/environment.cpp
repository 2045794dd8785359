/*
 * Answers lookups from a fixed shared set of variables when one was given, otherwise from the live
 * process environment through getenv, and reads the user's home directory from the password
 * database.
 */
#include "base/environment.h"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

namespace tolvane {

// A null set is what makes get read the process environment.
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
  const std::string key(name);
  const char* value = std::getenv(key.c_str());
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

std::optional<std::string> password_database_home() {
  long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  // sysconf returns -1 when the system sets no bound; 16384 bytes is then the first buffer.
  if (size <= 0) size = 16384;
  std::vector<char> buf(static_cast<std::size_t>(size));
  passwd pw{};
  passwd* result = nullptr;
  // Doubles the buffer while the entry does not fit, up to 1 MiB: 16384, then 32768, 65536 and so
  // on.
  while (getpwuid_r(getuid(), &pw, buf.data(), buf.size(), &result) == ERANGE &&
         buf.size() < (1u << 20))
    buf.resize(buf.size() * 2);
  // An empty home field counts as no home.
  if (!result || !result->pw_dir || result->pw_dir[0] == '\0') return std::nullopt;
  return std::string(result->pw_dir);
}

}  // namespace tolvane
