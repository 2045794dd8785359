#pragma once

// The font audit: proves, for every face of every font file below one directory, that the
// preview machinery of the window can show it safely, without opening a window. Each file is
// read and parsed with the scan's limits; each face with a Unicode character map is installed
// alone in a fresh UI context, where every catalogue language's sample is checked and laid out
// at seven sizes exactly as a preview does it, and the font of every laid-out glyph is compared
// with the audited face; every face's first drawable glyphs are drawn into the glyph pages of
// the character map. The result is a report of counters and at most 64 issues.
//
// Runs on the main thread. The files are shared out among worker processes, one per core, and
// their results put back in the order of the files, so the report is the one a single process
// makes: the interface toolkit keeps one current context per process, so its offscreen frames
// cannot run side by side on threads.

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/clock.h"
#include "base/result.h"
#include "fontindex/face_record.h"
#include "fontindex/readers.h"
#include "gui/color.h"
#include "gui/context.h"
#include "gui/fonts.h"
#include "specimen/specimen_layout.h"

namespace tolvane {

struct AuditIssue {
  std::string path;                         // the font file, in its display form
  std::optional<std::uint32_t> face_index;  // absent for problems of the whole file
  std::string reason;

  bool operator==(const AuditIssue&) const = default;
};

// Counters and issues, in the order of the report's JSON keys.
struct AuditReport {
  std::string method;
  std::string root;  // the audited directory, in its display form
  std::uint64_t files = 0;
  std::uint64_t parsed_files = 0;
  std::uint64_t read_failures = 0;
  std::uint64_t parse_failures = 0;
  std::uint64_t faces = 0;
  std::uint64_t unicode_faces = 0;
  std::uint64_t symbol_legacy_faces = 0;
  std::uint64_t catalogue_attempts = 0;  // 31 per Unicode face whose offscreen pass completed
  std::uint64_t complete_samples = 0;
  std::uint64_t partial_samples = 0;
  std::uint64_t empty_samples = 0;
  std::uint64_t refused_samples = 0;  // specimen lines in which some run failed its check
  std::uint64_t laid_out_lines = 0;   // 7 per non-empty sample
  std::uint64_t galley_glyphs = 0;    // the shaper's glyph counts of the laid-out runs
  std::uint64_t notdef_glyphs = 0;    // glyph 0 laid out, or admitted by the enumeration
  std::uint64_t fallback_glyphs = 0;  // glyphs laid out from a font other than the audited face
  std::uint64_t mapped_glyphs = 0;
  std::uint64_t glyph_cells = 0;
  std::uint64_t glyph_pages = 0;
  std::uint64_t empty_glyph_cells = 0;
  std::uint64_t unavailable_faces = 0;
  std::uint64_t unsafe_preview_faces = 0;
  std::uint64_t elapsed_ms = 0;
  std::vector<AuditIssue> issues;  // at most kAuditIssueLimit, in the order found

  bool operator==(const AuditReport&) const = default;
};

inline constexpr std::size_t kAuditIssueLimit = 64;

// The 22 counters by JSON key, in key order.
using AuditCounter = std::pair<std::string_view, std::uint64_t AuditReport::*>;
extern const std::array<AuditCounter, 22> kAuditCounters;

// The font key and font family under which the audited face is installed.
inline constexpr std::string_view kAuditFaceKey = "ambrel-audit-face";

// Specimen sizes of the offscreen pass, in points.
inline constexpr std::array<int, 7> kAuditSpecimenSizes = {12, 16, 24, 32, 36, 48, 72};

// The reasons of issues.
inline constexpr std::string_view kAuditCannotDiscover = "Cannot discover audit fonts: {}";
inline constexpr std::string_view kAuditCannotRead = "Cannot read font: {}";
inline constexpr std::string_view kAuditOverByteLimit = "Font exceeds the renderer's byte limit";
inline constexpr std::string_view kAuditParserRefused = "Parser refused file: {}";
inline constexpr std::string_view kAuditPassAborted =
    "Interface toolkit cannot load or lay out this font; its preview is unavailable";
inline constexpr std::string_view kAuditNotInstalled = "Preview font cannot be installed: {}";
inline constexpr std::string_view kAuditUnsafeSpecimen =
    "Unsafe {} specimen at {} pt: {} .notdef, {} fallback glyphs";
inline constexpr std::string_view kAuditCannotEnumerate = "Cannot enumerate drawable glyphs";
inline constexpr std::string_view kAuditNoDrawableGlyphs = "No drawable mapped glyphs";
inline constexpr std::string_view kAuditEnumeratedNotdef = "Glyph enumeration admitted .notdef";
inline constexpr std::string_view kAuditPageRefused = "Glyph raster page refused";

// Appends an issue while the report holds fewer than 64; later ones are dropped silently.
void push_audit_issue(AuditReport& report, std::string_view path,
                      std::optional<std::uint32_t> face_index, std::string reason);
// The same for a fixed reason of one face.
void push_audit_issue_text(AuditReport& report, std::string_view path, std::uint32_t face_index,
                           std::string_view reason);

// The marks of one face, cleared when its turn starts.
struct FaceMarks {
  bool unsafe = false;       // the audit saw glyph 0 or a glyph of another font
  bool unavailable = false;  // part of the preview would be refused or could not be made
};

// One audited specimen line.
struct SpecimenLineCounts {
  std::uint64_t shaped_glyphs = 0;    // the checks' glyph counts of the laid-out runs
  std::uint64_t notdef_glyphs = 0;    // laid-out glyphs with id 0
  std::uint64_t fallback_glyphs = 0;  // laid-out glyphs not drawn from the audited face
  bool refused = false;               // a run was left out, or a run's check failed

  bool operator==(const SpecimenLineCounts&) const = default;
};

// How a specimen line is laid out: build_specimen_job in the audit. Tests replace it to prove
// that what escapes the checks is seen.
using SpecimenJobBuilder = std::function<SpecimenJob(gui::Context&, std::string_view text,
                                                     const gui::FontId&, bool rtl, gui::Color)>;

struct AuditOptions {
  SpecimenJobBuilder build_job = build_specimen_job;
  const MonotonicClock* clock = &system_monotonic_clock();
  // Worker processes that audit files side by side; 1 audits every file in this process, and
  // so does a process that runs other threads (a fork copies only the calling thread).
  std::size_t workers = 0;  // 0: one per core
};

// The audit of every font file below `root`, or "Cannot discover audit fonts: {}" followed by
// ": " and the path that could not be read (its controls escaped) when the directory cannot be
// walked.
Result<AuditReport, std::string> run_font_audit(const std::filesystem::path& root,
                                                const AuditOptions& options = {});

// The face where the file `path` of `bytes` holds it: what the audit needs to pass one face.
struct AuditedFace {
  std::string_view path;  // display form
  ByteView bytes;
  const FaceRecord* record = nullptr;
};

// The body of the offscreen frame of one face, installed as the family `family`: every
// catalogue language's sample is checked and laid out at the seven sizes. Counts and issues go
// to `report`, which the caller keeps for this face: its counts are added to the audit's only
// when the pass completes. Returns false, with the face marked unavailable and an issue, when
// the face's preview font is not usable in the context.
bool audit_frame(AuditReport& report, gui::Context& ctx, const gui::FontFamily& family,
                 FaceMarks& marks, const AuditedFace& face,
                 const SpecimenJobBuilder& build_job = build_specimen_job);

// One specimen line laid out as the preview lays it out, with its glyphs counted: what the
// checks shaped, and of what was actually laid out, the glyphs with id 0 and those drawn from a
// font other than kAuditFaceKey.
SpecimenLineCounts audit_specimen_line(gui::Context& ctx, std::string_view text,
                                       const gui::FontId& font, bool rtl,
                                       const SpecimenJobBuilder& build_job = build_specimen_job);

// The report as pretty JSON (two spaces per level, keys in the report's order), or the JSON
// writer's error.
Result<std::string, std::string> serialize_audit_report(const AuditReport& report);
Result<std::string, std::string> serialize_audit_issue(const AuditIssue& issue);

}  // namespace tolvane
