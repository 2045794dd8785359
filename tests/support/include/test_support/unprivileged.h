#pragma once

// Runs a piece of a test where file permissions bind: the tests may run as root, for whom no
// folder is unreadable.

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace tolvane::testing {

inline constexpr uid_t kNobody = 65534;

// Runs `body` in a child process and returns the text it gives, or nothing when the child
// could not take the unprivileged user's place. As root, `tree` is handed to the user nobody
// and the child becomes that user before `body` runs; otherwise the child is this user.
inline std::optional<std::string> run_unprivileged(const std::filesystem::path& tree,
                                                   const std::function<std::string()>& body) {
  const bool root = ::geteuid() == 0;
  if (root) {
    if (::lchown(tree.c_str(), kNobody, kNobody) != 0) return std::nullopt;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(tree))
      if (::lchown(entry.path().c_str(), kNobody, kNobody) != 0) return std::nullopt;
  }
  int out[2];
  if (::pipe(out) != 0) return std::nullopt;
  const pid_t child = ::fork();
  if (child < 0) return std::nullopt;
  if (child == 0) {
    ::close(out[0]);
    if (root && (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0))
      ::_exit(3);
    const std::string text = body();
    std::size_t done = 0;
    while (done < text.size()) {
      const ssize_t w = ::write(out[1], text.data() + done, text.size() - done);
      if (w <= 0) ::_exit(4);
      done += static_cast<std::size_t>(w);
    }
    ::_exit(0);
  }
  ::close(out[1]);
  std::string text;
  char buffer[4096];
  for (ssize_t r; (r = ::read(out[0], buffer, sizeof buffer)) > 0;)
    text.append(buffer, static_cast<std::size_t>(r));
  ::close(out[0]);
  int status = 0;
  if (::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    return std::nullopt;
  return text;
}

}  // namespace tolvane::testing
