#include "audit/font_audit.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <exception>
#include <memory>

#include "base/utf8.h"
#include "fontindex/font_file.h"
#include "fontindex/limits.h"
#include "glyphs/glyph_pages.h"
#include "gui/headless.h"
#include "langs/catalogue.h"
#include "specimen/checked_runs.h"
#include "worker/audit_walk.h"

namespace tolvane {
namespace {

constexpr std::string_view kAuditMethod =
    "Each face with a Unicode character map is installed alone in a fresh offscreen interface "
    "context, where every catalogue sample is checked and laid out at 12, 16, 24, 32, 36, 48 "
    "and 72 pt by the preview's own specimen layout; glyph ids are counted by shaping the same "
    "font bytes, the font of every laid-out glyph must be the audited face, and every face's "
    "first drawable glyphs are drawn into the production glyph raster pages.";

std::string display_text(const std::filesystem::path& path) {
  return to_valid_utf8_lossy(path.native());
}

// The operating system's own words for a failed open or read.
std::string read_error_text(const FontIndexError& error) {
  if (error.kind != FontIndexErrorKind::Io) return font_index_error_text(error);
  if (error.os_error == 0) return error.reason;
  char buf[256];
  return strerror_r(error.os_error, buf, sizeof buf);
}

bool over_byte_limit(const FontIndexError& error) {
  return error.kind == FontIndexErrorKind::LimitExceeded &&
         error.limit_kind == LimitKind::FileBytes;
}

void add_counts(AuditReport& into, const AuditReport& from) {
  for (const auto& [key, counter] : kAuditCounters) into.*counter += from.*counter;
}

void add_issues(AuditReport& into, const AuditReport& from) {
  for (const AuditIssue& issue : from.issues)
    push_audit_issue(into, issue.path, issue.face_index, issue.reason);
}

// The face installed alone in a fresh UI context, and one frame of audit_frame there. Counts
// are added when the frame completes; an abort anywhere inside marks the face unavailable.
void offscreen_pass(AuditReport& report, const AuditedFace& face,
                    const std::shared_ptr<const void>& bytes_owner, FaceMarks& marks,
                    const AuditOptions& options) {
  const std::uint32_t index = face.record->id.index;
  AuditReport pass;
  bool completed = false;
  bool aborted = false;
  try {
    gui::HeadlessRunner runner;
    gui::FontDefinitions defs = gui::FontDefinitions::defaults();
    const std::string key(kAuditFaceKey);
    // The file's bytes are shared with the context, not copied: they outlive it.
    defs.font_data[key] = gui::make_font_data(
        gui::FontBytes::shared(bytes_owner, {face.bytes.data(), face.bytes.size()}), index);
    const gui::FontFamily family = gui::FontFamily::named(key);
    defs.families[family] = {key};
    runner.ctx().set_font_definitions(std::move(defs));
    runner.run_frame([&](gui::Context& ctx) {
      completed = audit_frame(pass, ctx, family, marks, face, options.build_job);
    });
  } catch (...) {
    aborted = true;
    completed = false;
  }
  if (completed) add_counts(report, pass);
  add_issues(report, pass);
  if (aborted) {
    marks.unavailable = true;
    push_audit_issue_text(report, face.path, index, kAuditPassAborted);
  }
}

bool cell_is_empty(const GlyphPage& page, std::uint64_t column, std::uint64_t row,
                   std::uint64_t cell_width, std::uint64_t cell_height) {
  for (std::uint64_t y = row * cell_height; y < (row + 1) * cell_height; ++y) {
    for (std::uint64_t x = column * cell_width; x < (column + 1) * cell_width; ++x) {
      if (page.alpha_at(x, y) != 0) return false;
    }
  }
  return true;
}

// The face's first drawable glyphs (all of them for a symbol or legacy face) drawn into glyph
// pages of at most 64 cells in 8 columns.
void audit_glyph_pages(AuditReport& report, const AuditedFace& face, FaceMarks& marks) {
  const FaceRecord& record = *face.record;
  const std::uint32_t index = record.id.index;
  const auto glyphs =
      enumerate_drawable_glyphs(face.bytes, index, record.glyph_count, kUnlimitedEntries);
  if (!glyphs) {
    marks.unavailable = true;
    push_audit_issue_text(report, face.path, index, kAuditCannotEnumerate);
    return;
  }
  report.mapped_glyphs += glyphs->size();
  if (glyphs->empty()) {
    marks.unavailable = true;
    push_audit_issue_text(report, face.path, index, kAuditNoDrawableGlyphs);
    return;
  }
  const auto notdefs = static_cast<std::uint64_t>(std::count_if(
      glyphs->begin(), glyphs->end(), [](const DrawableGlyph& g) { return g.glyph_id == 0; }));
  if (notdefs > 0) {
    report.notdef_glyphs += notdefs;
    marks.unsafe = true;
    push_audit_issue_text(report, face.path, index, kAuditEnumeratedNotdef);
    return;
  }

  constexpr std::size_t kPageGlyphs = kMaxPageColumns * kMaxPageRows;
  const std::size_t count = record.cmap_kind.is_unicode()
                                ? std::min(glyphs->size(), kRasterPreviewGlyphs)
                                : glyphs->size();
  for (std::size_t first = 0; first < count; first += kPageGlyphs) {
    const std::vector<DrawableGlyph> cells(
        glyphs->begin() + static_cast<std::ptrdiff_t>(first),
        glyphs->begin() + static_cast<std::ptrdiff_t>(std::min(first + kPageGlyphs, count)));
    const std::uint64_t rows = (cells.size() + kMaxPageColumns - 1) / kMaxPageColumns;
    const auto page = rasterize_glyph_page(face.bytes, index, cells, kMaxPageColumns, rows);
    if (!page) {
      marks.unavailable = true;
      push_audit_issue_text(report, face.path, index, kAuditPageRefused);
      continue;
    }
    ++report.glyph_pages;
    // Only the cells the page holds: the blank places after a short page's last glyph are not
    // empty cells.
    report.glyph_cells += cells.size();
    const std::uint64_t cell_width = page->width / kMaxPageColumns;
    const std::uint64_t cell_height = page->height / rows;
    for (std::uint64_t i = 0; i < cells.size(); ++i) {
      if (cell_is_empty(*page, i % kMaxPageColumns, i / kMaxPageColumns, cell_width, cell_height)) {
        ++report.empty_glyph_cells;
        marks.unavailable = true;
      }
    }
  }
}

void audit_file(AuditReport& report, const std::filesystem::path& path,
                const AuditOptions& options) {
  static const Limits& limits = *new Limits{};
  const std::string shown = display_text(path);
  const auto read_failed = [&](const FontIndexError& error) {
    ++report.read_failures;
    push_audit_issue(report, shown, std::nullopt,
                     over_byte_limit(error)
                         ? std::string(kAuditOverByteLimit)
                         : fmt::format(fmt::runtime(kAuditCannotRead), read_error_text(error)));
  };
  auto opened = open_font_file(path, limits);
  if (!opened) return read_failed(opened.error().error);
  auto read = read_open_font_file(std::move(*opened), limits);
  if (!read) return read_failed(read.error().error);
  const auto bytes = std::make_shared<const FontBytes>(std::move(*read));

  const auto records = parse_faces(bytes->view(), path, limits);
  if (!records) {
    ++report.parse_failures;
    push_audit_issue(
        report, shown, std::nullopt,
        fmt::format(fmt::runtime(kAuditParserRefused), font_index_error_text(records.error())));
    return;
  }
  ++report.parsed_files;
  for (const FaceRecord& record : *records) {
    ++report.faces;
    FaceMarks marks;
    const AuditedFace face{shown, bytes->view(), &record};
    if (record.cmap_kind.is_unicode()) {
      ++report.unicode_faces;
      offscreen_pass(report, face, bytes, marks, options);
    } else {
      ++report.symbol_legacy_faces;
    }
    audit_glyph_pages(report, face, marks);
    if (marks.unavailable) ++report.unavailable_faces;
    if (marks.unsafe) ++report.unsafe_preview_faces;
  }
}

}  // namespace

Result<AuditReport, std::string> run_font_audit(const std::filesystem::path& root,
                                                const AuditOptions& options) {
  const MonotonicClock& clock = options.clock ? *options.clock : system_monotonic_clock();
  const MonoTime start = clock.now();
  const auto paths = walk_font_root(root, true);
  if (!paths) {
    return fail(
        fmt::format(fmt::runtime(kAuditCannotDiscover), font_index_error_text(paths.error())));
  }
  AuditReport report;
  report.method = std::string(kAuditMethod);
  report.root = display_text(root);
  report.files = paths->size();
  for (const std::filesystem::path& path : *paths) audit_file(report, path, options);
  const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(clock.now() - start);
  report.elapsed_ms = static_cast<std::uint64_t>(std::max<std::int64_t>(elapsed.count(), 0));
  return report;
}

bool audit_frame(AuditReport& report, gui::Context& ctx, const gui::FontFamily& family,
                 FaceMarks& marks, const AuditedFace& face, const SpecimenJobBuilder& build_job) {
  const std::uint32_t index = face.record->id.index;
  // A face the context cannot use would only give empty samples: it is unavailable instead.
  std::optional<std::string> not_installed;
  if (const auto installed = preview_face_bytes(ctx, family); !installed) {
    not_installed = std::string(installed.error());
  } else if (PreviewCheck probe = checked_preview_run(ctx, family, ""); probe.error) {
    not_installed = std::move(probe.error);
  }
  if (not_installed) {
    marks.unavailable = true;
    push_audit_issue(report, face.path, index,
                     fmt::format(fmt::runtime(kAuditNotInstalled), *not_installed));
    return false;
  }

  for (const CatalogueLanguage& language : catalogue_languages()) {
    ++report.catalogue_attempts;
    const CatalogueSample sample = catalogue_sample(ctx, family, language);
    if (sample.text.empty()) {
      ++report.empty_samples;
      continue;
    }
    ++(sample.complete ? report.complete_samples : report.partial_samples);
    for (const int size : kAuditSpecimenSizes) {
      const SpecimenLineCounts counts =
          audit_specimen_line(ctx, sample.text, gui::FontId{static_cast<float>(size), family},
                              language.right_to_left, build_job);
      ++report.laid_out_lines;
      report.galley_glyphs += counts.shaped_glyphs;
      report.notdef_glyphs += counts.notdef_glyphs;
      report.fallback_glyphs += counts.fallback_glyphs;
      if (counts.refused) {
        ++report.refused_samples;
        marks.unavailable = true;
      }
      if (counts.notdef_glyphs != 0 || counts.fallback_glyphs != 0) {
        marks.unsafe = true;
        push_audit_issue(report, face.path, index,
                         fmt::format(fmt::runtime(kAuditUnsafeSpecimen), language.code, size,
                                     counts.notdef_glyphs, counts.fallback_glyphs));
      }
    }
  }
  return true;
}

SpecimenLineCounts audit_specimen_line(gui::Context& ctx, std::string_view text,
                                       const gui::FontId& font, bool rtl,
                                       const SpecimenJobBuilder& build_job) {
  SpecimenLineCounts counts;
  const SpecimenJob job = build_job(ctx, text, font, rtl, gui::Color::white());
  counts.refused = job.refused;
  const bool installed = preview_face_bytes(ctx, font.family).has_value();
  for (const SpecimenRun& run : job.runs) {
    if (!run.text) {
      counts.refused = true;
      continue;
    }
    const gui::LaidOutText& laid = *run.text;
    const PreviewCheck check = checked_preview_run(ctx, font.family, laid.text());
    counts.shaped_glyphs += check.shaped_glyphs;
    // What was actually laid out decides: the checks cannot see a glyph that the text engine
    // takes from another font, nor a glyph 0 of a run that escaped its check.
    const auto glyphs = laid.glyphs();
    const auto fonts = laid.fonts();
    for (const gui::TextRow& row : laid.rows()) {
      const std::size_t end = std::min<std::size_t>(row.glyph_end, glyphs.size());
      for (std::size_t g = row.glyph_begin; g < end; ++g) {
        const gui::TextGlyph& glyph = glyphs[g];
        if (glyph.glyph_id == 0) ++counts.notdef_glyphs;
        if (!installed || glyph.font >= fonts.size() || fonts[glyph.font].key != kAuditFaceKey)
          ++counts.fallback_glyphs;
      }
    }
    if (!check.passes()) counts.refused = true;
  }
  return counts;
}

}  // namespace tolvane
