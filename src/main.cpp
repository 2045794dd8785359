// Tolvane Font: a bilingual English/Arabic font browser. The font audit, the version line or
// the window, as the command line says; the window takes the screenshot tour when
// AMBREL_SCREENSHOT_DIR asks for it.

#include <string>
#include <vector>

#include "app/shell/entry.h"
#include "capture/capture.h"

int main(int argc, char** argv) {
  std::vector<std::string> args;
  args.reserve(static_cast<std::size_t>(argc > 0 ? argc : 0));
  for (int i = 0; i < argc; ++i) args.emplace_back(argv[i] != nullptr ? argv[i] : "");
  return tolvane::run_program(args,
                              [](tolvane::AppState& state) { tolvane::start_capture_tour(state); });
}
