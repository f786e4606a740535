// TQVWaitTimer: a deadline on the monotonic clock for the client's time-outs.
#pragma once

#include <chrono>
#include <cstdint>

class TQVWaitTimer {
public:
  // Starts the timer; 0 or less means "never expires".
  void Start(std::int64_t milliseconds);
  void Stop() { running_ = false; }
  bool Running() const { return running_; }
  // True once the time given to Start has passed; never while stopped.
  bool Expired() const;
  // Milliseconds left (0 when expired), or -1 while stopped or unlimited.
  std::int64_t Remaining() const;

private:
  std::chrono::steady_clock::time_point deadline_{};
  bool running_ = false;
};
