#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>

namespace tolvane {

using MonoTime = std::chrono::steady_clock::time_point;
using MonoDuration = std::chrono::steady_clock::duration;

// A monotonic clock that tests can replace. Production code takes a `const MonotonicClock&`
// defaulting to `system_monotonic_clock()`.
class MonotonicClock {
 public:
  virtual ~MonotonicClock() = default;
  virtual MonoTime now() const = 0;
};

const MonotonicClock& system_monotonic_clock();

// A clock that moves only when told to, and counts how often it was read.
class ManualClock final : public MonotonicClock {
 public:
  explicit ManualClock(MonoTime start = MonoTime{}) : now_ns_(start.time_since_epoch().count()) {}

  MonoTime now() const override {
    reads_.fetch_add(1, std::memory_order_relaxed);
    return MonoTime(MonoDuration(now_ns_.load(std::memory_order_relaxed)));
  }
  void advance(MonoDuration d) { now_ns_.fetch_add(d.count(), std::memory_order_relaxed); }
  void set(MonoTime t) { now_ns_.store(t.time_since_epoch().count(), std::memory_order_relaxed); }
  std::uint64_t reads() const { return reads_.load(std::memory_order_relaxed); }

 private:
  std::atomic<MonoDuration::rep> now_ns_;
  mutable std::atomic<std::uint64_t> reads_{0};
};

}  // namespace tolvane
