#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace tolvane {

// Read access to environment variables. Code that reads the environment takes a
// `const Environment&` defaulting to `process_environment()`, so tests never call setenv.
class Environment {
 public:
  virtual ~Environment() = default;
  // The variable's value (possibly empty), or nothing when it is not set.
  virtual std::optional<std::string> get(std::string_view name) const = 0;
};

// The real process environment.
const Environment& process_environment();

// A fixed set of variables, for tests.
class MapEnvironment final : public Environment {
 public:
  MapEnvironment() = default;
  MapEnvironment(std::initializer_list<std::pair<const std::string, std::string>> vars)
      : vars_(vars) {}

  std::optional<std::string> get(std::string_view name) const override {
    auto it = vars_.find(std::string(name));
    if (it == vars_.end()) return std::nullopt;
    return it->second;
  }
  void set(std::string name, std::string value) { vars_[std::move(name)] = std::move(value); }
  void unset(const std::string& name) { vars_.erase(name); }

 private:
  std::map<std::string, std::string> vars_;
};

// The current user's home directory from the password database, when it has one.
std::optional<std::string> password_database_home();

}  // namespace tolvane
