#pragma once

#include <string>

namespace tolvane {

// An operating-system error: the errno value and its text. `text` is what users and logs see;
// errors the program raises itself (not from a system call) carry errnum 0 and their own text.
struct IoError {
  int errnum = 0;
  std::string text;

  bool operator==(const IoError&) const = default;
};

// The error for errno value `errnum`, with the system's own message.
IoError io_error_from_errno(int errnum);

// The error for the current errno.
IoError last_io_error();

// An error raised by the program itself with a fixed text.
IoError io_error_with_text(std::string text, int errnum = 0);

}  // namespace tolvane
