// A server inside the test process that plays a script against the client.
#include "testsupport/ScriptedServer.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <utility>

namespace {
constexpr int kStep = 20; // milliseconds between looks at the stop flag

using Clock = std::chrono::steady_clock;
} // namespace

TScriptPeer::~TScriptPeer() {
  Close();
}

void TScriptPeer::Close() {
  fd_.Reset();
}

// pending_ keeps the bytes received past the last newline for the next call; a line is returned
// without its newline or a trailing carriage return and recorded with the server. False means
// timeout, stop, or a closed or failed connection.
bool TScriptPeer::ReadLine(std::string &line, int timeoutMs) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    const auto lf = pending_.find('\n');
    if (lf != std::string::npos) {
      line = pending_.substr(0, lf);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      pending_.erase(0, lf + 1);
      server_.Record(line);
      return true;
    }
    if (!fd_.Valid() || server_.Stopping() || Clock::now() >= deadline) return false;
    pollfd entry{fd_.Get(), POLLIN, 0};
    // poll waits at most kStep, so the deadline and the stop flag are checked every 20 ms even
    // when no data comes.
    if (::poll(&entry, 1, kStep) <= 0) continue;
    char buffer[4096];
    const ssize_t got = ::recv(fd_.Get(), buffer, sizeof buffer, 0);
    if (got <= 0) return false;
    pending_.append(buffer, static_cast<std::size_t>(got));
  }
}

// MSG_OOB sends the byte as TCP urgent data; MSG_NOSIGNAL makes a closed peer a failed send
// instead of SIGPIPE.
bool TScriptPeer::SendUrgent(char byte) {
  return fd_.Valid() && ::send(fd_.Get(), &byte, 1, MSG_OOB | MSG_NOSIGNAL) == 1;
}

// A partial send is continued from where it stopped, within 10 s in all; false means not every
// byte went out.
bool TScriptPeer::Send(std::string_view bytes) {
  const auto deadline = Clock::now() + std::chrono::seconds(10);
  while (!bytes.empty()) {
    if (!fd_.Valid() || server_.Stopping() || Clock::now() >= deadline) return false;
    pollfd entry{fd_.Get(), POLLOUT, 0};
    if (::poll(&entry, 1, kStep) <= 0) continue;
    const ssize_t sent = ::send(fd_.Get(), bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (sent <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(sent));
  }
  return true;
}

// Reads and drops what the client sends until it closes, a read fails, the server stops or the
// time runs out.
void TScriptPeer::DrainUntilClosed(int timeoutMs) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  while (fd_.Valid() && !server_.Stopping() && Clock::now() < deadline) {
    pollfd entry{fd_.Get(), POLLIN, 0};
    if (::poll(&entry, 1, kStep) <= 0) continue;
    char buffer[4096];
    if (::recv(fd_.Get(), buffer, sizeof buffer, 0) <= 0) return;
  }
}

void TScriptPeer::Sleep(int milliseconds) {
  ::poll(nullptr, 0, milliseconds);
}

// Unlike Sleep, Hold ends early when the server is stopping, so a script that holds a connection
// does not keep the destructor waiting its full time.
void TScriptPeer::Hold(int timeoutMs) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!server_.Stopping() && Clock::now() < deadline)
    ::poll(nullptr, 0, kStep);
}

TScriptedServer::TScriptedServer(TScript script, const std::string &address, int port)
    : script_(std::move(script)) {
  sockaddr_in local{};
  local.sin_family = AF_INET;
  local.sin_port = htons(static_cast<std::uint16_t>(port));
  // On a bad address, or when socket, bind, listen or getsockname fails, the constructor returns
  // with no listening socket and starts no thread.
  if (::inet_pton(AF_INET, address.c_str(), &local.sin_addr) != 1) return;
  qvos::TUniqueFd socket(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  const int fd = socket.Get();
  const int yes = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  socklen_t length = sizeof local;
  if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr *>(&local), sizeof local) != 0 ||
      ::listen(fd, 8) != 0 || ::getsockname(fd, reinterpret_cast<sockaddr *>(&local), &length) != 0)
    return;
  listenFd_ = std::move(socket);
  // A port of 0 asks the system for a free one; getsockname reports the port it chose, so port_ is
  // the real port.
  port_ = ntohs(local.sin_port);
  // The thread starts last, once listenFd_ and port_ are set, since Run uses them.
  thread_ = std::thread([this] { Run(); });
}

TScriptedServer::~TScriptedServer() {
  stop_ = true;
  if (thread_.joinable()) thread_.join(); // before the listening socket closes
}

// Record runs on the server thread inside ReadLine and Received on the test thread, so both take
// lock_, and Received returns a copy.
void TScriptedServer::Record(const std::string &line) {
  std::lock_guard guard(lock_);
  received_.push_back(line);
}

std::vector<std::string> TScriptedServer::Received() const {
  std::lock_guard guard(lock_);
  return received_;
}

// Clients are served one at a time: the script runs on this thread for each accepted client, and
// the peer's destructor closes it before the next accept.
void TScriptedServer::Run() {
  while (!stop_) {
    pollfd entry{listenFd_.Get(), POLLIN, 0};
    if (::poll(&entry, 1, kStep) <= 0) continue;
    const int fd = ::accept4(listenFd_.Get(), nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    ++connections_;
    TScriptPeer peer(*this, fd);
    // With an empty script the connection is still accepted and counted, then closed at once.
    if (script_) script_(peer);
  }
}
