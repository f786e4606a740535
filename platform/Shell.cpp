// Starting programs (detached or waited for) and finding the desktop's handlers.
#include "platform/Shell.h"

#include "platform/DesktopEntry.h"
#include "platform/Folders.h"
#include "platform/InputFile.h"
#include "platform/PlatformUtil.h"
#include "platform/UniqueFd.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <set>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace qvos {

using detail::Env;
using detail::Split;

namespace {

// Everything the child needs, built before fork: after fork the child may only
// make async-signal-safe calls (no allocation).
struct Launch {
  std::string path;
  std::vector<std::string> strings;
  std::vector<char *> argv;
  std::string workDir;
};

bool PrepareLaunch(const std::string &program, const std::vector<std::string> &args,
                   const std::string &workDir, Launch &launch) {
  launch.path = FindProgramOnPath(program);
  if (launch.path.empty()) return false;
  launch.strings.push_back(program);
  launch.strings.insert(launch.strings.end(), args.begin(), args.end());
  for (std::string &text : launch.strings)
    launch.argv.push_back(text.data());
  launch.argv.push_back(nullptr);
  launch.workDir = workDir;
  return true;
}

[[noreturn]] void ReportAndExit(int errorFd) {
  const int error = errno;
  [[maybe_unused]] const ssize_t written = ::write(errorFd, &error, sizeof error);
  ::_exit(127);
}

// In the child: a clean signal state, no inherited descriptors beyond 0..2,
// then the program. The error pipe is close-on-exec: the parent reads EOF
// when the program started and an errno when it did not.
[[noreturn]] void ExecChild(const Launch &launch, int errorFd) {
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  struct sigaction defaults {};
  defaults.sa_handler = SIG_DFL;
  for (int signal = 1; signal < NSIG; ++signal)
    ::sigaction(signal, &defaults, nullptr);
#ifdef SYS_close_range
  constexpr unsigned closeRangeCloexec = 1u << 2; // CLOSE_RANGE_CLOEXEC
  ::syscall(SYS_close_range, 3u, ~0u, closeRangeCloexec);
#endif
  if (!launch.workDir.empty() && ::chdir(launch.workDir.c_str()) != 0) ReportAndExit(errorFd);
  ::execve(launch.path.c_str(), launch.argv.data(), environ);
  ReportAndExit(errorFd);
}

// The errno the child reported, or 0 when the pipe closed without one.
int ReadChildError(int fd) {
  int error = 0;
  std::size_t done = 0;
  while (done < sizeof error) {
    const ssize_t got = ::read(fd, reinterpret_cast<char *>(&error) + done, sizeof error - done);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    done += static_cast<std::size_t>(got);
  }
  return done == sizeof error ? (error != 0 ? error : EIO) : 0;
}

// The pipe a child reports a failed start through; both ends close themselves.
struct ErrorPipe {
  TUniqueFd read, write;
};

bool OpenErrorPipe(ErrorPipe &pipe) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return false;
  pipe.read.Reset(fds[0]);
  pipe.write.Reset(fds[1]);
  return true;
}

pid_t WaitFor(pid_t pid, int &status, int options) {
  for (;;) {
    const pid_t result = ::waitpid(pid, &status, options);
    if (result >= 0 || errno != EINTR) return result;
  }
}

// ---------------------------------------------------------------------------
// mimeapps.list and desktop files

std::vector<std::string> SearchFolders(const char *variable, const char *fallback) {
  std::string value = Env(variable);
  if (value.empty()) value = fallback;
  std::vector<std::string> folders;
  for (const std::string &folder : Split(value, ':'))
    if (!folder.empty() && folder[0] == '/') folders.push_back(detail::WithSlash(folder));
  return folders;
}

// The ";"-separated list under key (compared without regard to case, as MIME
// types are) in one group of an INI-style file.
std::vector<std::string> ReadListKey(const std::string &file, const std::string &group,
                                     const std::string &key) {
  std::vector<std::string> items;
  std::string text;
  if (ReadWholeFile(file, text, 4 << 20) != TInputStatus::Ok) return items;
  bool inGroup = false;
  for (std::string line : Split(text, '\n')) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty() && line[0] == '[') {
      inGroup = line == "[" + group + "]";
      continue;
    }
    const auto equals = line.find('=');
    if (!inGroup || equals == std::string::npos) continue;
    std::string name = line.substr(0, equals);
    while (!name.empty() && (name.back() == ' ' || name.back() == '\t'))
      name.pop_back();
    if (detail::AsciiLower(name) != key) continue;
    for (std::string item : Split(line.substr(equals + 1), ';')) {
      const auto first = item.find_first_not_of(" \t");
      const auto last = item.find_last_not_of(" \t");
      if (first != std::string::npos) items.push_back(item.substr(first, last - first + 1));
    }
  }
  return items;
}

// The applications folders from the most to the least important: the user's,
// then those of the XDG data folders.
std::vector<std::string> ApplicationFolders() {
  std::vector<std::string> folders;
  if (const std::string own = ApplicationsFolder(); !own.empty()) folders.push_back(own);
  for (const std::string &folder : SearchFolders("XDG_DATA_DIRS", "/usr/local/share:/usr/share"))
    folders.push_back(folder + "applications/");
  return folders;
}

// A desktop id names a file below an applications folder with "/" written as
// "-": "vendor-app.desktop" may be vendor/app.desktop.
std::vector<std::string> IdToRelativePaths(const std::string &id) {
  std::vector<std::string::size_type> dashes;
  for (std::string::size_type at = id.find('-'); at != std::string::npos && dashes.size() < 6;
       at = id.find('-', at + 1))
    dashes.push_back(at);
  std::vector<std::string> paths;
  for (unsigned mask = 0; mask < (1u << dashes.size()); ++mask) {
    std::string path = id;
    for (std::size_t i = 0; i < dashes.size(); ++i)
      if (mask & (1u << i)) path[dashes[i]] = '/';
    paths.push_back(path);
  }
  return paths;
}

// The Exec line of an installed desktop entry; the first file of that id in
// the search order decides (a hidden one hides the id).
bool InstalledExec(const std::string &id, const std::vector<std::string> &appFolders,
                   std::string &exec) {
  if (id.empty() || id.find('/') != std::string::npos || id.find("..") != std::string::npos)
    return false;
  for (const std::string &folder : appFolders) {
    for (const std::string &relative : IdToRelativePaths(id)) {
      DesktopEntry entry;
      if (!detail::IsRegularFile(folder + relative)) continue;
      if (!ReadDesktopEntry(folder + relative, entry) || entry.hidden || entry.exec.empty())
        return false;
      exec = entry.exec;
      return true;
    }
  }
  return false;
}

} // namespace

bool IsProgramFile(const std::string &path) {
  return !path.empty() && detail::IsRegularFile(path) && ::access(path.c_str(), X_OK) == 0;
}

std::string FindProgramOnPath(const std::string &program) {
  if (program.empty() || program.find('/') != std::string::npos) return program;
  std::string searchPath = Env("PATH");
  if (searchPath.empty()) searchPath = "/usr/local/bin:/usr/bin:/bin";
  for (const std::string &folder : Split(searchPath, ':')) {
    std::string candidate = folder.empty() ? std::string(".") : folder;
    if (candidate.back() != '/') candidate += '/';
    candidate += program;
    if (IsProgramFile(candidate)) return candidate;
  }
  return std::string();
}

bool RunDetached(const std::string &program, const std::vector<std::string> &args,
                 const std::string &workDir, int *error) {
  auto fail = [error](int why) {
    if (error) *error = why;
    return false;
  };
  Launch launch;
  ErrorPipe errors;
  if (!PrepareLaunch(program, args, workDir, launch)) return fail(ENOENT);
  if (!OpenErrorPipe(errors)) return fail(errno);
  // Double fork: the middle child starts a new session, forks the program and
  // exits at once; we reap it, and the program belongs to init from then on.
  const pid_t child = ::fork();
  if (child < 0) return fail(errno);
  if (child == 0) {
    errors.read.Reset();
    ::setsid();
    const pid_t grandchild = ::fork();
    if (grandchild < 0) ReportAndExit(errors.write.Get());
    if (grandchild > 0) ::_exit(0);
    ExecChild(launch, errors.write.Get());
  }
  errors.write.Reset();
  int status = 0;
  const bool reaped = WaitFor(child, status, 0) == child;
  const int childError = ReadChildError(errors.read.Get());
  errors.read.Reset();
  if (childError != 0) return fail(childError);
  // Without a report, the middle child must have exited cleanly (not killed
  // before it could fork); when SIGCHLD is ignored there is no status to see.
  if (reaped && !(WIFEXITED(status) && WEXITSTATUS(status) == 0)) return fail(ECHILD);
  return true;
}

int RunAndWait(const std::string &program, const std::vector<std::string> &args,
               const std::string &workDir, void (*pump)()) {
  Launch launch;
  ErrorPipe errors;
  if (!PrepareLaunch(program, args, workDir, launch) || !OpenErrorPipe(errors)) return -1;
  const pid_t child = ::fork();
  if (child < 0) return -1;
  if (child == 0) {
    errors.read.Reset();
    ExecChild(launch, errors.write.Get());
  }
  errors.write.Reset();
  const int error = ReadChildError(errors.read.Get());
  errors.read.Reset();
  int status = 0;
  if (error != 0) {
    WaitFor(child, status, 0);
    return -1;
  }
  for (;;) {
    const pid_t result = WaitFor(child, status, WNOHANG);
    if (result == child) break;
    if (result < 0) return -1;
    if (pump) pump();
    ::usleep(10000);
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status); // as the shell reports it
  return -1;
}

bool ShellOpen(const std::string &target) {
  if (target.empty()) return false;
  // QUORVANE_OPENER replaces xdg-open: a program, possibly with arguments of its own.
  std::vector<std::string> opener = SplitExecLine(Env("QUORVANE_OPENER"));
  if (opener.empty()) opener.push_back("xdg-open");
  std::vector<std::string> args(opener.begin() + 1, opener.end());
  args.push_back(target);
  return RunDetached(opener.front(), args);
}

bool DefaultHandlerExec(const std::string &schemeOrMime, std::string &exec) {
  exec.clear();
  if (schemeOrMime.empty()) return false;
  const std::string type = detail::AsciiLower(schemeOrMime.find('/') != std::string::npos
                                                  ? schemeOrMime
                                                  : "x-scheme-handler/" + schemeOrMime);
  std::vector<std::string> desktops;
  for (const std::string &desktop : Split(Env("XDG_CURRENT_DESKTOP"), ':'))
    if (!desktop.empty()) desktops.push_back(detail::AsciiLower(desktop));

  std::vector<std::string> configFolders = SearchFolders("XDG_CONFIG_DIRS", "/etc/xdg");
  configFolders.insert(configFolders.begin(), ConfigHome());
  std::vector<std::string> appFolders = ApplicationFolders();

  // The mimeapps.list files from the most to the least important; a
  // desktop-specific list comes before the general one of the same folder.
  std::vector<std::string> lists;
  for (const auto *folders : {&configFolders, &appFolders}) {
    for (const std::string &folder : *folders) {
      if (folder.empty() || folder[0] != '/') continue;
      for (const std::string &desktop : desktops)
        lists.push_back(folder + desktop + "-mimeapps.list");
      lists.push_back(folder + "mimeapps.list");
    }
  }
  const auto firstInstalled = [&](const std::vector<std::string> &files, const char *group) {
    for (const std::string &file : files)
      for (const std::string &id : ReadListKey(file, group, type))
        if (InstalledExec(id, appFolders, exec)) return true;
    return false;
  };
  std::vector<std::string> legacyLists, caches;
  for (const std::string &folder : appFolders) {
    legacyLists.push_back(folder + "defaults.list");
    caches.push_back(folder + "mimeinfo.cache");
  }
  // The chosen default, then the older defaults.list, then any application
  // that says it handles the type.
  return firstInstalled(lists, "Default Applications") ||
         firstInstalled(legacyLists, "Default Applications") ||
         firstInstalled(lists, "Added Associations") || firstInstalled(caches, "MIME Cache");
}

bool DesktopProgramInCategory(const std::string &category, std::string &exec) {
  exec.clear();
  if (category.empty()) return false;
  std::set<std::string> seen; // an id in a more important folder hides the others
  for (const std::string &folder : ApplicationFolders()) {
    std::error_code ec;
    std::vector<std::string> names;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end;
         it.increment(ec)) {
      const std::string name = it->path().filename().string();
      if (name.size() > 8 && name.compare(name.size() - 8, 8, ".desktop") == 0)
        names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    for (const std::string &name : names) {
      if (!seen.insert(name).second) continue;
      DesktopEntry entry;
      if (!detail::IsRegularFile(folder + name) || !ReadDesktopEntry(folder + name, entry) ||
          entry.hidden || entry.exec.empty())
        continue;
      const auto noDisplay = entry.extra.find("NoDisplay");
      if (noDisplay != entry.extra.end() && noDisplay->second == "true") continue;
      const auto categories = entry.extra.find("Categories");
      if (categories == entry.extra.end()) continue;
      for (const std::string &item : Split(categories->second, ';'))
        if (item == category) {
          exec = entry.exec;
          return true;
        }
    }
  }
  return false;
}

} // namespace qvos
