// penwick: the organizer. The program's own process-wide parts live here: the
// application object, the message dialog, and the ending on SIGTERM and when
// the desktop session ends, which save like "Exit" from the tray does.
#include "organizer/app/PenwickProgram.h"
#include "organizer/ui/ClockForm.h"
#include "organizer/ui/MainForm.h"

#include "foundation/QVHost.h"
#include "foundation/qt/QVDialogs.h"
#include "platform/Folders.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QSessionManager>
#include <QSocketNotifier>
#include <QTimer>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

int signalPipe[2] = {-1, -1};

void OnTerminateSignal(int) {
  const char byte = 1;
  [[maybe_unused]] const auto written = ::write(signalPipe[1], &byte, 1);
}

// SIGTERM (and SIGINT, SIGHUP) reach the event loop through a pipe: the
// handler only writes a byte, the program ends from the loop.
bool CatchTerminateSignals() {
  if (::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) return false;
  struct sigaction action {};
  action.sa_handler = OnTerminateSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (const int sig : {SIGTERM, SIGINT, SIGHUP})
    ::sigaction(sig, &action, nullptr);
  return true;
}

// The resident set size in kilobytes, from /proc.
long ResidentKilobytes() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
  return -1;
}

// For start-up measurements (bench/OrganizerBench.sh): with
// PENWICK_STARTUP_PROBE=tray the program reports its memory once started
// and its first events are handled, and ends as "Exit" would; with
// PENWICK_STARTUP_PROBE=notes it first opens the book at the Notes tab (which
// reads every data file) and reports how long that took, and its memory then
// and once the work that follows has settled.
void RunStartupProbe(TOrganizerSession *session, const char *probe) {
  QTimer::singleShot(0, session, [session, notes = std::strcmp(probe, "notes") == 0] {
    std::fprintf(stderr, "probe ready rss_kb=%ld\n", ResidentKilobytes());
    if (notes) {
      QElapsedTimer opening;
      opening.start();
      session->OpenAndPress("notes");
      QCoreApplication::processEvents();
      std::fprintf(stderr, "probe notes ms=%lld rss_kb=%ld\n",
                   static_cast<long long>(opening.elapsed()), ResidentKilobytes());
      // The memory once the work that follows an opening (the find texts
      // made on the thread pool) is over: well within a second and a half.
      QTimer::singleShot(1500, session, [session] {
        std::fprintf(stderr, "probe settled rss_kb=%ld\n", ResidentKilobytes());
        session->Terminate();
      });
      return;
    }
    session->Terminate();
  });
}

} // namespace

int main(int argc, char **argv) {
  QApplication app(argc, argv);
  QApplication::setQuitOnLastWindowClosed(false);
  InstallQtDialogs();
  Host().ProcessMessages = [] { QCoreApplication::processEvents(); };

  std::vector<std::string> args(argv, argv + argc);
  TOrganizerSessionSetup setup;
  setup.ExePath = qvos::ExecutablePath();
  setup.MakeOrganizer = [](const TOrganizerContext &context) {
    return static_cast<TOrganizerWindow *>(new TMainForm(context));
  };
  TPenwickProgram program(std::move(setup));
  if (!program.Start(args)) return program.ExitCode();
  TOrganizerSession *session = program.Session();
  QApplication::setWindowIcon(PenwickIcon());
  // exit(), not quit(): quit() first asks the windows to close, and the
  // clock window's close only hides it.
  QObject::connect(
      session, &TOrganizerSession::Terminated, &app, [] { QCoreApplication::exit(0); },
      Qt::QueuedConnection);

  if (CatchTerminateSignals()) {
    auto *notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, session, [session] {
      char bytes[16];
      while (::read(signalPipe[0], bytes, sizeof bytes) > 0) {
      }
      session->Terminate();
    });
  }
  // The session ends: save now (the session manager may still cancel), and
  // once more if the application is then told to quit.
  QObject::connect(&app, &QGuiApplication::commitDataRequest, session,
                   [session](QSessionManager &) { session->SaveForEnd(); });
  QObject::connect(&app, &QCoreApplication::aboutToQuit, session,
                   [session] { session->Terminate(); });
  if (const char *probe = std::getenv("PENWICK_STARTUP_PROBE")) RunStartupProbe(session, probe);
  return app.exec();
}
