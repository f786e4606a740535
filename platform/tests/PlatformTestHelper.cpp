// A second process for the platform tests: writes registry values or holds a named mutex.
//   platform_test_helper write-values <prefix> <count> <go-file>
//   platform_test_helper hold-mutex <name> <ready-file>
#include "platform/NamedMutex.h"
#include "platform/Registry.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

bool WaitForFile(const std::string &path) {
  struct stat st {};
  // Polled often, so that two helpers waiting for the same file start together.
  for (int i = 0; i < 20000; ++i) {
    if (::stat(path.c_str(), &st) == 0) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

// Writes count values named <prefix><i> into the shared test key, each in
// its own write, alternating strings and integers.
int WriteValues(const std::string &prefix, int count, const std::string &goFile) {
  if (!WaitForFile(goFile)) return 3;
  try {
    TRegistry registry;
    if (!registry.OpenKey("\\Software\\Quorvane\\Concurrent", true)) return 4;
    for (int i = 0; i < count; ++i) {
      const std::string name = prefix + std::to_string(i);
      if (i % 2 == 0)
        registry.WriteString(name, prefix + "-" + std::to_string(i));
      else
        registry.WriteInteger(name, i);
    }
  } catch (const ERegistryException &error) {
    std::fprintf(stderr, "%s\n", error.what());
    return 5;
  }
  return 0;
}

int HoldMutex(const std::string &name, const std::string &readyFile) {
  qvos::NamedMutex mutex(name);
  if (!mutex.Held()) return 6;
  if (FILE *ready = std::fopen(readyFile.c_str(), "w")) std::fclose(ready);
  for (;;)
    ::pause(); // until the test kills us
}

} // namespace

int main(int argc, char **argv) {
  const std::string command = argc > 1 ? argv[1] : "";
  if (command == "write-values" && argc == 5)
    return WriteValues(argv[2], std::atoi(argv[3]), argv[4]);
  if (command == "hold-mutex" && argc == 4) return HoldMutex(argv[2], argv[3]);
  std::fprintf(stderr, "usage: %s write-values PREFIX COUNT GOFILE | hold-mutex NAME READYFILE\n",
               argv[0]);
  return 2;
}
