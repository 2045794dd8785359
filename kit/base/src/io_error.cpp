#include "base/io_error.h"

#include <cerrno>
#include <cstring>

namespace tolvane {

IoError io_error_from_errno(int errnum) {
  char buf[256];
  // GNU strerror_r returns the message pointer, which may or may not be buf.
  const char* msg = strerror_r(errnum, buf, sizeof buf);
  return IoError{errnum, msg ? std::string(msg) : std::string("unknown error")};
}

IoError last_io_error() {
  return io_error_from_errno(errno);
}

IoError io_error_with_text(std::string text, int errnum) {
  return IoError{errnum, std::move(text)};
}

}  // namespace tolvane
