// Test support for the platform tests: a temporary home with its own XDG
// folders and registry files, restored afterwards, and small process and file helpers.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

namespace qvos::test {

// Sets environment variables and puts the old values back when it goes.
class ScopedEnvironment {
public:
  ScopedEnvironment() = default;
  ~ScopedEnvironment();
  ScopedEnvironment(const ScopedEnvironment &) = delete;
  ScopedEnvironment &operator=(const ScopedEnvironment &) = delete;

  void Set(const std::string &name, const std::string &value);
  void Unset(const std::string &name);

private:
  void Remember(const std::string &name);
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// Every test of the platform runs in a fresh folder: HOME, XDG_CONFIG_HOME,
// XDG_DATA_HOME, XDG_RUNTIME_DIR, XDG_CONFIG_DIRS, XDG_DATA_DIRS and both
// registry files point into it, so no test touches the real ~/.config or /var/lib.
class PlatformTest : public ::testing::Test {
protected:
  void SetUp() override;
  void TearDown() override;

  // root_ + relative
  std::string At(const std::string &relative) const { return root_ + relative; }

  std::string root_; // ends in "/"
  ScopedEnvironment env_;
};

std::string ReadText(const std::string &path);
void WriteText(const std::string &path, const std::string &text, mode_t mode = 0644);
bool Exists(const std::string &path);
// Waits up to timeoutMs for a file to appear.
bool WaitForFile(const std::string &path, int timeoutMs = 10000);
void RemoveTree(const std::string &path);
// The names in a folder, sorted.
std::vector<std::string> ListNames(const std::string &folder);

// Starts a program (posix_spawn) and waits for it; the exit code, or -1.
pid_t Spawn(const std::vector<std::string> &argv);
int WaitExitCode(pid_t pid);

} // namespace qvos::test
