#include "audit/audit_output.h"

#include <fmt/format.h>

#include <cerrno>
#include <cstring>

namespace tolvane {

int audit_exit_status(const AuditReport& report) {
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
  errno = 0;
  const bool written = std::fwrite(json->data(), 1, json->size(), out) == json->size();
  const bool flushed = std::fflush(out) == 0;
  if (!written || !flushed || std::ferror(out)) {
    const int error = errno;
    char buf[256];
    fmt::print(err, "Cannot write font audit: {}\n",
               error != 0 ? strerror_r(error, buf, sizeof buf) : "write error");
    std::fflush(err);
    return 2;
  }
  return audit_exit_status(*outcome);
}

}  // namespace tolvane
