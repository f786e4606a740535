// Real servers for the end-to-end tests, started on 127.0.0.1 and stopped
// with their whole process group.
#include "testsupport/RealServers.h"

#include "platform/UniqueFd.h"

#include <arpa/inet.h>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <netinet/in.h>
#include <poll.h>
#include <random>
#include <sstream>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {
bool PortAnswers(int port) {
  const qvos::TUniqueFd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  ::inet_pton(AF_INET, "127.0.0.1", &address.sin_addr);
  return ::connect(fd.Get(), reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
}

// Only the last 400 characters of a log go into an error message, enough to show why a server
// ended; a file that cannot be read gives an empty string.
std::string Tail(const std::string &file) {
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  const std::string all = text.str();
  return all.size() > 400 ? all.substr(all.size() - 400) : all;
}

void WriteFile(const std::string &path, const std::string &text) {
  std::ofstream(path) << text;
}
} // namespace

// std::mt19937 is fully specified by the standard, so the same seed gives the same sequence
// everywhere and the same size and seed give the same bytes on each run; only the low 8 bits of
// each draw are kept.
std::string RandomBytes(std::size_t size, unsigned seed) {
  std::mt19937 random(seed);
  std::string bytes(size, '\0');
  for (char &c : bytes)
    c = static_cast<char>(random() & 0xFF);
  return bytes;
}

std::string ReadAll(const std::string &file) {
  std::ifstream in(file, std::ios::binary);
  // Binary mode returns the bytes unchanged; a file that cannot be opened yields an empty string.
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Binding to port 0 lets the system choose a free port, which getsockname then reports; the socket
// is closed on return, leaving the port for the caller's server.
int FreePort() {
  const qvos::TUniqueFd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_in address{};
  address.sin_family = AF_INET;
  ::inet_pton(AF_INET, "127.0.0.1", &address.sin_addr);
  socklen_t length = sizeof address;
  ::bind(fd.Get(), reinterpret_cast<sockaddr *>(&address), sizeof address);
  ::getsockname(fd.Get(), reinterpret_cast<sockaddr *>(&address), &length);
  return ntohs(address.sin_port);
}

std::string FindProgram(const std::string &name) {
  // The system folders are searched after PATH, so a program found in PATH wins, and empty entries
  // of PATH are skipped.
  std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
  path += ":/usr/sbin:/sbin:/usr/local/sbin";
  std::stringstream folders(path);
  std::string folder;
  while (std::getline(folders, folder, ':')) {
    const std::string candidate = folder + "/" + name;
    if (!folder.empty() && ::access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return {};
}

std::string TServerProcess::Start(const std::vector<std::string> &argv, int port,
                                  const std::string &logFile) {
  // A first start on a new machine can end at once for reasons of the moment
  // (a runtime folder or cookie set up by a sibling at the same time, the port
  // still in TIME_WAIT): one more try, said on the error output, and a second
  // failure reports both.
  const std::string first = StartOnce(argv, port, logFile);
  // Only a server that exited during its start is tried again; success, a missing program, a
  // failed fork or a port that never opened is returned as it is.
  if (first.empty() || first.find(" exited at start: ") == std::string::npos) return first;
  std::fprintf(stderr, "%s; starting it once more\n", first.c_str());
  const std::string second = StartOnce(argv, port, logFile);
  // When the second try fails too, its reason comes first and the first try's reason follows in
  // brackets.
  return second.empty() ? "" : second + " (and before: " + first + ")";
}

std::string TServerProcess::StartOnce(const std::vector<std::string> &argv, int port,
                                      const std::string &logFile) {
  // execv needs a program path in argv[0], so an empty one is reported before forking.
  if (argv.empty() || argv[0].empty()) return "program not installed";
  // execv takes char pointers into argv's strings; the child's copy of memory keeps them alive up
  // to the exec.
  std::vector<char *> args;
  for (const auto &a : argv)
    args.push_back(const_cast<char *>(a.c_str()));
  args.push_back(nullptr);
  pid_ = ::fork();
  if (pid_ < 0) return "fork failed";
  // In the child: its own process group so Stop can signal the server and all it starts at once,
  // output to the log, input from /dev/null, and exit status 127 when execv fails.
  if (pid_ == 0) {
    ::setpgid(0, 0);
    const int log = ::open(logFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (log >= 0) {
      ::dup2(log, 1);
      ::dup2(log, 2);
    }
    const int null = ::open("/dev/null", O_RDONLY);
    if (null >= 0) ::dup2(null, 0);
    ::execv(args[0], args.data());
    ::_exit(127);
  }
  ::setpgid(pid_, pid_);
  for (int i = 0; i < 1500; ++i) { // up to 30 s: a first start may set up its files
    if (PortAnswers(port)) return "";
    int status = 0;
    // A server that ended during the wait is reaped here and pid_ cleared, so the later Stop
    // signals no group at all.
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      return argv[0] + " exited at start: " + Tail(logFile);
    }
    ::poll(nullptr, 0, 20);
  }
  // On timeout the server is stopped before the reason is returned, so a failed start leaves no
  // process running.
  Stop();
  return argv[0] + " did not open port " + std::to_string(port) + ": " + Tail(logFile);
}

void TServerProcess::Stop() {
  // A never-started or already stopped object does nothing here, so the destructor may call Stop
  // after an explicit Stop.
  if (pid_ <= 0) return;
  ::kill(-pid_, SIGTERM);
  for (int i = 0; i < 150; ++i) { // up to 3 s, then no more patience
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      ::kill(-pid_, SIGKILL); // leftovers of the group, if any
      pid_ = -1;
      return;
    }
    ::poll(nullptr, 0, 20);
  }
  ::kill(-pid_, SIGKILL);
  ::waitpid(pid_, nullptr, 0);
  // This is reached only after SIGKILL and a blocking wait, so the process is reaped on both
  // paths.
  pid_ = -1;
}

std::string StartVsftpd(TServerProcess &server, const std::string &folder, const std::string &root,
                        int port) {
  const std::string program = FindProgram("vsftpd");
  if (program.empty()) return "vsftpd is not installed (scripts/bootstrap installs it)";
  // The empty folder is the secure_chroot_dir named in the configuration below.
  std::filesystem::create_directories(folder + "/empty");
  // One free port serves as both the lowest and highest passive port, so every passive data
  // connection uses that single known port.
  const int pasv = FreePort();
  const std::string config = folder + "/vsftpd.conf";
  // Runs as the launching user, without a chroot, so the tests need no root;
  // remote paths are therefore relative to anon_root.
  WriteFile(config, "listen=YES\nlisten_ipv6=NO\nlisten_address=127.0.0.1\nlisten_port=" +
                        std::to_string(port) +
                        "\nbackground=NO\nanonymous_enable=YES\nlocal_enable=NO\nwrite_enable=NO\n"
                        "anon_root=" +
                        root +
                        "\nrun_as_launching_user=YES\nno_anon_password=YES\npasv_enable=YES\n"
                        "port_enable=YES\nconnect_from_port_20=NO\npasv_address=127.0.0.1\n"
                        "pasv_min_port=" +
                        std::to_string(pasv) + "\npasv_max_port=" + std::to_string(pasv) +
                        "\nseccomp_sandbox=NO\nxferlog_enable=NO\nsyslog_enable=NO\n"
                        "secure_chroot_dir=" +
                        folder +
                        "/empty\nallow_writeable_chroot=YES\n"
                        "vsftpd_log_file=" +
                        folder + "/vsftpd.log\n");
  // vsftpd counts as started once its control port accepts connections.
  return server.Start({program, config}, port, folder + "/vsftpd.out");
}

std::string StartNginx(TServerProcess &server, const std::string &folder, const std::string &root,
                       int port, const TNginxOptions &options) {
  const std::string program = FindProgram("nginx");
  if (program.empty()) return "nginx is not installed (scripts/bootstrap installs it)";
  const std::string config = folder + "/nginx.conf";
  // With no certificate the listen line stays plain HTTP; otherwise " ssl" joins the listen
  // directive and the certificate lines follow, the ";" written after tls closing the last of
  // them.
  const std::string tls = options.Certificate.empty()
                              ? ""
                              : " ssl;\n  ssl_certificate " + options.Certificate +
                                    ";\n  ssl_certificate_key " + options.Key +
                                    ";\n  ssl_protocols TLSv1.2 TLSv1.3";
  // daemon off and master_process off keep nginx as the one foreground process that TServerProcess
  // watches; the pid, logs and temporary folders all live in folder, and the three locations give
  // the tests an absolute, a relative and a chained redirect.
  WriteFile(config, "daemon off;\nmaster_process off;\nworker_processes 1;\npid " + folder +
                        "/nginx.pid;\nerror_log " + folder +
                        "/nginx.err;\n"
                        "events { worker_connections 64; }\nhttp {\n access_log off;\n"
                        " client_body_temp_path " +
                        folder + "/cb;\n proxy_temp_path " + folder + "/pt;\n fastcgi_temp_path " +
                        folder + "/ft;\n uwsgi_temp_path " + folder + "/ut;\n scgi_temp_path " +
                        folder + "/st;\n server {\n  listen 127.0.0.1:" + std::to_string(port) +
                        tls + ";\n  root " + root +
                        ";\n  location = /moved { return 302 /hello.txt; }\n"
                        "  location = /moved-bare { return 302 hello.txt; }\n"
                        "  location = /chain { return 301 /moved; }\n" +
                        options.Extra + "\n }\n}\n");
  // -p makes folder the prefix and -e gives the error log from the start, before the configuration
  // is read.
  return server.Start({program, "-p", folder, "-c", config, "-e", folder + "/nginx.err"}, port,
                      folder + "/nginx.out");
}

std::string StartPythonHTTP(TServerProcess &server, const std::string &root, int port,
                            const std::string &logFile) {
  const std::string program = FindProgram("python3");
  if (program.empty()) return "python3 is not installed";
  return server.Start({program, "-m", "http.server", std::to_string(port), "--bind", "127.0.0.1",
                       "--directory", root},
                      port, logFile);
}

std::string StartTinyproxy(TServerProcess &server, const std::string &folder, int port) {
  const std::string program = FindProgram("tinyproxy");
  if (program.empty()) return "tinyproxy is not installed (scripts/bootstrap installs it)";
  const std::string config = folder + "/tinyproxy.conf";
  WriteFile(config, "Port " + std::to_string(port) +
                        "\nListen 127.0.0.1\nTimeout 30\nMaxClients 8\nAllow 127.0.0.1\n"
                        "LogLevel Info\nLogFile \"" +
                        folder + "/tinyproxy.log\"\nPidFile \"" + folder + "/tinyproxy.pid\"\n");
  // -d keeps tinyproxy in the foreground, so the watched process is the server itself.
  return server.Start({program, "-d", "-c", config}, port, folder + "/tinyproxy.out");
}

std::string StartPulseAudio(TServerProcess &server, const std::string &folder, int port) {
  const std::string program = FindProgram("pulseaudio");
  if (program.empty()) return "pulseaudio is not installed (scripts/bootstrap installs it)";
  // The home, runtime and state folders must exist before the server is pointed at them below; env
  // sets them and then runs pulseaudio in its place, so the watched pid and group stay the same.
  for (const char *sub : {"/home", "/runtime", "/state"})
    std::filesystem::create_directories(folder + sub);
  // Its own home and runtime folders, so that it meets no session's daemon;
  // no default script, only the two modules; it ends itself when left idle
  // (a test that crashed before stopping it leaves nothing running for long).
  return server.Start({"/usr/bin/env", "HOME=" + folder + "/home",
                       "XDG_RUNTIME_DIR=" + folder + "/runtime",
                       "PULSE_RUNTIME_PATH=" + folder + "/runtime",
                       "PULSE_STATE_PATH=" + folder + "/state", program, "-n", "--daemonize=no",
                       "--exit-idle-time=30", "--disable-shm=yes", "--use-pid-file=no",
                       "--log-target=stderr", "--load=module-null-sink sink_name=" + kPulseNullSink,
                       "--load=module-native-protocol-tcp port=" + std::to_string(port) +
                           " listen=127.0.0.1 auth-anonymous=1"},
                      port, folder + "/pulseaudio.log");
}
