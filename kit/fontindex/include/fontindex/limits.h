#pragma once

#include <chrono>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include "base/clock.h"
#include "base/result.h"

namespace tolvane {

// The bounds of one parse. Every caller uses the defaults; their text form is part of the
// font cache's policy, so changing a default makes every cached entry stale.
struct Limits {
  std::uint64_t max_file_bytes = 33'554'432;
  std::uint16_t max_tables = 256;
  std::uint32_t max_glyphs = 65'535;
  std::uint16_t max_lookup_nesting = 16;
  std::chrono::nanoseconds wall_clock_budget = std::chrono::seconds(5);
  std::uint32_t max_faces = 256;
  std::uint32_t max_name_records = 8'192;
  std::uint64_t max_work_items = 1'000'000;
  std::uint64_t max_metadata_bytes = 4'194'304;

  bool operator==(const Limits&) const = default;
};

std::string limits_debug_text(const Limits& limits);

// The defaults, built once and never destroyed: worker threads may still read them while the
// process exits.
const Limits& default_limits();

enum class LimitKind : std::uint8_t {
  FileBytes,
  Tables,
  Glyphs,
  LookupNesting,
  WallClock,
  Faces,
  NameRecords,
  Work,
  MetadataBytes,
};

std::string_view limit_kind_text(LimitKind kind) noexcept;

enum class FontIndexErrorKind : std::uint8_t {
  Io,
  Malformed,
  UnsupportedContainer,
  InvalidLimits,
  LimitExceeded,
  InvalidIndex,
};

// The one error of the font reader. Trivially copyable: reasons are static texts, and an I/O
// error is kept as its errno (or a static text for conditions the reader detects itself).
struct FontIndexError {
  FontIndexErrorKind kind = FontIndexErrorKind::Malformed;
  const char* reason = "";  // Malformed, InvalidLimits, InvalidIndex; Io when os_error is 0
  int os_error = 0;         // Io
  LimitKind limit_kind = LimitKind::FileBytes;
  std::uint64_t limit = 0;
  std::uint64_t actual = 0;

  static FontIndexError io(int errnum) {
    return {FontIndexErrorKind::Io, "", errnum, LimitKind::FileBytes, 0, 0};
  }
  static FontIndexError io_text(const char* text) {
    return {FontIndexErrorKind::Io, text, 0, LimitKind::FileBytes, 0, 0};
  }
  static FontIndexError malformed(const char* why) {
    return {FontIndexErrorKind::Malformed, why, 0, LimitKind::FileBytes, 0, 0};
  }
  static FontIndexError unsupported_container() {
    return {FontIndexErrorKind::UnsupportedContainer, "", 0, LimitKind::FileBytes, 0, 0};
  }
  static FontIndexError invalid_limits(const char* why) {
    return {FontIndexErrorKind::InvalidLimits, why, 0, LimitKind::FileBytes, 0, 0};
  }
  static FontIndexError limit_exceeded(LimitKind kind, std::uint64_t limit, std::uint64_t actual) {
    return {FontIndexErrorKind::LimitExceeded, "", 0, kind, limit, actual};
  }
  static FontIndexError invalid_index(const char* why) {
    return {FontIndexErrorKind::InvalidIndex, why, 0, LimitKind::FileBytes, 0, 0};
  }

  bool operator==(const FontIndexError& other) const noexcept;
};

// The display text, e.g. "malformed font: table bounds" or "Work limit 1000000 exceeded (1000001)".
std::string font_index_error_text(const FontIndexError& error);

template <class T>
using FontResult = Result<T, FontIndexError>;

// The per-file account of work, decoded metadata and time. One per parsed file; every face of
// a collection charges the same budget.
struct Budget {
  std::uint64_t work_items = 0;
  std::uint64_t metadata_bytes = 0;
  const Limits* limits = nullptr;
  MonoTime started{};
  const MonotonicClock* clock = nullptr;
};

// Validates the limits and starts the clock. `limits` must outlive the budget.
FontResult<Budget> start_budget(const Limits& limits,
                                const MonotonicClock& clock = system_monotonic_clock());

// The validation of start_budget alone (file reading validates before touching a file).
FontResult<void> validate_limits(const Limits& limits);

FontResult<void> check_wall_clock(const Budget& budget);

inline std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) noexcept {
  const std::uint64_t s = a + b;
  return s < a ? std::numeric_limits<std::uint64_t>::max() : s;
}

// The rare paths of charge_work: the limit, the clock on every 64th item, saturation.
[[nodiscard]] FontResult<void> charge_work_slow(Budget& budget);

// One work item: an increment and a comparison; the clock is read on every 64th item only.
[[nodiscard]] inline FontResult<void> charge_work(Budget& budget) {
  const std::uint64_t n = budget.work_items + 1;
  // (n & 63) != 0 also rules out the wrap to 0 at the u64 maximum.
  if (n <= budget.limits->max_work_items && (n & 63) != 0) [[likely]] {
    budget.work_items = n;
    return {};
  }
  return charge_work_slow(budget);
}

// `count` work items at once, failing exactly where charging them one by one would: at the
// first item over the limit, or at a multiple of 64 whose clock check fails.
[[nodiscard]] FontResult<void> charge_work_items(Budget& budget, std::uint64_t count);

[[nodiscard]] FontResult<void> charge_metadata(Budget& budget, std::uint64_t bytes);

}  // namespace tolvane
