// The organizer program's start, apart from main(): the single-instance rule,
// then the session (organizer/app/OrganizerSession.h) and the first opening
// of the book.
//
// One copy per program directory runs: the mutex is named from the program's
// path. A second start of the same copy asks the running one, over a local
// socket beside the mutex, to open its organizer window, and then ends.
#pragma once

#include "organizer/app/OrganizerSession.h"

#include <QObject>
#include <memory>
#include <string>
#include <vector>

class QLocalServer;
namespace qvos {
class NamedMutex;
}

// The single-instance mutex's name: SafeProgramName of the program's path
// (foundation/QVStrings.h), the name the package's running check expands to.
std::string PenwickMutexName(const std::string &exePath);
// The local socket the running copy listens on: in the runtime folder, named
// from a hash of the mutex name (socket paths are short).
std::string InstanceSocketPath(const std::string &mutexName);
// True when "/A" (any letter case) is one of the arguments after the program's.
bool HasAutoStartArgument(const std::vector<std::string> &args);
// Asks the copy listening on socketPath to open its organizer window; true
// when it took the request within timeoutMs.
bool AskRunningCopyToOpen(const std::string &socketPath, int timeoutMs = 3000);

class TPenwickProgram : public QObject {
  Q_OBJECT
public:
  // setup.ExePath: the running program (its folder is the program directory).
  explicit TPenwickProgram(TOrganizerSessionSetup setup, QObject *parent = nullptr);
  ~TPenwickProgram() override;

  // Runs the start-up steps with the program's arguments (args[0] the
  // program). False when the program ends at once with ExitCode(): another
  // copy runs (0), or the skin cannot be loaded (1).
  bool Start(const std::vector<std::string> &args);
  int ExitCode() const { return exitCode_; }
  // Null when Start returned false for another copy.
  TOrganizerSession *Session() const { return session_.get(); }

private:
  void Listen(const std::string &socketPath);

  TOrganizerSessionSetup setup_;
  std::unique_ptr<qvos::NamedMutex> mutex_;
  std::unique_ptr<TOrganizerSession> session_;
  QLocalServer *server_ = nullptr;
  int exitCode_ = 0;
};
