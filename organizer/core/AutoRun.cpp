// The autostart entry and the "AutoRun" setting.
#include "organizer/core/AutoRun.h"

#include "foundation/QVRegistry.h"
#include "foundation/QVRes.h"
#include "foundation/QVSysUtils.h"
#include "organizer/core/Settings.h"
#include "platform/Autostart.h"

std::string AutoRunCommand(const std::string &exePath) {
  // Only a leading quote counts as already quoted. For example, "/opt/My Apps/penwick" becomes
  // "\"/opt/My Apps/penwick\" /a", while "/opt/penwick" becomes "/opt/penwick /a".
  const bool quoted = !exePath.empty() && exePath.front() == '"';
  const std::string path =
      exePath.find(' ') != std::string::npos && !quoted ? "\"" + exePath + "\"" : exePath;
  return path + " /a";
}

void SyncAutoRunEntry(const TPwSettings &settings, const std::string &exePath) {
  try {
    TRegistry reg;
    reg.SetRootKey(HKEY_CURRENT_USER);
    // A Run key that cannot be opened ends the sync silently; nothing is shown.
    if (!reg.OpenKey(qvos::kRunKeyPath, true)) return;
    if (reg.ValueExists(kPwApplicationTitle)) {
      if (!settings.AutoRun) reg.DeleteValue(settings.AutoRunName);
    } else if (settings.AutoRun) {
      reg.WriteString(settings.AutoRunName, AutoRunCommand(exePath));
    }
  } catch (const std::exception &) {
  }
}

bool ToggleAutoRun(TPwSettings &settings, const std::string &exePath) {
  bool changed = true;
  try {
    TRegistry reg;
    reg.SetRootKey(HKEY_CURRENT_USER);
    // Throwing sends this failure to the same catch as a failed write, which shows the warning and
    // returns false.
    if (!reg.OpenKey(qvos::kRunKeyPath, true)) throw ERegistryException("Run key");
    if (settings.AutoRun)
      reg.DeleteValue(settings.AutoRunName);
    else
      reg.WriteString(settings.AutoRunName, AutoRunCommand(exePath));
  } catch (const std::exception &) {
    changed = false;
    // The warning is shown through MessageDialog, so a host that replaces the dialog also receives
    // this message.
    MessageDialog(RS(RSRegWriteError), "", mtWarning, MsgButtons(TQVButtonSet::OK), 0);
  }
  settings.AutoRun = !settings.AutoRun;
  settings.WriteAll();
  return changed;
}
