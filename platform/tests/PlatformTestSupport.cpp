// Test support for the platform tests: temporary home, environment, files, processes.
#include "platform/tests/PlatformTestSupport.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <ftw.h>
#include <spawn.h>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// Passed to posix_spawn, so a child inherits the environment the fixture set, including the
// temporary HOME and registry paths.
extern char **environ;

namespace qvos::test {

ScopedEnvironment::~ScopedEnvironment() {
  for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
    // A saved nullopt means the variable was absent before the test, so it is removed rather than
    // set to an empty value.
    if (it->second)
      ::setenv(it->first.c_str(), it->second->c_str(), 1);
    else
      ::unsetenv(it->first.c_str());
  }
}

void ScopedEnvironment::Remember(const std::string &name) {
  // Only the first change of a name is remembered, so a later Set or Unset cannot overwrite the
  // value from before the test.
  for (const auto &entry : saved_)
    if (entry.first == name) return;
  const char *old = std::getenv(name.c_str());
  // The getenv result is copied at once, since a later setenv may invalidate the pointer.
  saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
}

void ScopedEnvironment::Set(const std::string &name, const std::string &value) {
  Remember(name);
  ::setenv(name.c_str(), value.c_str(), 1);
}

void ScopedEnvironment::Unset(const std::string &name) {
  Remember(name);
  ::unsetenv(name.c_str());
}

void PlatformTest::SetUp() {
  // mkdtemp rewrites the XXXXXX in place, so the pattern must be a writable array.
  char pattern[] = "/tmp/qv-platform-test-XXXXXX";
  ASSERT_NE(::mkdtemp(pattern), nullptr);
  root_ = std::string(pattern) + "/";
  // Only "home" and "run" are made; config, data and the registry folders stay absent so tests can
  // see what the code creates.
  ASSERT_EQ(::mkdir(At("home").c_str(), 0700), 0);
  ASSERT_EQ(::mkdir(At("run").c_str(), 0700), 0);
  env_.Set("HOME", At("home"));
  env_.Set("XDG_CONFIG_HOME", At("config"));
  env_.Set("XDG_DATA_HOME", At("data"));
  env_.Set("XDG_RUNTIME_DIR", At("run"));
  env_.Set("XDG_CONFIG_DIRS", At("etc-xdg"));
  env_.Set("XDG_DATA_DIRS", At("share"));
  env_.Set("QUORVANE_USER_REGISTRY", At("user-registry/registry.db"));
  env_.Set("QUORVANE_MACHINE_REGISTRY", At("machine-registry/machine.db"));
  // Removed so values from the caller's session cannot reach the code under test.
  env_.Unset("XDG_CURRENT_DESKTOP");
  env_.Unset("QUORVANE_OPENER");
}

void PlatformTest::TearDown() {
  // root_ stays empty when mkdtemp failed and SetUp stopped at its ASSERT, so nothing is removed
  // then.
  if (!root_.empty()) RemoveTree(root_);
}

std::string ReadText(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void WriteText(const std::string &path, const std::string &text, mode_t mode) {
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    ASSERT_TRUE(out.good()) << path;
  }
  // The stream is closed at the end of the block above, so the text is flushed before the mode
  // changes; an existing file gets the mode too.
  ASSERT_EQ(::chmod(path.c_str(), mode), 0) << path;
}

bool Exists(const std::string &path) {
  struct stat st {};
  // lstat, so a dangling symbolic link still counts as existing.
  return ::lstat(path.c_str(), &st) == 0;
}

bool WaitForFile(const std::string &path, int timeoutMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!Exists(path)) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

void RemoveTree(const std::string &path) {
  ::nftw(
      path.c_str(),
      [](const char *file, const struct stat *, int, FTW *) {
        ::remove(file);
        // FTW_DEPTH visits a folder's contents before the folder, so remove succeeds on it once
        // emptied; FTW_PHYS removes links without following them.
        return 0; // go on with the rest
      },
      16, FTW_DEPTH | FTW_PHYS);
}

std::vector<std::string> ListNames(const std::string &folder) {
  std::vector<std::string> names;
  if (DIR *dir = ::opendir(folder.c_str())) {
    while (const dirent *entry = ::readdir(dir)) {
      const std::string name = entry->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(dir);
  }
  std::sort(names.begin(), names.end());
  return names;
}

pid_t Spawn(const std::vector<std::string> &argv) {
  std::vector<char *> pointers;
  // posix_spawn takes non-const char pointers; they point into this copy, which must outlive the
  // call.
  std::vector<std::string> copy = argv;
  for (std::string &arg : copy)
    pointers.push_back(arg.data());
  pointers.push_back(nullptr);
  pid_t pid = -1;
  // pointers[0] is used as a path with no PATH search, so argv[0] must name the program's file.
  if (::posix_spawn(&pid, pointers[0], nullptr, nullptr, pointers.data(), environ) != 0) return -1;
  return pid;
}

int WaitExitCode(pid_t pid) {
  int status = 0;
  // Retried on EINTR; other waitpid errors and deaths by signal both give -1.
  while (::waitpid(pid, &status, 0) < 0)
    if (errno != EINTR) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace qvos::test
