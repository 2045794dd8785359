/*
 * Implements the descriptor owner and whole-file reading and writing. read_regular_file opens
 * without blocking, checks the type and size through the open descriptor, and reads into a buffer
 * sized from that size plus one, growing it to limit + 1 only when the file keeps going.
 */
#include "base/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "base/memory.h"

namespace tolvane {

void UniqueFd::reset() noexcept {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

IoError storage_limit_error() {
  return io_error_with_text("File exceeds its storage limit", EFBIG);
}

Result<std::string, IoError> read_regular_file(const std::filesystem::path& path,
                                               std::uint64_t limit, bool follow_links) {
  const int flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | (follow_links ? 0 : O_NOFOLLOW);
  UniqueFd fd(::open(path.c_str(), flags));
  if (!fd.valid()) return fail(last_io_error());
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return fail(last_io_error());
  if (!S_ISREG(st.st_mode)) return fail(io_error_with_text("Not a regular file", EINVAL));
  // fstat on the open descriptor, not on the path, so the checks apply to the very file that is
  // read.
  if (static_cast<std::uint64_t>(st.st_size) > limit) return fail(storage_limit_error());

  // One byte more than the size promised shows whether the file grew.
  const std::uint64_t cap = limit + 1;
  // For a 100-byte file and a limit of 1000 this is 101, so a read of 100 bytes followed by a read
  // of 0 ends the loop without any growth.
  const auto expected = static_cast<std::size_t>(std::min<std::uint64_t>(st.st_size + 1, cap));
  std::string bytes;
  bytes.reserve(expected);
  // Pages are made present before resize writes its zero fill over them.
  prefault_pages(bytes.data(), expected);
  bytes.resize(expected);
  std::size_t size = 0;
  while (size < cap) {
    // Reached only when the file outgrew its fstat size; the buffer then grows to cap, so no more
    // than limit + 1 bytes are ever read.
    if (size == bytes.size()) bytes.resize(static_cast<std::size_t>(cap));
    const ssize_t n = ::read(fd.get(), bytes.data() + size, bytes.size() - size);
    if (n < 0) {
      // A read cut short by a signal is retried, not reported.
      if (errno == EINTR) continue;
      return fail(last_io_error());
    }
    if (n == 0) break;
    size += static_cast<std::size_t>(n);
  }
  bytes.resize(size);
  return bytes;
}

Result<void, IoError> write_whole_stream(std::FILE* stream, std::string_view text) {
  // Cleared so that a value left by an earlier call is not mistaken for this write's error.
  errno = 0;
  const bool written = std::fwrite(text.data(), 1, text.size(), stream) == text.size();
  const bool flushed = std::fflush(stream) == 0;
  if (written && flushed && !std::ferror(stream)) return {};
  return fail(errno != 0 ? last_io_error() : io_error_with_text("write error"));
}

}  // namespace tolvane
