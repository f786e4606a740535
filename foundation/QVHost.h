// What a program supplies to the libraries below it, in one place: the message
// pump that blocking waits call so windows stay alive, the message dialog, the
// wait cursor, the question asked when a file cannot be saved, and the clock.
// The libraries reach the screen and the time through nothing else.
//
// Empty members take the defaults of a program without windows: nothing is
// pumped, messages go to standard error and their default button answers, the
// cursor never changes, the save question is the message dialog's Retry/Cancel
// question, and the clock is the system's.
#pragma once

#include "foundation/QVSysUtils.h"

#include <functional>
#include <memory>
#include <string>

class TQVClock;

struct TQVHost {
  std::function<void()> ProcessMessages;
  TQVMessageHandler MessageDialog;
  std::function<void(bool waiting)> WaitCursor;
  // True: try the save again.
  std::function<bool(const std::string &fileName)> AskRetrySave;
  std::shared_ptr<const TQVClock> Clock;
};

// The process's host; the program fills it in before it starts its work.
TQVHost &Host();

// Calls the host's message pump, if any. Safe to call from any wait.
void ProcessMessages();

// The host's clock, else the system's.
const TQVClock &HostClock();

// Keeps the host as it is now and puts it back when it goes out of scope, so
// that a test or a nested run may change members freely in between.
class TQVHostRestorer {
public:
  TQVHostRestorer() : saved_(Host()) {}
  ~TQVHostRestorer() { Host() = std::move(saved_); }
  TQVHostRestorer(const TQVHostRestorer &) = delete;
  TQVHostRestorer &operator=(const TQVHostRestorer &) = delete;

private:
  TQVHost saved_;
};
