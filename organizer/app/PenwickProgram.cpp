// The organizer program's start: single instance, settings, clock window.
#include "organizer/app/PenwickProgram.h"

#include "foundation/QVStrings.h"
#include "foundation/QVSysUtils.h"
#include "organizer/core/Settings.h"
#include "platform/Folders.h"
#include "platform/NamedMutex.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <cstdint>
#include <cstdio>
#include <filesystem>

namespace {
// The request a second start sends; the listener compares the whole line it reads, newline
// included, against this text.
constexpr char kOpenRequest[] = "open\n";

} // namespace

std::string PenwickMutexName(const std::string &exePath) {
  return SafeProgramName(exePath);
}

std::string InstanceSocketPath(const std::string &mutexName) {
  // The 64-bit FNV-1a hash of the name's bytes, as 16 lowercase hex digits, gives a socket name of
  // fixed length however long the program's path is.
  std::uint64_t hash = 14695981039346656037ull; // FNV-1a
  for (const char c : mutexName) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 1099511628211ull;
  }
  // 16 digits plus the terminating zero.
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));
  return qvos::RuntimeFolder() + "penwick-" + hex + ".sock";
}

bool HasAutoStartArgument(const std::vector<std::string> &args) {
  // Starts at 1 to skip the program itself; only exactly "/a" or "/A" counts, so "/auto" does not.
  for (std::size_t i = 1; i < args.size(); ++i)
    if (args[i].size() == 2 && args[i][0] == '/' && (args[i][1] == 'a' || args[i][1] == 'A'))
      return true;
  return false;
}

// Each of the three waits may use the whole timeout, so a copy that never answers holds this call
// up to three times timeoutMs.
bool AskRunningCopyToOpen(const std::string &socketPath, int timeoutMs) {
  QLocalSocket socket;
  socket.connectToServer(QString::fromStdString(socketPath));
  if (!socket.waitForConnected(timeoutMs)) return false;
  socket.write(kOpenRequest);
  if (!socket.waitForBytesWritten(timeoutMs)) return false;
  // The running copy answers once it has taken the request.
  return socket.waitForReadyRead(timeoutMs) && socket.readAll().startsWith("ok");
}

TPenwickProgram::TPenwickProgram(TOrganizerSessionSetup setup, QObject *parent)
    : QObject(parent), setup_(std::move(setup)) {}

TPenwickProgram::~TPenwickProgram() = default;

bool TPenwickProgram::Start(const std::vector<std::string> &args) {
  const std::string mutexName = PenwickMutexName(setup_.ExePath);
  const std::string socketPath = InstanceSocketPath(mutexName);
  mutex_ = std::make_unique<qvos::NamedMutex>(mutexName);
  if (mutex_->AlreadyExists()) {
    // The result is ignored: the exit code is 0 whether or not the running copy took the request.
    AskRunningCopyToOpen(socketPath);
    exitCode_ = 0;
    return false;
  }
  // A request that arrives before session_ is set still gets its "ok" but opens nothing.
  Listen(socketPath);
  SetApplicationTitle(kPwApplicationTitle);
  session_ = std::make_unique<TOrganizerSession>(setup_);
  if (!session_->Start()) {
    exitCode_ = 1;
    return false;
  }
  // With /A the session starts without opening the book.
  if (!HasAutoStartArgument(args)) session_->Open();
  return true;
}

void TPenwickProgram::Listen(const std::string &socketPath) {
  server_ = new QLocalServer(this);
  // We hold the mutex, so a socket file left there belongs to a dead copy.
  std::error_code ignored;
  std::filesystem::remove(socketPath, ignored);
  server_->setSocketOptions(QLocalServer::UserAccessOption);
  // When listening fails the program still runs, but later starts cannot reach it.
  if (!server_->listen(QString::fromStdString(socketPath))) return;
  connect(server_, &QLocalServer::newConnection, this, [this] {
    // Drains every pending connection, since one signal can stand for several.
    while (QLocalSocket *peer = server_->nextPendingConnection()) {
      connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
      connect(peer, &QLocalSocket::readyRead, this, [this, peer] {
        // A partial line stays buffered until the rest arrives.
        if (!peer->canReadLine()) return;
        const QByteArray request = peer->readLine();
        // Every line is answered "ok"; only the exact open request opens the book.
        peer->write("ok\n");
        peer->flush();
        if (request == kOpenRequest && session_) session_->Open();
      });
    }
  });
}
