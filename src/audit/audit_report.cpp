/*
 * Holds the report's shared pieces: the table of its 22 counters, the capped issue list, and the
 * JSON descriptions of an issue and a report. The counter table is what font_audit.cpp walks to
 * sum file parts (add_counts) and to encode and decode worker records (encode_part, decode_part).
 * The JSON records separately fix the key order of the printed report.
 */
#include <tuple>

#include "audit/font_audit.h"
#include "json/json.h"

namespace tolvane {

// Parent and workers write and read the counters in this order, so a new counter must go here, in
// the array size, and in the JSON record below. Keep the two lists in step: a counter missing here
// is neither summed nor sent back by workers.
const std::array<AuditCounter, 22> kAuditCounters = {{
    {"files", &AuditReport::files},
    {"parsed_files", &AuditReport::parsed_files},
    {"read_failures", &AuditReport::read_failures},
    {"parse_failures", &AuditReport::parse_failures},
    {"faces", &AuditReport::faces},
    {"unicode_faces", &AuditReport::unicode_faces},
    {"symbol_legacy_faces", &AuditReport::symbol_legacy_faces},
    {"catalogue_attempts", &AuditReport::catalogue_attempts},
    {"complete_samples", &AuditReport::complete_samples},
    {"partial_samples", &AuditReport::partial_samples},
    {"empty_samples", &AuditReport::empty_samples},
    {"refused_samples", &AuditReport::refused_samples},
    {"laid_out_lines", &AuditReport::laid_out_lines},
    {"galley_glyphs", &AuditReport::galley_glyphs},
    {"notdef_glyphs", &AuditReport::notdef_glyphs},
    {"fallback_glyphs", &AuditReport::fallback_glyphs},
    {"mapped_glyphs", &AuditReport::mapped_glyphs},
    {"glyph_cells", &AuditReport::glyph_cells},
    {"glyph_pages", &AuditReport::glyph_pages},
    {"empty_glyph_cells", &AuditReport::empty_glyph_cells},
    {"unavailable_faces", &AuditReport::unavailable_faces},
    {"unsafe_preview_faces", &AuditReport::unsafe_preview_faces},
}};

void push_audit_issue(AuditReport& report, std::string_view path,
                      std::optional<std::uint32_t> face_index, std::string reason) {
  // The cap also applies when add_issues merges file parts in file order, so the merged report
  // keeps the first 64 issues across all files. A part decoded from a worker is refused if it
  // claims more than 64.
  if (report.issues.size() >= kAuditIssueLimit) return;
  report.issues.push_back(AuditIssue{std::string(path), face_index, std::move(reason)});
}

// Copies the fixed reason into a string; the face index is always present here, unlike file-level
// issues.
void push_audit_issue_text(AuditReport& report, std::string_view path, std::uint32_t face_index,
                           std::string_view reason) {
  push_audit_issue(report, path, face_index, std::string(reason));
}

template <>
struct json::Record<AuditIssue> {
  static constexpr std::string_view name = "AuditIssue";
  // Key order of an issue's JSON object; face_index is optional, absent for problems of the whole
  // file.
  static constexpr auto fields = std::tuple{json::field("path", &AuditIssue::path),
                                            json::field("face_index", &AuditIssue::face_index),
                                            json::field("reason", &AuditIssue::reason)};
};

template <>
struct json::Record<AuditReport> {
  static constexpr std::string_view name = "AuditReport";
  // The first two keys and the last two are outside kAuditCounters: method and root are set once
  // by run_font_audit, elapsed_ms is measured there after all parts are merged, and issues is the
  // capped list. The 22 keys between them follow the counter table's order.
  static constexpr auto fields =
      std::tuple{json::field("method", &AuditReport::method),
                 json::field("root", &AuditReport::root),
                 json::field("files", &AuditReport::files),
                 json::field("parsed_files", &AuditReport::parsed_files),
                 json::field("read_failures", &AuditReport::read_failures),
                 json::field("parse_failures", &AuditReport::parse_failures),
                 json::field("faces", &AuditReport::faces),
                 json::field("unicode_faces", &AuditReport::unicode_faces),
                 json::field("symbol_legacy_faces", &AuditReport::symbol_legacy_faces),
                 json::field("catalogue_attempts", &AuditReport::catalogue_attempts),
                 json::field("complete_samples", &AuditReport::complete_samples),
                 json::field("partial_samples", &AuditReport::partial_samples),
                 json::field("empty_samples", &AuditReport::empty_samples),
                 json::field("refused_samples", &AuditReport::refused_samples),
                 json::field("laid_out_lines", &AuditReport::laid_out_lines),
                 json::field("galley_glyphs", &AuditReport::galley_glyphs),
                 json::field("notdef_glyphs", &AuditReport::notdef_glyphs),
                 json::field("fallback_glyphs", &AuditReport::fallback_glyphs),
                 json::field("mapped_glyphs", &AuditReport::mapped_glyphs),
                 json::field("glyph_cells", &AuditReport::glyph_cells),
                 json::field("glyph_pages", &AuditReport::glyph_pages),
                 json::field("empty_glyph_cells", &AuditReport::empty_glyph_cells),
                 json::field("unavailable_faces", &AuditReport::unavailable_faces),
                 json::field("unsafe_preview_faces", &AuditReport::unsafe_preview_faces),
                 json::field("elapsed_ms", &AuditReport::elapsed_ms),
                 json::field("issues", &AuditReport::issues)};
};

Result<std::string, std::string> serialize_audit_report(const AuditReport& report) {
  // Indented layout gives the pretty form the command line prints; errors come back from the JSON
  // writer unchanged.
  return json::write_text(report, json::Writer::Layout::Indented);
}

Result<std::string, std::string> serialize_audit_issue(const AuditIssue& issue) {
  // One issue on its own, in the same indented layout as the full report.
  return json::write_text(issue, json::Writer::Layout::Indented);
}

}  // namespace tolvane
