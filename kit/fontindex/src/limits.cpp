/*
 * Provides default limits, text forms of limits and errors, and the Budget accounting.
 * start_budget validates the limits and records the clock's start time. The charge functions then
 * add to the work and metadata counters, fail once a counter passes its limit, and check the wall
 * clock on every 64th work item and on every metadata charge. A Budget stores pointers to its
 * limits and clock, so both must outlive it.
 */
#include "fontindex/limits.h"

#include <fmt/format.h>

#include <cstring>

namespace tolvane {
namespace {

// Uses the largest unit that divides exactly. For example, 2,000,000,000 ns gives "2s",
// 1,500,000,000 ns gives "1500ms", and 1,500,000,001 ns stays in ns.
std::string duration_text(std::chrono::nanoseconds d) {
  const auto ns = d.count();
  if (ns % 1'000'000'000 == 0) return fmt::format("{}s", ns / 1'000'000'000);
  if (ns % 1'000'000 == 0) return fmt::format("{}ms", ns / 1'000'000);
  return fmt::format("{}ns", ns);
}

// Truncates to whole milliseconds and clamps negative durations to 0.
std::uint64_t whole_millis(MonoDuration d) {
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(d).count();
  return ms < 0 ? 0 : static_cast<std::uint64_t>(ms);
}

}  // namespace

const Limits& default_limits() {
  // Allocated once and never destroyed, so the reference stays valid during static destruction.
  static const Limits& limits = *new Limits{};
  return limits;
}

std::string limits_debug_text(const Limits& l) {
  // Doubled braces are literal braces in fmt format strings.
  return fmt::format(
      "Limits {{ max_file_bytes: {}, max_tables: {}, max_glyphs: {}, max_lookup_nesting: {}, "
      "wall_clock_budget: {}, max_faces: {}, max_name_records: {}, max_work_items: {}, "
      "max_metadata_bytes: {} }}",
      l.max_file_bytes, l.max_tables, l.max_glyphs, l.max_lookup_nesting,
      duration_text(l.wall_clock_budget), l.max_faces, l.max_name_records, l.max_work_items,
      l.max_metadata_bytes);
}

std::string_view limit_kind_text(LimitKind kind) noexcept {
  switch (kind) {
    case LimitKind::FileBytes: return "FileBytes";
    case LimitKind::Tables: return "Tables";
    case LimitKind::Glyphs: return "Glyphs";
    case LimitKind::LookupNesting: return "LookupNesting";
    case LimitKind::WallClock: return "WallClock";
    case LimitKind::Faces: return "Faces";
    case LimitKind::NameRecords: return "NameRecords";
    case LimitKind::Work: return "Work";
    case LimitKind::MetadataBytes: return "MetadataBytes";
  }
  // Reached only for values outside the enumerators.
  return "";
}

// Compares only the fields meaningful for the kind. Reasons are compared by content, not by
// pointer.
bool FontIndexError::operator==(const FontIndexError& o) const noexcept {
  if (kind != o.kind) return false;
  switch (kind) {
    case FontIndexErrorKind::Io:
      return os_error == o.os_error && std::strcmp(reason, o.reason) == 0;
    case FontIndexErrorKind::Malformed:
    case FontIndexErrorKind::InvalidLimits:
    case FontIndexErrorKind::InvalidIndex: return std::strcmp(reason, o.reason) == 0;
    case FontIndexErrorKind::UnsupportedContainer: return true;
    case FontIndexErrorKind::LimitExceeded:
      return limit_kind == o.limit_kind && limit == o.limit && actual == o.actual;
  }
  return false;
}

std::string font_index_error_text(const FontIndexError& e) {
  switch (e.kind) {
    case FontIndexErrorKind::Io: {
      // A nonzero OS error replaces the reason with the system message. The message comes from the
      // pointer that strerror_r returns, which may or may not point into buf.
      if (e.os_error == 0) return fmt::format("font I/O: {}", e.reason);
      char buf[256];
      const char* msg = strerror_r(e.os_error, buf, sizeof buf);
      return fmt::format("font I/O: {}", msg ? msg : "unknown error");
    }
    case FontIndexErrorKind::Malformed: return fmt::format("malformed font: {}", e.reason);
    case FontIndexErrorKind::UnsupportedContainer:
      return "unsupported font container (M0 accepts SFNT/TTC only)";
    case FontIndexErrorKind::InvalidLimits:
      return fmt::format("invalid parser limits: {}", e.reason);
    case FontIndexErrorKind::LimitExceeded:
      return fmt::format("{} limit {} exceeded ({})", limit_kind_text(e.limit_kind), e.limit,
                         e.actual);
    case FontIndexErrorKind::InvalidIndex: return fmt::format("invalid font index: {}", e.reason);
  }
  return {};
}

FontResult<void> validate_limits(const Limits& limits) {
  // 67,108,864 bytes is the 64 MiB named in the message. Nesting is capped at 16 and glyphs at
  // 65,535.
  if (limits.max_file_bytes > 67'108'864)
    return fail(FontIndexError::invalid_limits("file bound must not exceed 64 MiB"));
  if (limits.max_lookup_nesting > 16)
    return fail(FontIndexError::invalid_limits("lookup nesting must not exceed 16"));
  if (limits.max_glyphs > 65'535)
    return fail(FontIndexError::invalid_limits("glyph bound exceeds SFNT maximum"));
  return {};
}

// Limits are validated before any charging, so charge functions can rely on the bounds above.
FontResult<Budget> start_budget(const Limits& limits, const MonotonicClock& clock) {
  TV_TRY(validate_limits(limits));
  Budget b;
  b.limits = &limits;
  b.clock = &clock;
  b.started = clock.now();
  return b;
}

FontResult<void> check_wall_clock(const Budget& budget) {
  const auto limit = budget.limits->wall_clock_budget;
  // Fails when the elapsed time reaches the limit. The clock is read again for the report, and
  // both values are given in whole milliseconds.
  if (budget.clock->now() - budget.started < limit) return {};
  const std::uint64_t actual = whole_millis(budget.clock->now() - budget.started);
  return fail(FontIndexError::limit_exceeded(
      LimitKind::WallClock, whole_millis(std::chrono::duration_cast<MonoDuration>(limit)), actual));
}

FontResult<void> charge_work_slow(Budget& budget) {
  // The count saturates instead of wrapping. The wall clock is checked only when the new count is
  // a multiple of 64, for example at items 64 and 128.
  const std::uint64_t n = saturating_add(budget.work_items, 1);
  budget.work_items = n;
  if (n > budget.limits->max_work_items)
    return fail(FontIndexError::limit_exceeded(LimitKind::Work, budget.limits->max_work_items, n));
  if ((n & 63) == 0) return check_wall_clock(budget);
  return {};
}

// Charges many items at once but checks the clock at most once: at the first multiple of 64 above
// start that is still within the allowed count. For example, start 100, count 50 and max 1000
// check at 128 and end at 150. Start 990, count 50 and max 1000 skip the check (1024 > 1000) and
// fail at 1001, the value single-item charging would report.
FontResult<void> charge_work_items(Budget& budget, std::uint64_t count) {
  if (count == 0) return {};
  const std::uint64_t max = budget.limits->max_work_items;
  const std::uint64_t start = budget.work_items;
  const std::uint64_t target = saturating_add(start, count);
  // The last item that could be charged without failing on the count.
  const std::uint64_t last_ok = target <= max ? target : (max > start ? max : start);
  const std::uint64_t first_check = (start | 63) + 1;  // first multiple of 64 above start
  if (start < last_ok && first_check <= last_ok) {
    budget.work_items = first_check;
    TV_TRY(check_wall_clock(budget));
  }
  if (target > max) {
    // When start is already past max, the failure reports start + 1 rather than max + 1.
    const std::uint64_t failing = saturating_add(max > start ? max : start, 1);
    budget.work_items = failing;
    return fail(FontIndexError::limit_exceeded(LimitKind::Work, max, failing));
  }
  budget.work_items = target;
  return {};
}

// The total saturates before the limit test, and every call checks the wall clock, whatever the
// byte count.
FontResult<void> charge_metadata(Budget& budget, std::uint64_t bytes) {
  const std::uint64_t total = saturating_add(budget.metadata_bytes, bytes);
  budget.metadata_bytes = total;
  if (total > budget.limits->max_metadata_bytes)
    return fail(FontIndexError::limit_exceeded(LimitKind::MetadataBytes,
                                               budget.limits->max_metadata_bytes, total));
  return check_wall_clock(budget);
}

}  // namespace tolvane
