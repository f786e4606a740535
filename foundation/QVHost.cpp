// The process's host and the calls that go through it.
#include "foundation/QVHost.h"

#include "foundation/QVClock.h"

TQVHost &Host() {
  static TQVHost host;
  return host;
}

void ProcessMessages() {
  // A copy, so that a pump that replaces the host's pump does not destroy
  // itself while it runs.
  if (const std::function<void()> pump = Host().ProcessMessages) pump();
}

const TQVClock &HostClock() {
  const std::shared_ptr<const TQVClock> &clock = Host().Clock;
  return clock ? *clock : SystemClock();
}
