// The clock the libraries read "now" from, and the watch that tells when the
// wall clock jumped (the time was set, the time zone or daylight-saving time
// changed, the machine woke from sleep), so that what was planned on the old
// time can be planned again.
#pragma once

#include <cstdint>

class TQVClock {
public:
  virtual ~TQVClock() = default;
  // The local date-time: days since 30 December 1899, the fraction the time of day.
  virtual double Now() const = 0;
  // Milliseconds on a clock that only runs forward at a steady pace: it is
  // never set, and it stands still while the machine sleeps.
  virtual std::int64_t SteadyMs() const = 0;
};

// The machine's clocks: local time from the real-time clock and the time zone
// (TZ), steady time from CLOCK_MONOTONIC.
const TQVClock &SystemClock();

// A clock that shows what it is told, for tests.
class TQVManualClock final : public TQVClock {
public:
  explicit TQVManualClock(double now = 0) : now_(now) {}
  double Now() const override { return now_; }
  std::int64_t SteadyMs() const override { return steadyMs_; }
  // The wall clock is set: the steady clock does not move, so this is a jump.
  void Set(double now) { now_ = now; }
  // Time passes: both clocks move on together.
  void Advance(double seconds);

private:
  double now_;
  std::int64_t steadyMs_ = 0;
};

// Compares the wall clock with the steady clock at each Check. Between two
// checks both should move by the same amount; when the wall clock moved more
// than the tolerance away from that, it jumped.
class TQVClockJumpWatch {
public:
  explicit TQVClockJumpWatch(const TQVClock &clock, double toleranceSeconds = 2);
  // The jump in seconds since the previous check (forward positive), or 0.
  double Check();

private:
  const TQVClock &clock_;
  double tolerance_;
  double lastNow_;
  std::int64_t lastSteady_;
};
