#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace tolvane {

// Where code reads environment variables: the live process environment in production, a fixed
// set of variables in tests (so no test calls setenv). Copyable and cheap to copy, so a
// detached thread can own its own copy.
class Environment {
 public:
  using Variables = std::map<std::string, std::string, std::less<>>;

  // Reads the process environment at each lookup.
  static Environment process();
  // Only these variables are set.
  static Environment with(Variables variables);

  // The raw bytes of a variable (possibly empty), or nothing when it is unset.
  std::optional<std::string> get(std::string_view name) const;

 private:
  explicit Environment(std::shared_ptr<const Variables> fixed) : fixed_(std::move(fixed)) {}

  std::shared_ptr<const Variables> fixed_;  // null: the process environment
};

// The current user's home directory from the password database, when it has one.
std::optional<std::string> password_database_home();

}  // namespace tolvane
