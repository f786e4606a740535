// The standard folders of the user and of the running program. Folder results
// end in "/" unless they are empty.
#pragma once

#include <string>

namespace qvos {

std::string ExecutablePath();     // the running program's file
std::string ExecutableFolder();   // its folder
std::string HomeFolder();         // $HOME
std::string TempFolder();         // $TMPDIR or /tmp/
std::string ConfigHome();         // $XDG_CONFIG_HOME or ~/.config/
std::string DataHome();           // $XDG_DATA_HOME or ~/.local/share/
std::string RuntimeFolder();      // $XDG_RUNTIME_DIR, else a private folder under /tmp
std::string DocumentsFolder();    // XDG_DOCUMENTS_DIR of user-dirs.dirs, else ~/Documents/
std::string DesktopFolder();      // XDG_DESKTOP_DIR of user-dirs.dirs, else ~/Desktop/
std::string DownloadFolder();     // XDG_DOWNLOAD_DIR of user-dirs.dirs, else ~/Downloads/
std::string ApplicationsFolder(); // $XDG_DATA_HOME/applications/ (the start menu)
std::string AutostartFolder();    // $XDG_CONFIG_HOME/autostart/

bool IsAdministrator(); // effective user id 0

} // namespace qvos
