// The standard folders and the path macros that stand for them: <pf>, <tmp>,
// <win>, <sys>, <mydoc>, <exe> and <appdata>. Every folder ends in "/".
#pragma once

#include <string>
#include <string_view>

struct TQVFolders {
  std::string ProgramFiles; // <pf>: ProgramFilesDir of the machine registry, else /opt/
  std::string Temp;         // <tmp>
  std::string Windows;      // <win>: /usr/
  std::string System;       // <sys>: /usr/bin/
  std::string MyDocuments;  // <mydoc>: the XDG documents folder
  std::string Exe;          // <exe>: the running program's folder
  std::string AppData;      // <appdata>: $XDG_CONFIG_HOME
  std::string Home;         // the user's home folder
};

// Determined on first use; RefreshFolders() determines them again (after the
// environment changed, as in tests).
const TQVFolders &Folders();
void RefreshFolders();
std::string TempFolder();

// Replaces every macro, in the order above, without regard to letter case.
std::string ExpandPathMacros(std::string_view text);
