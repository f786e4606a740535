// The setup program's command line for its three roles, the unattended
// options included, and the help text of each role.
#pragma once

#include "setup/engine/QVSetupRole.h"

#include <string>
#include <vector>

struct TSetupCommandLine {
  TSetupRole Role = TSetupRole::Installer;
  bool Help = false;
  bool Silent = false;
  // Installer
  bool SkipVersionCheck = false; // "-w"
  std::string Server;            // --server: the version check's catalogue server
  std::string Dest;              // --dest
  std::string Group;             // --group
  bool GroupGiven = false;
  bool NoDesktopShortcut = false;
  bool Autostart = false; // --autostart
  bool NoLaunch = false;
  bool CurrentUserOnly = false; // --user: local-machine values go to the current user
  // Uninstaller: the log (quotes are removed later); Download Assistant: the
  // caller's path and the reminder argument.
  std::vector<std::string> Arguments;
  // An option or argument that this role does not take; the installer and
  // the uninstaller refuse to run with one, showing their usage.
  std::string Error;
};

TSetupCommandLine ParseSetupCommandLine(const std::string &programPath,
                                        const std::vector<std::string> &args);
std::string SetupUsage(TSetupRole role);
