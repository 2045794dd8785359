/*
 * Turns a finished or failed audit into output and an exit status: failures go to `err` and give
 * 2, otherwise the report goes to `out` and audit_exit_status picks 0 or 1.
 */
#include "audit/audit_output.h"

#include <fmt/format.h>

#include "base/files.h"

namespace tolvane {

int audit_exit_status(const AuditReport& report) {
  // Zero faces counts as failing, so a directory without one parseable face gives 1, not 0.
  const bool failing = report.faces == 0 || report.unsafe_preview_faces != 0 ||
                       report.notdef_glyphs != 0 || report.fallback_glyphs != 0;
  return failing ? 1 : 0;
}

int write_audit_outcome(const Result<AuditReport, std::string>& outcome, std::FILE* out,
                        std::FILE* err) {
  if (!outcome) {
    fmt::print(err, "Font audit failed: {}\n", outcome.error());
    std::fflush(err);
    return 2;
  }
  auto json = serialize_audit_report(*outcome);
  if (!json) {
    fmt::print(err, "Cannot serialize font audit: {}\n", json.error());
    std::fflush(err);
    return 2;
  }
  json->push_back('\n');
  if (const auto written = write_whole_stream(out, *json); !written) {
    fmt::print(err, "Cannot write font audit: {}\n", written.error().text);
    std::fflush(err);
    return 2;
  }
  return audit_exit_status(*outcome);
}

}  // namespace tolvane
