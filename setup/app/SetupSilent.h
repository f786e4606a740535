// The unattended runs of the installer and the uninstaller: no window, every
// stage and message on standard error, every question answered safely.
#pragma once

#include "setup/app/SetupCommandLine.h"

#include <cstdint>
#include <ostream>
#include <string>

// Installs the package appended at packageOffset of programPath (with the
// carried Download Assistant package). 0 on success, 1 on failure.
int RunSilentInstall(const TSetupCommandLine &line, const std::string &programPath,
                     std::uint32_t packageOffset, const std::string &carried, std::ostream &err);
// Uninstalls from the log named on the command line. 0 when everything
// recorded is gone, 1 otherwise.
int RunSilentUninstall(const TSetupCommandLine &line, std::ostream &err);
// Messages go to err; questions get the safe answer: No where there is a No
// (never overwrite), else Cancel, else the first button.
void UseSilentMessages(std::ostream &err);
