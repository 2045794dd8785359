// Tolvane Font: a bilingual English/Arabic font browser. The font audit, the version line or
// the window, as the command line says.

#include <string>
#include <vector>

#include "app/shell/entry.h"

int main(int argc, char** argv) {
  std::vector<std::string> args;
  args.reserve(static_cast<std::size_t>(argc > 0 ? argc : 0));
  for (int i = 0; i < argc; ++i) args.emplace_back(argv[i] != nullptr ? argv[i] : "");
  return tolvane::run_program(args);
}
