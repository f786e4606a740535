// The platform's program starter and the quick-launch rule.
#include "organizer/core/ProgramStarter.h"

#include "platform/Shell.h"

// Fills both members, each forwarding its call unchanged to the platform's function.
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
  // An unset Run or Open member gives false instead of a std::bad_function_call, so a starter with
  // only one member set reports failure.
  if (qvos::IsProgramFile(path)) return starter.Run && starter.Run(path, {});
  return starter.Open && starter.Open(path);
}
