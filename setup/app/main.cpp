// setup: the installer, the uninstaller ("qvuinst2") and the Download
// Assistant ("fetchmate"), one program whose role is its file name. The
// unattended runs (--silent) and --help need no display.
#include "setup/app/CarriedPackage.h"
#include "setup/app/SetupCommandLine.h"
#include "setup/app/SetupSilent.h"

#include "platform/Folders.h"
#include "setup/engine/QVPackageOffset.h"

#include <iostream>

int main(int argc, char **argv) {
  const std::string self = qvos::ExecutablePath();
  const TSetupCommandLine line =
      ParseSetupCommandLine(self, std::vector<std::string>(argv + 1, argv + argc));
  if (line.Help) {
    std::cout << SetupUsage(line.Role);
    return 0;
  }
  if (line.Silent && line.Role == TSetupRole::Installer)
    return RunSilentInstall(line, self, PackageOffset(), CarriedAssistantPackage(), std::cerr);
  if (line.Silent && line.Role == TSetupRole::Uninstaller)
    return RunSilentUninstall(line, std::cerr);
  std::cerr << "setup: this build has no windows yet; use --silent (see --help)\n";
  return 2;
}
