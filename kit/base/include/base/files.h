#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>

#include "base/io_error.h"
#include "base/result.h"

namespace tolvane {

// Owns one open file descriptor and closes it.
class UniqueFd {
 public:
  explicit UniqueFd(int fd = -1) noexcept : fd_(fd) {}
  UniqueFd(UniqueFd&& o) noexcept : fd_(std::exchange(o.fd_, -1)) {}
  UniqueFd& operator=(UniqueFd&& o) noexcept {
    if (this != &o) {
      reset();
      fd_ = std::exchange(o.fd_, -1);
    }
    return *this;
  }
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  ~UniqueFd() { reset(); }

  int get() const noexcept { return fd_; }
  bool valid() const noexcept { return fd_ >= 0; }
  int release() noexcept { return std::exchange(fd_, -1); }
  void reset() noexcept;

 private:
  int fd_;
};

// Reads a regular file whose size is at most `limit`: a larger one is refused from its size
// ("File exceeds its storage limit") without reading, anything but a regular file is refused
// ("Not a regular file"), and the open never blocks (a FIFO cannot stall the caller). Reads at
// most limit + 1 bytes, so a file that grew while it was read comes back longer than `limit`
// and the caller decides. `follow_links` false refuses a final symbolic link.
Result<std::string, IoError> read_regular_file(const std::filesystem::path& path,
                                               std::uint64_t limit, bool follow_links = true);

IoError storage_limit_error();

// Writes the whole text to `stream` and flushes it. Fails with the system's error (or "write
// error" when the stream sets none) when any of it was not written, as on a full device.
Result<void, IoError> write_whole_stream(std::FILE* stream, std::string_view text);

}  // namespace tolvane
