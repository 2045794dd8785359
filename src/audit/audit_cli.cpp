#include "audit/audit_cli.h"

#include <csignal>

#include "audit/audit_output.h"
#include "audit/font_audit.h"

namespace tolvane {

int run_audit_command(const std::string& dir) {
  // A reader that went away must be an error the audit reports, not a signal that ends it.
  std::signal(SIGPIPE, SIG_IGN);
  return write_audit_outcome(run_font_audit(dir), stdout, stderr);
}

}  // namespace tolvane
