// Real servers for the end-to-end tests: vsftpd, nginx, Python's http.server,
// tinyproxy and PulseAudio, each started on 127.0.0.1 at a free port with its own
// configuration in a temporary folder, in its own process group, and stopped
// (group killed, bounded waits) when the object goes away.
#pragma once

#include <cstddef>
#include <string>
#include <sys/types.h>
#include <vector>

// size pseudo-random bytes, the same for the same seed (served test files).
std::string RandomBytes(std::size_t size, unsigned seed);
// The whole content of a file; empty when it cannot be read.
std::string ReadAll(const std::string &file);
// A free TCP port on 127.0.0.1 (bound and released again).
int FreePort();
// The full path of a program in PATH, /usr/sbin or /sbin; empty when absent.
std::string FindProgram(const std::string &name);

class TServerProcess {
public:
  TServerProcess() = default;
  ~TServerProcess() { Stop(); }
  TServerProcess(const TServerProcess &) = delete;
  TServerProcess &operator=(const TServerProcess &) = delete;

  // Starts argv with output to logFile and waits until port accepts
  // connections; on failure returns why (with the log's end) and stops it.
  std::string Start(const std::vector<std::string> &argv, int port, const std::string &logFile);
  void Stop();

private:
  std::string StartOnce(const std::vector<std::string> &argv, int port, const std::string &logFile);
  pid_t pid_ = -1;
};

// Each Start* writes the server's configuration into folder, serves root
// (where that applies) and returns "" or the reason it could not start.
std::string StartVsftpd(TServerProcess &server, const std::string &folder, const std::string &root,
                        int port);
// With Certificate and Key (PEM files) nginx serves HTTPS (TLS 1.2 and 1.3)
// instead of HTTP; Extra is more configuration inside its server block.
struct TNginxOptions {
  std::string Certificate, Key, Extra;
};
std::string StartNginx(TServerProcess &server, const std::string &folder, const std::string &root,
                       int port, const TNginxOptions &options = {});
std::string StartPythonHTTP(TServerProcess &server, const std::string &root, int port,
                            const std::string &logFile);
std::string StartTinyproxy(TServerProcess &server, const std::string &folder, int port);
// A sound server with one null sink (kPulseNullSink, the default) whose
// monitor source records what is played; clients reach it with
// PULSE_SERVER=tcp:127.0.0.1:port.
inline const std::string kPulseNullSink = "qvnull";
std::string StartPulseAudio(TServerProcess &server, const std::string &folder, int port);
