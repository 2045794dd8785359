/*
 * Supplies the steady_clock-backed clock for production code, created once on first use and never
 * deleted, so it stays usable during static destruction.
 */
#include "base/clock.h"

namespace tolvane {
namespace {

class SystemMonotonicClock final : public MonotonicClock {
 public:
  MonoTime now() const override { return std::chrono::steady_clock::now(); }
};

}  // namespace

const MonotonicClock& system_monotonic_clock() {
  static const MonotonicClock& clock = *new SystemMonotonicClock();
  return clock;
}

}  // namespace tolvane
