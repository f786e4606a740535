// The role of the setup program, chosen by its own file name.
#pragma once

#include <string>

enum class TSetupRole { Installer, Uninstaller, DownloadAssistant };

// "qvuinst2" the uninstaller, "fetchmate" the Download Assistant, any other
// name the installer; letter case and a trailing ".exe" do not count.
TSetupRole SetupRoleOf(const std::string &programPath);
