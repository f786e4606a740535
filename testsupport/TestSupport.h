// Test helpers: a temporary folder removed afterwards, environment variables
// restored afterwards, and the skip that becomes a failure in CI.
#pragma once

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <functional>
#include <grp.h>
#include <map>
#include <optional>
#include <string>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

// True when the environment says this is a CI run (CI set to anything but
// empty, "0" or "false", as CI services set it).
inline bool InCI() {
  const char *ci = std::getenv("CI");
  if (!ci) return false;
  const std::string value = ci;
  return !value.empty() && value != "0" && value != "false";
}

// For tests that need something from outside (a server, LibreOffice): on a
// developer's machine its absence skips the test, but CI installs everything,
// so there the same absence is a failure with the reason, and a broken
// installation cannot let the suite pass with these tests quietly left out.
// Use inside a test body or SetUp; like GTEST_SKIP it returns.
#define QV_SKIP_OR_FAIL_IN_CI(reason)                                                              \
  do {                                                                                             \
    if (InCI())                                                                                    \
      GTEST_FAIL() << "CI=" << std::getenv("CI")                                                   \
                   << " and a needed outside program is unusable: " << (reason);                   \
    else                                                                                           \
      GTEST_SKIP() << (reason);                                                                    \
  } while (false)

// In a child of ReportFromChild: becomes user and group "nobody" (65534) with
// no supplementary groups, for checks of permissions that root would bypass.
// False when that fails (the process is not root).
inline bool BecomeNobody() {
  return ::setgroups(0, nullptr) == 0 && ::setresgid(65534, 65534, 65534) == 0 &&
         ::setresuid(65534, 65534, 65534) == 0;
}

// Runs work in a forked child and returns the text it returned, for checks
// that must change the process itself (become another user, enter a private
// mount namespace). An exception in the child becomes "exception: " and its
// message; "" when the child could not be made.
inline std::string ReportFromChild(const std::function<std::string()> &work) {
  int fds[2];
  if (::pipe(fds) != 0) return "";
  const pid_t child = ::fork();
  if (child < 0) {
    ::close(fds[0]);
    ::close(fds[1]);
    return "";
  }
  if (child == 0) {
    ::close(fds[0]);
    std::string report;
    try {
      report = work();
    } catch (const std::exception &e) {
      report = std::string("exception: ") + e.what();
    }
    [[maybe_unused]] const auto written = ::write(fds[1], report.data(), report.size());
    ::_exit(0);
  }
  ::close(fds[1]);
  std::string report;
  char buffer[512];
  for (ssize_t got; (got = ::read(fds[0], buffer, sizeof buffer)) > 0;)
    report.append(buffer, static_cast<std::size_t>(got));
  ::close(fds[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  return report;
}

class TempDir {
public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "qvtest-XXXXXX").string();
    path_ = ::mkdtemp(pattern.data());
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir &) = delete;
  TempDir &operator=(const TempDir &) = delete;

  // The folder with a trailing "/".
  std::string Path() const { return path_ + "/"; }
  std::string File(const std::string &name) const { return Path() + name; }
  std::string Write(const std::string &name, const std::string &bytes) const {
    std::ofstream(File(name), std::ios::binary) << bytes;
    return File(name);
  }
  std::string Read(const std::string &name) const {
    std::ifstream in(File(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

private:
  std::string path_;
};

class ScopedEnv {
public:
  ~ScopedEnv() {
    for (const auto &[name, old] : saved_) {
      if (old)
        ::setenv(name.c_str(), old->c_str(), 1);
      else
        ::unsetenv(name.c_str());
    }
  }
  void Set(const std::string &name, const std::string &value) {
    Remember(name);
    ::setenv(name.c_str(), value.c_str(), 1);
  }
  void Unset(const std::string &name) {
    Remember(name);
    ::unsetenv(name.c_str());
  }

private:
  void Remember(const std::string &name) {
    if (saved_.count(name)) return;
    const char *old = std::getenv(name.c_str());
    saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
  }
  std::map<std::string, std::optional<std::string>> saved_;
};

// A small tmpfs mounted on a new temporary folder for the life of the object,
// to fill a disk on purpose (mounting needs root). When it could not be
// mounted, Mounted() is false and Error() says why.
class SmallTmpfs {
public:
  explicit SmallTmpfs(const std::string &size) : path_(dir_.File("small")) {
    std::filesystem::create_directory(path_);
    if (::mount("tmpfs", path_.c_str(), "tmpfs", 0, ("size=" + size).c_str()) == 0)
      mounted_ = true;
    else
      error_ = "cannot mount a " + size + " tmpfs (needs root): " + std::strerror(errno);
  }
  ~SmallTmpfs() {
    if (mounted_) ::umount(path_.c_str());
  }
  SmallTmpfs(const SmallTmpfs &) = delete;
  SmallTmpfs &operator=(const SmallTmpfs &) = delete;

  bool Mounted() const { return mounted_; }
  const std::string &Error() const { return error_; }
  // The mount point, without a trailing "/".
  const std::string &Path() const { return path_; }
  std::string File(const std::string &name) const { return path_ + "/" + name; }
  std::string Read(const std::string &name) const { return dir_.Read("small/" + name); }

private:
  TempDir dir_;
  std::string path_;
  bool mounted_ = false;
  std::string error_;
};

// A private home: HOME, the XDG folders, TMPDIR and both registries point into
// a temporary folder for the life of the object.
class PrivateHome {
public:
  PrivateHome() {
    env.Set("HOME", dir.Path() + "home");
    env.Set("XDG_CONFIG_HOME", dir.Path() + "home/.config");
    env.Set("XDG_DATA_HOME", dir.Path() + "home/.local/share");
    env.Set("XDG_RUNTIME_DIR", dir.Path() + "run");
    env.Set("XDG_DATA_DIRS", dir.Path() + "usr/share");
    env.Set("XDG_CONFIG_DIRS", dir.Path() + "etc/xdg");
    env.Set("TMPDIR", dir.Path() + "tmp");
    env.Set("QUORVANE_USER_REGISTRY", dir.Path() + "user.db");
    env.Set("QUORVANE_MACHINE_REGISTRY", dir.Path() + "machine.db");
    for (const char *sub :
         {"home/.config", "home/.local/share", "run", "usr/share", "etc/xdg", "tmp"})
      std::filesystem::create_directories(dir.Path() + sub);
  }
  TempDir dir;
  ScopedEnv env;
};
