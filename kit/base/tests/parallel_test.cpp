/*
 * Tests parallel_ranges and run_side_by_side. Every index below n must be handed out exactly once,
 * never in an empty range, across sizes, minimum piece sizes and worker counts. An exception from
 * one range must be rethrown only after the other ranges have ended.
 */
#include "base/parallel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <vector>

namespace tolvane {
namespace {

TEST(ParallelRanges, EveryIndexOnceWhateverTheCut) {
  struct Case {
    std::size_t n, min_piece, workers;
  };
  const std::vector<Case> cases = {{0, 1, 4},    {1, 1, 4},    {7, 1, 8},   {7, 100, 8},
                                   {1000, 3, 3}, {1000, 1, 1}, {999, 0, 0}, {50'000, 512, 16}};
  for (const auto& c : cases) {
    std::vector<std::atomic<int>> seen(c.n);
    std::atomic<bool> empty_range{false};
    parallel_ranges(
        c.n, c.min_piece,
        [&](std::size_t first, std::size_t last) {
          if (first >= last) empty_range = true;
          for (std::size_t i = first; i < last; ++i) ++seen[i];
        },
        c.workers);
    for (std::size_t i = 0; i < c.n; ++i) ASSERT_EQ(seen[i].load(), 1) << c.n << " " << i;
    EXPECT_FALSE(empty_range) << c.n;
  }
}

TEST(ParallelRanges, AnExceptionComesBackOnceEverythingEnded) {
  std::atomic<std::size_t> done{0};
  EXPECT_THROW(parallel_ranges(
                   64, 1,
                   [&](std::size_t first, std::size_t last) {
                     if (first == 0) throw std::runtime_error("piece");
                     done += last - first;
                   },
                   4),
               std::runtime_error);
  // The expectation takes the range starting at 0 to hold 64/16 = 4 indices, so the other 60 are
  // counted.
  EXPECT_EQ(done.load(), 64u - (64u / 16u));  // every other range ran
}

TEST(ParallelRanges, SideBySideRunsBoth) {
  int a = 0, b = 0;
  run_side_by_side([&] { a = 1; }, [&] { b = 2; });
  EXPECT_EQ(a + b, 3);
}

}  // namespace
}  // namespace tolvane
