// Starting a downloaded program, with a message that says why it did not start.
#include "setup/catalogue/QVDlStart.h"

#include "platform/Shell.h"
#include "setup/catalogue/QVDlContents.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace {
// What the user reads after "could not be started: ", with the system's own
// words in brackets.
std::string Why(int error) {
  const std::string system = std::string(" (") + std::strerror(error) + ")";
  switch (error) {
  case ENOEXEC:
    return "it is not a program this system can run" + system;
  case ENOENT:
    return "the program it needs to run (its interpreter) is missing" + system;
  case EACCES:
  case EPERM:
    return "this system does not let it run from its folder" + system;
  default:
    return "it did not start" + system;
  }
}

[[noreturn]] void Refuse(const std::string &path, const std::string &why) {
  throw EQVDlStartError("The program " + path + " was saved but could not be started: " + why +
                        ".");
}
} // namespace

void StartDownloadedProgram(const std::string &path, const std::string &parameters) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0)
    Refuse(path, std::string("it is no longer there (") + std::strerror(errno) + ")");
  if (!S_ISREG(info.st_mode)) Refuse(path, "it is not a file");
  if (!(info.st_mode & S_IXUSR) && ::chmod(path.c_str(), info.st_mode | S_IXUSR) != 0)
    Refuse(path, std::string("it cannot be made executable (") + std::strerror(errno) + ")");
  int error = 0;
  if (!qvos::RunDetached(path, SplitFields(parameters, " \t"), {}, &error))
    Refuse(path, Why(error));
}
