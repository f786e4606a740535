// A server inside the test process that plays a script against the client:
// it listens on a loopback address, runs the script for each connection on
// its own thread and records the lines it received. Every wait is bounded.
#pragma once

#include "platform/UniqueFd.h"

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

class TScriptedServer;

// One accepted connection as the script sees it.
class TScriptPeer {
public:
  TScriptPeer(TScriptedServer &server, int fd) : server_(server), fd_(fd) {}
  ~TScriptPeer();
  // The next line without CR LF; false on close, time-out or server stop.
  bool ReadLine(std::string &line, int timeoutMs = 5000);
  // Sends all bytes (false when the client went away).
  bool Send(std::string_view bytes);
  // Sends one byte as TCP urgent (out-of-band) data.
  bool SendUrgent(char byte);
  // Reads and drops everything until the client closes (bounded).
  void DrainUntilClosed(int timeoutMs = 5000);
  // Waits without answering until the server stops or timeoutMs pass.
  void Hold(int timeoutMs);
  void Close();
  static void Sleep(int milliseconds);

private:
  TScriptedServer &server_;
  qvos::TUniqueFd fd_;
  std::string pending_;
};

class TScriptedServer {
public:
  using TScript = std::function<void(TScriptPeer &)>;
  // Listens on address:port (port 0: any free port).
  explicit TScriptedServer(TScript script, const std::string &address = "127.0.0.1", int port = 0);
  ~TScriptedServer();
  TScriptedServer(const TScriptedServer &) = delete;
  TScriptedServer &operator=(const TScriptedServer &) = delete;

  int Port() const { return port_; }
  bool Listening() const { return listenFd_.Valid(); }
  int Connections() const { return connections_; }
  // Every line the scripts read, in order.
  std::vector<std::string> Received() const;
  bool Stopping() const { return stop_; }

  void Record(const std::string &line);

private:
  void Run();

  TScript script_;
  qvos::TUniqueFd listenFd_;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<int> connections_{0};
  mutable std::mutex lock_;
  std::vector<std::string> received_;
  std::thread thread_;
};

// Sets the host's message pump for the life of the object.
#include "foundation/QVHost.h"
class TScopedPump {
public:
  explicit TScopedPump(std::function<void()> pump) { Host().ProcessMessages = std::move(pump); }

private:
  TQVHostRestorer restore_;
};
