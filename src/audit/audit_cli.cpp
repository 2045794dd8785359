#include "audit/audit_cli.h"

#include <cstdio>

namespace tolvane {

int run_audit_command(const std::string& dir) {
  (void)dir;
  std::fputs("Font audit failed: the font audit is not built\n", stderr);
  return 2;
}

}  // namespace tolvane
