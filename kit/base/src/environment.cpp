#include "base/environment.h"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

namespace tolvane {
namespace {

class ProcessEnvironment final : public Environment {
 public:
  std::optional<std::string> get(std::string_view name) const override {
    const char* v = std::getenv(std::string(name).c_str());
    if (!v) return std::nullopt;
    return std::string(v);
  }
};

}  // namespace

const Environment& process_environment() {
  static const Environment& env = *new ProcessEnvironment();
  return env;
}

std::optional<std::string> password_database_home() {
  long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  if (size <= 0) size = 16384;
  std::vector<char> buf(static_cast<std::size_t>(size));
  passwd pw{};
  passwd* result = nullptr;
  while (getpwuid_r(getuid(), &pw, buf.data(), buf.size(), &result) == ERANGE &&
         buf.size() < (1u << 20))
    buf.resize(buf.size() * 2);
  if (!result || !result->pw_dir || result->pw_dir[0] == '\0') return std::nullopt;
  return std::string(result->pw_dir);
}

}  // namespace tolvane
