/*
 * Filesystem helpers for tests. TempDir makes a fresh directory under /tmp when built and deletes
 * it with all its contents when destroyed. The free functions write and read whole files as raw
 * bytes, and they create large files whose only written data is a short header.
 */
#include "test_support/temp_dir.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <stdexcept>

namespace tolvane::testing {

TempDir::TempDir() {
  // mkdtemp replaces the X characters in place, so the template must be a writable array.
  char name[] = "/tmp/tolvane-test-XXXXXX";
  if (!mkdtemp(name)) throw std::runtime_error("mkdtemp failed");
  path_ = name;
}

TempDir::~TempDir() {
  // The error_code overload stops remove_all from throwing, so the destructor cannot throw.
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

void write_file(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void write_sparse_file(const std::filesystem::path& path, std::span<const std::uint8_t> head,
                       std::uint64_t size) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) throw std::runtime_error("cannot create " + path.string());
  // ftruncate extends the file to its full size without writing the rest. A 16-byte head with size
  // 4096 gives a 4096-byte file. A size no larger than the head leaves the file as the head alone.
  const bool written = ::write(fd, head.data(), head.size()) == static_cast<ssize_t>(head.size()) &&
                       (size <= head.size() || ::ftruncate(fd, static_cast<off_t>(size)) == 0);
  ::close(fd);
  if (!written) throw std::runtime_error("cannot write " + path.string());
}

}  // namespace tolvane::testing
