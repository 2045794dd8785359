#pragma once

// Fonts, directories and a process runner for the audit's tests.

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "test_support/glyph_tables.h"
#include "test_support/sfnt_builder.h"
#include "test_support/temp_dir.h"

extern char** environ;

namespace tolvane::testing {

// Glyph i > 0 is a rectangle whose size grows with i, so every glyph has its own ink.
inline Bytes audit_block_glyph(int i) {
  return outline_glyph({rectangle(100, 0, static_cast<std::int16_t>(300 + 10 * (i % 40)),
                                  static_cast<std::int16_t>(200 + 10 * (i % 50)))});
}

// Code points from `first` on, one per glyph 1..count.
inline std::map<std::uint32_t, std::uint16_t> consecutive_map(std::uint32_t first, int count) {
  std::map<std::uint32_t, std::uint16_t> map;
  for (int g = 1; g <= count; ++g) map[first + g - 1] = static_cast<std::uint16_t>(g);
  return map;
}

// A face whose glyphs 1..n (n = the map's largest glyph) are blocks, mapped by a (platform,
// encoding) format 4 subtable.
inline std::vector<Table> block_face_tables(const std::map<std::uint32_t, std::uint16_t>& map,
                                            std::uint16_t platform = 3, std::uint16_t encoding = 1,
                                            const std::string& family = "Audit Test") {
  int count = 0;
  for (const auto& [c, g] : map) count = std::max<int>(count, g);
  std::vector<Bytes> glyphs{Bytes{}};
  for (int i = 1; i <= count; ++i) glyphs.push_back(audit_block_glyph(i));
  return outline_font_tables(glyphs, {{platform, encoding, cmap_format4(map)}}, family);
}

inline Bytes block_face(const std::map<std::uint32_t, std::uint16_t>& map) {
  return build_sfnt(block_face_tables(map));
}

// Printable ASCII, U+0020..U+007E: a face that covers only Latin.
inline Bytes latin_face() {
  return block_face(consecutive_map(0x20, 95));
}

// The lower-case letters a..z only.
inline Bytes lowercase_face() {
  return block_face(consecutive_map('a', 26));
}

inline std::string as_text(const Bytes& bytes) {
  return std::string(bytes.begin(), bytes.end());
}

inline void write_font(const std::filesystem::path& path, const Bytes& bytes) {
  write_file(path, as_text(bytes));
}

struct ProcessResult {
  int status = -1;  // exit status, or -1 when the process did not exit normally
  std::string out;
  std::string err;
};

// Runs `program` with `args`; standard output goes to a file, or with `closed_stdout` into a
// pipe whose reading end is already closed.
inline ProcessResult run_process(const std::string& program, const std::vector<std::string>& args,
                                 bool closed_stdout = false) {
  TempDir dir;
  const std::string out_path = dir / "out";
  const std::string err_path = dir / "err";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  int pipe_fds[2] = {-1, -1};
  if (closed_stdout) {
    if (::pipe2(pipe_fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    ::close(pipe_fds[0]);
    posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], 1);
  } else {
    posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
  }
  posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  std::vector<std::string> all{program};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (pipe_fds[1] >= 0) ::close(pipe_fds[1]);
  if (spawned != 0) throw std::runtime_error("spawn");
  int wstatus = 0;
  while (::waitpid(pid, &wstatus, 0) < 0 && errno == EINTR) {
  }
  ProcessResult result;
  result.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
  if (!closed_stdout) result.out = read_file(out_path);
  result.err = read_file(err_path);
  return result;
}

#ifdef TOLVANE_PROGRAM
// The program run as "tolvane-font --audit-fonts DIR", or with "--audit-fonts" last.
inline ProcessResult run_audit_program(const std::optional<std::string>& dir,
                                       bool closed_stdout = false) {
  std::vector<std::string> args{"--audit-fonts"};
  if (dir) args.push_back(*dir);
  return run_process(TOLVANE_PROGRAM, args, closed_stdout);
}
#endif

}  // namespace tolvane::testing
