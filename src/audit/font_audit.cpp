#include "audit/font_audit.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <new>

#include "base/memory.h"
#include "base/parallel.h"
#include "base/utf8.h"
#include "dialogs/external_text.h"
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

void audit_file_into(AuditReport& report, const std::filesystem::path& path,
                     const AuditOptions& options);

// One file's share of the report: its counters and, in order, its first 64 issues.
AuditReport audit_file(const std::filesystem::path& path, const AuditOptions& options) {
  AuditReport report;
  audit_file_into(report, path, options);
  return report;
}

void audit_file_into(AuditReport& report, const std::filesystem::path& path,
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

// ---- Worker processes ----------------------------------------------------------------------
//
// Each worker takes the next file of the list from a counter the processes share, audits it and
// writes its part to the parent through a pipe: the file's place, then the part's length and
// bytes (its 22 counters, its issues). Numbers are 8 bytes in the machine's order: parent and
// workers are one program.

void put_number(std::string& out, std::uint64_t value) {
  char bytes[sizeof value];
  std::memcpy(bytes, &value, sizeof value);
  out.append(bytes, sizeof value);
}

void put_text(std::string& out, std::string_view text) {
  put_number(out, text.size());
  out.append(text);
}

std::string encode_part(std::uint64_t place, const AuditReport& part) {
  std::string body;
  for (const auto& [key, counter] : kAuditCounters) put_number(body, part.*counter);
  put_number(body, part.issues.size());
  for (const AuditIssue& issue : part.issues) {
    put_text(body, issue.path);
    put_number(body, issue.face_index ? std::uint64_t{*issue.face_index} + 1 : 0);
    put_text(body, issue.reason);
  }
  std::string record;
  put_number(record, place);
  put_number(record, body.size());
  record += body;
  return record;
}

// Reads what encode_part wrote; false when the bytes do not hold a whole part.
class PartReader {
 public:
  explicit PartReader(std::string_view bytes) : bytes_(bytes) {}
  bool number(std::uint64_t& value) {
    if (bytes_.size() < sizeof value) return false;
    std::memcpy(&value, bytes_.data(), sizeof value);
    bytes_.remove_prefix(sizeof value);
    return true;
  }
  bool text(std::string& out) {
    std::uint64_t size = 0;
    if (!number(size) || size > bytes_.size()) return false;
    out.assign(bytes_.substr(0, size));
    bytes_.remove_prefix(size);
    return true;
  }
  bool done() const { return bytes_.empty(); }

 private:
  std::string_view bytes_;
};

std::optional<AuditReport> decode_part(std::string_view body) {
  PartReader in(body);
  AuditReport part;
  for (const auto& [key, counter] : kAuditCounters)
    if (!in.number(part.*counter)) return std::nullopt;
  std::uint64_t issues = 0;
  if (!in.number(issues) || issues > kAuditIssueLimit) return std::nullopt;
  for (std::uint64_t i = 0; i < issues; ++i) {
    AuditIssue issue;
    std::uint64_t face = 0;
    if (!in.text(issue.path) || !in.number(face) || !in.text(issue.reason)) return std::nullopt;
    if (face != 0) issue.face_index = static_cast<std::uint32_t>(face - 1);
    part.issues.push_back(std::move(issue));
  }
  if (!in.done()) return std::nullopt;
  return part;
}

// What a worker's heap is readied for: the contexts of a face and the tables they build.
constexpr std::size_t kWorkerHeapBytes = 24u << 20;

bool write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// Only the calling thread runs: a fork leaves no lock behind held by a thread the child lacks.
bool single_threaded() {
  std::error_code ec;
  std::size_t threads = 0;
  for (auto it = std::filesystem::directory_iterator("/proc/self/task", ec);
       !ec && it != std::filesystem::directory_iterator(); it.increment(ec))
    ++threads;
  return !ec && threads == 1;
}

[[noreturn]] void worker_main(const std::vector<std::filesystem::path>& paths,
                              const AuditOptions& options, std::atomic<std::uint64_t>& next,
                              int out) {
  int status = 0;
  // A new process touches every page of its first face's contexts and tables anew.
  prepare_heap(kWorkerHeapBytes);
  try {
    for (std::uint64_t i = next.fetch_add(1); i < paths.size(); i = next.fetch_add(1)) {
      if (!write_all(out, encode_part(i, audit_file(paths[i], options)))) break;
    }
  } catch (...) {
    status = 1;  // the parent audits what this worker did not answer for
  }
  ::_exit(status);
}

// Takes the records that `buffer` holds whole, and keeps the rest for later.
void take_parts(std::string& buffer, std::vector<std::optional<AuditReport>>& parts) {
  std::size_t at = 0;
  for (;;) {
    PartReader head(std::string_view(buffer).substr(at));
    std::uint64_t place = 0, size = 0;
    if (!head.number(place) || !head.number(size) || buffer.size() - at - 16 < size) break;
    if (place < parts.size())
      parts[place] = decode_part(std::string_view(buffer).substr(at + 16, size));
    at += 16 + size;
  }
  buffer.erase(0, at);
}

// The parts of the files the workers audited, by file; a file none answered for stays empty.
std::vector<std::optional<AuditReport>> audit_in_workers(
    const std::vector<std::filesystem::path>& paths, const AuditOptions& options) {
  std::vector<std::optional<AuditReport>> parts(paths.size());
  const std::size_t workers =
      std::min(options.workers != 0 ? options.workers : hardware_workers(), paths.size());
  if (workers < 2 || !single_threaded()) return parts;
  void* shared = ::mmap(nullptr, sizeof(std::atomic<std::uint64_t>), PROT_READ | PROT_WRITE,
                        MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  if (shared == MAP_FAILED) return parts;
  static_assert(std::atomic<std::uint64_t>::is_always_lock_free, "shared between processes");
  auto* next = new (shared) std::atomic<std::uint64_t>(0);
  std::fflush(nullptr);  // nothing buffered is written twice
  struct Worker {
    pid_t pid;
    int fd;
    std::string buffer;
  };
  std::vector<Worker> running;
  running.reserve(workers);
  for (std::size_t w = 0; w < workers; ++w) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) break;
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::close(fds[0]);
      for (const Worker& earlier : running) ::close(earlier.fd);
      worker_main(paths, options, *next, fds[1]);
    }
    ::close(fds[1]);
    if (pid < 0) {
      ::close(fds[0]);
      break;
    }
    running.push_back({pid, fds[0], {}});
  }
  std::vector<pollfd> polled;
  polled.reserve(running.size());
  for (const Worker& w : running) polled.push_back({w.fd, POLLIN, 0});
  // Whatever happens while reading, no pipe stays open and no worker is left unwaited for:
  // a worker whose pipe is closed stops at its next write.
  const auto end_workers = [&] {
    for (std::size_t k = 0; k < running.size(); ++k) {
      if (polled[k].fd >= 0) ::close(polled[k].fd);
      while (::waitpid(running[k].pid, nullptr, 0) < 0 && errno == EINTR) {
      }
    }
    ::munmap(shared, sizeof(std::atomic<std::uint64_t>));
  };
  try {
    std::size_t open = polled.size();
    char chunk[65536];
    while (open > 0) {
      if (::poll(polled.data(), polled.size(), -1) < 0) {
        if (errno == EINTR) continue;
        break;
      }
      for (std::size_t k = 0; k < polled.size(); ++k) {
        if (polled[k].fd < 0 || polled[k].revents == 0) continue;
        const ssize_t n = ::read(polled[k].fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n > 0) {
          running[k].buffer.append(chunk, static_cast<std::size_t>(n));
          take_parts(running[k].buffer, parts);
          continue;
        }
        ::close(polled[k].fd);
        polled[k].fd = -1;
        --open;
      }
    }
  } catch (...) {
    end_workers();
    throw;
  }
  end_workers();
  return parts;
}

}  // namespace

Result<AuditReport, std::string> run_font_audit(const std::filesystem::path& root,
                                                const AuditOptions& options) {
  const MonotonicClock& clock = options.clock ? *options.clock : system_monotonic_clock();
  const MonoTime start = clock.now();
  std::filesystem::path failed_at = root;
  const auto paths = walk_font_root(root, true, &failed_at);
  if (!paths) {
    // The folder that failed is named, escaped: the text goes to a terminal on one line.
    return fail(fmt::format(
        "{}: {}",
        fmt::format(fmt::runtime(kAuditCannotDiscover), font_index_error_text(paths.error())),
        escape_controls(failed_at.native())));
  }
  AuditReport report;
  report.method = std::string(kAuditMethod);
  report.root = display_text(root);
  report.files = paths->size();
  std::vector<std::optional<AuditReport>> parts = audit_in_workers(*paths, options);
  for (std::size_t i = 0; i < paths->size(); ++i) {
    // A file no worker answered for (a worker that could not start or died) is audited here.
    if (!parts[i]) parts[i] = audit_file((*paths)[i], options);
    add_counts(report, *parts[i]);
    add_issues(report, *parts[i]);
  }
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
