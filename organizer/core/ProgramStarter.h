// How the organizer starts other programs and opens files with the desktop:
// one seam, so that tests record what would be started instead of starting it.
#pragma once

#include <functional>
#include <string>
#include <vector>

struct TPwProgramStarter {
  // Starts program detached with args, each one argument of its own (nothing
  // is quoted or split). True when the program started.
  std::function<bool(const std::string &program, const std::vector<std::string> &args)> Run;
  // Opens a file, folder or address with the desktop's handler.
  std::function<bool(const std::string &target)> Open;
};

// The platform's: qvos::RunDetached and qvos::ShellOpen (xdg-open).
TPwProgramStarter SystemProgramStarter();

// Runs a quick-launch setting "without parameters, through the shell's open
// operation": an executable file is started with no arguments; anything else
// (a folder, a document) is opened by the desktop, so that a folder shows in
// the file manager. An empty path does nothing. The result of the start.
bool RunLaunchProgram(const std::string &path, const TPwProgramStarter &starter);
