// qvfetch: fetches one http://, https:// or ftp:// URL into a file with the client
// library, for people and for the benchmark. Exit status 0 only when the
// whole file arrived.
#include "foundation/QVHost.h"
#include "setup/net/QVFTP.h"
#include "setup/net/QVHTTP.h"
#include "setup/net/QVURL.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

namespace {
// Set by the SIGINT handler and read by the ProcessMessages callbacks. volatile sig_atomic_t is
// the type the C standard lets a signal handler write.
volatile std::sig_atomic_t interrupted = 0;

void Usage() {
  std::fprintf(
      stderr,
      "usage: qvfetch URL -o FILE [--proxy HOST:PORT] [--resume] [--passive] [--head]\n"
      "       [--timeout SECONDS] [--cacert FILE] [--quiet]\n"
      "  http://, https:// and ftp:// URLs; ftp logs in as \"anonymous\" unless the URL names a\n"
      "  user. https checks the server's certificate against the system's authorities and\n"
      "  those in --cacert FILE (PEM), and its host name; a redirect to http is refused.\n"
      "  --resume continues an ftp download from the local file's length.\n"
      "  --head prints the reply header of an http URL (no FILE needed).\n");
}

// Progress on standard error, at most a few times a second.
class TProgress {
public:
  explicit TProgress(bool quiet) : quiet_(quiet) {}
  // Redraws one line with \r, and the trailing spaces cover what is left of a longer earlier line.
  // Unless final, it prints at most every 250 ms. offset is added so a resumed ftp download counts
  // the bytes already on disk, while the rate uses only this run's bytes. A negative expected
  // means the size is unknown.
  void Show(std::int64_t received, std::int64_t expected, std::int64_t offset, bool final = false) {
    if (quiet_) return;
    const auto now = std::chrono::steady_clock::now();
    if (!final && now - last_ < std::chrono::milliseconds(250)) return;
    last_ = now;
    const double seconds = std::chrono::duration<double>(now - start_).count();
    const double rate = seconds > 0 ? received / seconds / 1048576.0 : 0;
    if (expected >= 0)
      std::fprintf(stderr, "\r%lld bytes out of %lld transferred (%.1f MiB/s)   ",
                   static_cast<long long>(received + offset), static_cast<long long>(expected),
                   rate);
    else
      std::fprintf(stderr, "\r%lld bytes transferred (%.1f MiB/s)   ",
                   static_cast<long long>(received + offset), rate);
    if (final) std::fputc('\n', stderr);
  }

private:
  bool quiet_;
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
  // Starts at the clock's epoch, so the first call always prints.
  std::chrono::steady_clock::time_point last_{};
};

// Splits at the last colon so a bracketed IPv6 host works: "[::1]:8080" gives host "::1" and port
// 8080. An empty host or a non-numeric port fails, and the port must lie in 1–65535.
bool SplitHostPort(const std::string &text, std::string &host, int &port) {
  const auto colon = text.rfind(':');
  if (colon == std::string::npos || colon == 0) return false;
  host = text.substr(0, colon);
  if (host.size() > 2 && host.front() == '[' && host.back() == ']')
    host = host.substr(1, host.size() - 2);
  try {
    port = std::stoi(text.substr(colon + 1));
  } catch (...) {
    return false;
  }
  return port > 0 && port < 65536;
}
} // namespace

int main(int argc, char **argv) {
  std::string url, output, proxy, caFile;
  bool resume = false, passive = false, head = false, quiet = false;
  int timeoutSeconds = 60;
  // An option that needs a value is taken only when another argument follows. Otherwise it falls
  // to the error branch, as does a second URL.
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool hasValue = i + 1 < argc;
    if (arg == "-o" && hasValue)
      output = argv[++i];
    else if (arg == "--proxy" && hasValue)
      proxy = argv[++i];
    else if (arg == "--cacert" && hasValue)
      caFile = argv[++i];
    else if (arg == "--timeout" && hasValue)
      timeoutSeconds = std::atoi(argv[++i]);
    else if (arg == "--resume")
      resume = true;
    else if (arg == "--passive")
      passive = true;
    else if (arg == "--head")
      head = true;
    else if (arg == "--quiet" || arg == "-q")
      quiet = true;
    else if (arg == "-h" || arg == "--help") {
      Usage();
      return 0;
    } else if (!arg.empty() && arg[0] != '-' && url.empty())
      url = arg;
    else {
      std::fprintf(stderr, "qvfetch: unexpected argument %s\n", arg.c_str());
      Usage();
      return 2;
    }
  }
  // --head needs no output file.
  if (url.empty() || (output.empty() && !head)) {
    Usage();
    return 2;
  }
  std::string proxyHost;
  int proxyPort = 0;
  if (!proxy.empty() && !SplitHostPort(proxy, proxyHost, proxyPort)) {
    std::fprintf(stderr, "qvfetch: --proxy wants HOST:PORT\n");
    return 2;
  }
  // Ctrl-C cancels through the message pump, as "Cancel" does in the dialog.
  std::signal(SIGINT, [](int) { interrupted = 1; });

  TProgress progress(quiet);
  try {
    const TQVURLParts parts = TQVURL::Split(url);
    if (parts.Scheme == "ftp") {
      if (head) throw EQVSocketError("--head works only with http:// and https:// URLs");
      TQVFTP ftp;
      ftp.Host = parts.Host;
      ftp.Port = parts.Port;
      ftp.ProxyHost = proxyHost;
      ftp.ProxyPort = proxyPort;
      ftp.Passive = passive;
      ftp.TimeOut = timeoutSeconds * 1000;
      if (!parts.UserName.empty()) {
        ftp.UserName = parts.UserName;
        ftp.Password = parts.Password;
      }
      Host().ProcessMessages = [&] {
        // Aborts the transfer once Ctrl-C has set interrupted.
        if (interrupted) ftp.Abort();
      };
      std::int64_t offset = 0;
      // With --resume, offset is the local file's length when the transfer starts, and it stays 0
      // if the file does not exist.
      ftp.OnTransactionStart = [&](TQVFTP &) {
        if (resume) {
          std::FILE *f = std::fopen(output.c_str(), "rb");
          if (f) {
            std::fseek(f, 0, SEEK_END);
            offset = std::ftell(f);
            std::fclose(f);
          }
        }
      };
      ftp.OnPacketReceived = [&](TQVSocket &s) {
        progress.Show(s.BytesReceived(), s.BytesExpected(), offset);
      };
      ftp.Connect();
      // The path after the host names the file relative to the login folder.
      const std::string remote = TQVURL::Decode(parts.Path.substr(1));
      if (resume)
        ftp.DownloadRestart(remote, output);
      else
        ftp.Download(remote, output);
      progress.Show(ftp.BytesReceived(), ftp.BytesExpected(), offset, true);
      ftp.Disconnect();
      return 0;
    }

    // Mode errors found here are thrown, so they exit with 1 through the handler below, not with
    // 2.
    if (resume) throw EQVSocketError("--resume works only with ftp:// URLs");
    TQVHTTP http;
    http.ProxyHost = proxyHost;
    http.ProxyPort = proxyPort;
    http.CAFile = caFile;
    http.TimeOut = timeoutSeconds * 1000;
    Host().ProcessMessages = [&] {
      if (interrupted) http.Abort();
    };
    http.OnPacketReceived = [&](TQVSocket &s) {
      progress.Show(s.BytesReceived(), s.BytesExpected(), 0);
    };
    if (head) {
      http.Head(url);
      for (const std::string &line : http.ReplyHeader())
        std::printf("%s\n", line.c_str());
      return 0;
    }
    http.InputFileMode = true;
    http.Body = output;
    http.Get(url);
    progress.Show(http.BytesReceived(), http.BytesExpected(), 0, true);
    return 0;
  } catch (const EQVSocketError &error) {
    // Ends the \r progress line before the message, unless output is quiet.
    if (!quiet) std::fputc('\n', stderr);
    std::fprintf(stderr, "qvfetch: %s\n", error.what());
    return 1;
  }
}
