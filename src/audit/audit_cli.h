#pragma once

#include <string>

namespace tolvane {

// The font audit of `dir` as the command line runs it: the report on standard output, failures
// on standard error. Returns the process exit status (0, 1 or 2).
int run_audit_command(const std::string& dir);

}  // namespace tolvane
