// Choosing the setup program's role.
#include "setup/engine/QVSetupRole.h"

#include "foundation/QVCodepage.h"
#include "foundation/QVFiles.h"

// Only the last path component counts. For example, "/x/QVUINST2.EXE" becomes "qvuinst2" and
// selects the uninstaller. A name of just ".exe" keeps its suffix.
TSetupRole SetupRoleOf(const std::string &programPath) {
  std::string name = AnsiLowerCase(NameOfPath(programPath));
  if (name.size() > 4 && name.compare(name.size() - 4, 4, ".exe") == 0)
    name.resize(name.size() - 4);
  if (name == "qvuinst2") return TSetupRole::Uninstaller;
  if (name == "fetchmate") return TSetupRole::DownloadAssistant;
  return TSetupRole::Installer;
}
