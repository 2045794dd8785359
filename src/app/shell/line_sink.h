#pragma once

#include <functional>
#include <string_view>

namespace tolvane {

// Where the window writes its lines for standard error (the start-up trace, the tour's lines):
// standard error in the program, a buffer in tests. Each call is one line, without its newline.
using LineSink = std::function<void(std::string_view line)>;

// Writes each line and a newline to standard error.
LineSink stderr_line_sink();

}  // namespace tolvane
