// The platform's program starter and the quick-launch rule.
#include "organizer/core/ProgramStarter.h"

#include "platform/Shell.h"

#include <sys/stat.h>
#include <unistd.h>

TPwProgramStarter SystemProgramStarter() {
  TPwProgramStarter starter;
  starter.Run = [](const std::string &program, const std::vector<std::string> &args) {
    return qvos::RunDetached(program, args);
  };
  starter.Open = [](const std::string &target) { return qvos::ShellOpen(target); };
  return starter;
}

bool RunLaunchProgram(const std::string &path, const TPwProgramStarter &starter) {
  if (path.empty()) return false;
  struct stat st {};
  const bool program =
      ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
  if (program) return starter.Run && starter.Run(path, {});
  return starter.Open && starter.Open(path);
}
