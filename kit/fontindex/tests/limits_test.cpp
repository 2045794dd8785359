/*
 * Tests for the parser Limits and the Budget that charges work against them. start_budget
 * validates a Limits and returns a Budget or an error. charge_work, charge_work_items and
 * charge_metadata raise saturating counters and fail once a bound is exceeded, and
 * check_wall_clock compares elapsed time with wall_clock_budget. A ManualClock lets tests advance
 * time and count clock reads, which pins down that work charges read the clock on every 64th item
 * and metadata charges on each call.
 */
#include "fontindex/limits.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace tolvane {
namespace {

using namespace std::chrono_literals;

// The text lists every field in declaration order; 33554432 is 32 MiB and 4194304 is 4 MiB.
TEST(Limits, DebugTextOfTheDefaultsIsExact) {
  EXPECT_EQ(limits_debug_text(Limits{}),
            "Limits { max_file_bytes: 33554432, max_tables: 256, max_glyphs: 65535, "
            "max_lookup_nesting: 16, wall_clock_budget: 5s, max_faces: 256, "
            "max_name_records: 8192, max_work_items: 1000000, max_metadata_bytes: 4194304 }");
}

TEST(Limits, ValidationOrderAndTexts) {
  struct Case {
    std::function<void(Limits&)> change;
    std::string expected;  // empty: accepted
  };
  // 67,108,864 is exactly 64 MiB, which passes; one byte more fails.
  const std::vector<Case> cases = {
      {[](Limits& l) { l.max_file_bytes = 67'108'864; }, ""},
      {[](Limits& l) { l.max_file_bytes = 67'108'865; },
       "invalid parser limits: file bound must not exceed 64 MiB"},
      {[](Limits& l) {
         // With both nesting and glyphs invalid, the nesting reason wins, so nesting is checked
         // before glyphs.
         l.max_lookup_nesting = 17;
         l.max_glyphs = 65'536;
       },
       "invalid parser limits: lookup nesting must not exceed 16"},
      {[](Limits& l) {
         // File bytes are checked before nesting; the order is file bound, nesting, glyphs.
         l.max_file_bytes = 67'108'865;
         l.max_lookup_nesting = 17;
       },
       "invalid parser limits: file bound must not exceed 64 MiB"},
      {[](Limits& l) { l.max_glyphs = 65'536; },
       "invalid parser limits: glyph bound exceeds SFNT maximum"},
      {[](Limits& l) {
         // Zero is a valid bound for work, faces and tables; it only makes the first charge fail.
         l.max_work_items = 0;
         l.max_faces = 0;
         l.max_tables = 0;
       },
       ""},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    Limits l;
    cases[i].change(l);
    auto b = start_budget(l);
    if (cases[i].expected.empty()) {
      EXPECT_TRUE(b.has_value()) << i;
    } else {
      ASSERT_FALSE(b.has_value()) << i;
      EXPECT_EQ(font_index_error_text(b.error()), cases[i].expected) << i;
    }
  }
}

TEST(Budget, WorkItemBoundaries) {
  Limits limits;
  ManualClock clock;
  auto budget = start_budget(limits, clock).value();
  // All 1,000,000 charges pass; the bound is inclusive and only the next charge fails.
  for (int i = 0; i < 1'000'000; ++i) ASSERT_TRUE(charge_work(budget).has_value()) << i;
  auto r = charge_work(budget);
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(font_index_error_text(r.error()), "Work limit 1000000 exceeded (1000001)");

  Limits zero;
  zero.max_work_items = 0;
  auto b0 = start_budget(zero, clock).value();
  // With a bound of 0, the first charge already reports 1 against 0.
  r = charge_work(b0);
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(font_index_error_text(r.error()), "Work limit 0 exceeded (1)");

  // The count saturates instead of wrapping to 0.
  Limits unbounded;
  unbounded.max_work_items = UINT64_MAX;
  auto b1 = start_budget(unbounded, clock).value();
  b1.work_items = UINT64_MAX;
  // Charging at UINT64_MAX keeps the count there, and a bound of UINT64_MAX is never exceeded.
  EXPECT_TRUE(charge_work(b1).has_value());
  EXPECT_EQ(b1.work_items, UINT64_MAX);
}

TEST(Budget, ClockIsReadOnEvery64thItemOnly) {
  Limits limits;
  ManualClock clock;
  auto budget = start_budget(limits, clock).value();
  const auto after_start = clock.reads();
  // The first 63 charges leave the clock unread; the 64th reads it once.
  for (int i = 0; i < 63; ++i) ASSERT_TRUE(charge_work(budget).has_value());
  EXPECT_EQ(clock.reads(), after_start);
  ASSERT_TRUE(charge_work(budget).has_value());
  EXPECT_EQ(clock.reads(), after_start + 1);
}

TEST(Budget, ElapsedEqualToTheBudgetAlreadyFails) {
  Limits limits;
  ManualClock clock;
  auto budget = start_budget(limits, clock).value();
  // 1 ns under 5 s passes; reaching exactly 5 s fails, and the message gives milliseconds.
  clock.advance(5s - 1ns);
  EXPECT_TRUE(check_wall_clock(budget).has_value());
  clock.advance(1ns);
  auto r = check_wall_clock(budget);
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(font_index_error_text(r.error()), "WallClock limit 5000 exceeded (5000)");

  // The 64th work item sees the expired clock.
  auto b2 = start_budget(limits, clock).value();
  clock.advance(6s);
  // Time is already past the budget, but the first 63 charges pass because none of them reads the
  // clock.
  for (int i = 0; i < 63; ++i) ASSERT_TRUE(charge_work(b2).has_value());
  r = charge_work(b2);
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().limit_kind, LimitKind::WallClock);
}

TEST(Budget, MetadataAtAndOverTheBound) {
  Limits limits;
  ManualClock clock;
  auto budget = start_budget(limits, clock).value();
  const auto before = clock.reads();
  // Exactly 4 MiB passes and reads the clock; one more byte fails.
  EXPECT_TRUE(charge_metadata(budget, 4'194'304).has_value());
  EXPECT_EQ(clock.reads(), before + 1);  // a metadata charge checks the clock
  auto r = charge_metadata(budget, 1);
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(font_index_error_text(r.error()), "MetadataBytes limit 4194304 exceeded (4194305)");

  // Saturation instead of overflow.
  auto b2 = start_budget(limits, clock).value();
  // UINT64_MAX - 1 + 10 would wrap; the reported actual stays at UINT64_MAX.
  b2.metadata_bytes = UINT64_MAX - 1;
  r = charge_metadata(b2, 10);
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().actual, UINT64_MAX);
}

TEST(Budget, ChargingManyItemsMatchesChargingOneByOne) {
  Limits limits;
  limits.max_work_items = 1000;
  ManualClock clock;
  // Start values sit around the 64-item clock boundary and near the bound of 1000, and counts go
  // far past it. Result, error and final counter must all match charging one at a time.
  for (std::uint64_t start : {0u, 5u, 63u, 64u, 999u}) {
    for (std::uint64_t count : {1u, 2u, 64u, 200u, 1000u, 5000u}) {
      auto a = start_budget(limits, clock).value();
      auto b = start_budget(limits, clock).value();
      a.work_items = b.work_items = start;
      FontResult<void> ra;
      for (std::uint64_t i = 0; i < count && ra; ++i) ra = charge_work(a);
      auto rb = charge_work_items(b, count);
      EXPECT_EQ(ra.has_value(), rb.has_value()) << start << "+" << count;
      if (!ra) {
        EXPECT_EQ(ra.error(), rb.error()) << start << "+" << count;
      }
      EXPECT_EQ(a.work_items, b.work_items) << start << "+" << count;
    }
  }
}

TEST(FontIndexError, DisplayTexts) {
  EXPECT_EQ(font_index_error_text(FontIndexError::malformed("duplicate table tag")),
            "malformed font: duplicate table tag");
  EXPECT_EQ(font_index_error_text(FontIndexError::unsupported_container()),
            "unsupported font container (M0 accepts SFNT/TTC only)");
  EXPECT_EQ(font_index_error_text(FontIndexError::invalid_index("x")), "invalid font index: x");
  // The I/O text is the system's message for ENOENT.
  EXPECT_EQ(font_index_error_text(FontIndexError::io(ENOENT)),
            "font I/O: No such file or directory");
  EXPECT_EQ(font_index_error_text(
                FontIndexError::limit_exceeded(LimitKind::FileBytes, 33554432, 33554433)),
            "FileBytes limit 33554432 exceeded (33554433)");
  EXPECT_EQ(limit_kind_text(LimitKind::MetadataBytes), "MetadataBytes");
}

}  // namespace
}  // namespace tolvane
