#pragma once

// Work spread over the machine's cores for a moment: threads that start, share the pieces of
// one job and are joined before the call returns. Results are placed by index, so they do not
// depend on how the work was cut or on the order in which the threads ran.

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace tolvane {

// The hardware threads of the machine, at least 1.
inline std::size_t hardware_workers() noexcept {
  const unsigned n = std::thread::hardware_concurrency();
  return n == 0 ? 1 : n;
}

// Calls fn(first, last) for consecutive ranges that cover [0, n), each at least `min_piece`
// long (but the last), on up to `workers` threads, the calling one among them. Returns when
// every range is done; the first exception a range threw is then thrown again here. A thread
// the system cannot start leaves its ranges to the others.
template <class Fn>
void parallel_ranges(std::size_t n, std::size_t min_piece, Fn&& fn,
                     std::size_t workers = hardware_workers()) {
  if (n == 0) return;
  min_piece = std::max<std::size_t>(min_piece, 1);
  const std::size_t pieces =
      std::min(std::max<std::size_t>(workers, 1), (n + min_piece - 1) / min_piece);
  if (pieces <= 1) {
    fn(std::size_t{0}, n);
    return;
  }
  // More ranges than threads, taken in turn, so that a slow range does not hold the others up,
  // but none made shorter than `min_piece` for it.
  const std::size_t ranges = std::max(pieces, std::min(pieces * 4, n / min_piece));
  std::atomic<std::size_t> next{0};
  std::mutex error_lock;
  std::exception_ptr error;
  const auto run = [&] {
    for (std::size_t r = next.fetch_add(1); r < ranges; r = next.fetch_add(1)) {
      try {
        fn(n * r / ranges, n * (r + 1) / ranges);
      } catch (...) {
        const std::lock_guard<std::mutex> hold(error_lock);
        if (!error) error = std::current_exception();
      }
    }
  };
  std::vector<std::thread> threads;
  threads.reserve(pieces - 1);
  for (std::size_t t = 1; t < pieces; ++t) {
    try {
      threads.emplace_back(run);
    } catch (...) {
      break;
    }
  }
  run();
  for (std::thread& t : threads) t.join();
  if (error) std::rethrow_exception(error);
}

// Runs `a` and `b` at the same time, one of them on the calling thread, and returns when both
// are done (one after the other when no thread can be started). The first exception is thrown
// again.
template <class A, class B>
void run_side_by_side(A&& a, B&& b) {
  parallel_ranges(
      2, 1, [&](std::size_t first, std::size_t) { first == 0 ? a() : b(); }, 2);
}

}  // namespace tolvane
