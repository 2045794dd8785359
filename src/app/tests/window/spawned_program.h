#pragma once

// The program itself as a child process of a window test: the display and sanitizer settings
// of the test's environment and the given variables, standard output to /dev/null and
// standard error on a pipe.

#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace tolvane::testing {

struct SpawnedProgram {
  pid_t pid = 0;      // 0 when it could not be started
  int error_fd = -1;  // the read end of its standard error
};

inline SpawnedProgram spawn_program(const std::string& program,
                                    const std::map<std::string, std::string>& extra) {
  std::vector<std::string> vars;
  for (const char* keep : {"DISPLAY", "XAUTHORITY", "LIBGL_ALWAYS_SOFTWARE", "ASAN_OPTIONS",
                           "UBSAN_OPTIONS", "LSAN_OPTIONS", "PATH"}) {
    if (const char* v = std::getenv(keep)) vars.push_back(std::string(keep) + "=" + v);
  }
  for (const auto& [k, v] : extra) vars.push_back(k + "=" + v);
  std::vector<char*> envp;
  for (std::string& v : vars) envp.push_back(v.data());
  envp.push_back(nullptr);

  int err_pipe[2];
  if (pipe2(err_pipe, O_CLOEXEC) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, err_pipe[1], 2);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  std::string path = program;
  char* argv[] = {path.data(), nullptr};
  SpawnedProgram spawned;
  if (posix_spawn(&spawned.pid, path.c_str(), &actions, nullptr, argv, envp.data()) != 0)
    spawned.pid = 0;
  posix_spawn_file_actions_destroy(&actions);
  close(err_pipe[1]);
  if (spawned.pid == 0) {
    close(err_pipe[0]);
    return {};
  }
  spawned.error_fd = err_pipe[0];
  return spawned;
}

}  // namespace tolvane::testing
