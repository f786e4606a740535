// The system clock, a clock for tests, and the jump watch.
#include "foundation/QVClock.h"

#include "foundation/QVDates.h"

#include <cmath>
#include <ctime>

namespace {

class TSystemClock final : public TQVClock {
public:
  // The wall time comes from NowLocal, while the steady time is CLOCK_MONOTONIC cut to whole
  // milliseconds.
  double Now() const override { return NowLocal(); }
  std::int64_t SteadyMs() const override {
    std::timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    // Nanoseconds are truncated, not rounded: 5 s and 999,999,999 ns give 5999.
    return std::int64_t{ts.tv_sec} * 1000 + ts.tv_nsec / 1000000;
  }
};

constexpr double kSecondsPerDay = 86400.0;

} // namespace

const TQVClock &SystemClock() {
  static const TSystemClock clock;
  return clock;
}

void TQVManualClock::Advance(double seconds) {
  // now_ counts days, so seconds are divided by 86400, while the steady clock is rounded to the
  // nearest millisecond. Advance(1.5) adds 1.5/86400 days and 1500 ms.
  now_ += seconds / kSecondsPerDay;
  steadyMs_ += std::llround(seconds * 1000);
}

TQVClockJumpWatch::TQVClockJumpWatch(const TQVClock &clock, double toleranceSeconds)
    : clock_(clock), tolerance_(toleranceSeconds), lastNow_(clock.Now()),
      lastSteady_(clock.SteadyMs()) {}

double TQVClockJumpWatch::Check() {
  const double now = clock_.Now();
  const std::int64_t steady = clock_.SteadyMs();
  const double wallMoved = (now - lastNow_) * kSecondsPerDay;
  const double steadyMoved = static_cast<double>(steady - lastSteady_) / 1000.0;
  // Both last readings are updated before the test, so each Check measures only the time since the
  // previous one. For example, if the wall clock moved 3602 s and the steady clock moved 2 s, the
  // result is 3600; a difference of 1.5 s under the default tolerance of 2 gives 0.
  lastNow_ = now;
  lastSteady_ = steady;
  const double jump = wallMoved - steadyMoved;
  return std::fabs(jump) > tolerance_ ? jump : 0.0;
}
