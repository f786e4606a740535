// TQVWaitTimer: a deadline on the monotonic clock for the client's time-outs.
#include "setup/net/QVWaitTimer.h"

// A value of 0 or less leaves the timer stopped, so Expired stays false and Remaining gives -1.
void TQVWaitTimer::Start(std::int64_t milliseconds) {
  running_ = milliseconds > 0;
  if (running_)
    deadline_ = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
}

bool TQVWaitTimer::Expired() const {
  return running_ && std::chrono::steady_clock::now() >= deadline_;
}

std::int64_t TQVWaitTimer::Remaining() const {
  if (!running_) return -1;
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
      deadline_ - std::chrono::steady_clock::now());
  // Clamped so that a passed deadline reads 0, which keeps -1 only for a stopped timer.
  return left.count() > 0 ? left.count() : 0;
}
