/*
 * Builds the line sink that appends a newline to each line and writes both to standard error in a
 * single fwrite.
 */
#include "app/shell/line_sink.h"

#include <cstdio>
#include <string>

namespace tolvane {

LineSink stderr_line_sink() {
  return [](std::string_view line) {
    std::string text(line);
    text += '\n';
    std::fwrite(text.data(), 1, text.size(), stderr);
  };
}

}  // namespace tolvane
