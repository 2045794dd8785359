#pragma once

// What the command line makes of the audit's outcome: the report on standard output, failures
// on standard error, and the exit status.

#include <cstdio>
#include <string>

#include "audit/font_audit.h"
#include "base/result.h"

namespace tolvane {

// 1 when the report counts no face, or any unsafe preview face, .notdef glyph or fallback
// glyph; 0 otherwise.
int audit_exit_status(const AuditReport& report);

// Prints the outcome and gives the exit status. An error text: "Font audit failed: {}" on `err`
// and 2. A report that cannot be written as JSON: "Cannot serialize font audit: {}" and 2.
// Otherwise the JSON and one newline on `out`, flushed before the status is decided, so a
// failed write gives "Cannot write font audit: {}" and 2; then audit_exit_status.
int write_audit_outcome(const Result<AuditReport, std::string>& outcome, std::FILE* out,
                        std::FILE* err);

}  // namespace tolvane
