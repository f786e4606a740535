// The installer's process-wide macro values and ExpandMacros, which every part
// of setup uses on package and log texts.
#pragma once

#include <string>
#include <string_view>

struct TQVInstallGlobals {
  std::string Install;   // <install>, with a trailing "/"
  std::string Group;     // <group>, without a trailing "/"
  std::string Old;       // <old>: folder of a found older version
  std::string UpdateDir; // folder of an installation to update
  std::string LogExe;    // <logexe>
  std::string LogName;   // <logname>
  std::string LaunchPath, LaunchParameters, LaunchDirectory; // program to start at the end
  bool DesktopShortcut = false; // the user asked for a desktop shortcut
  bool Autostart = false;       // the user asked to start the program at login
  // <pf> when the not-writable rule moved it; empty means the common value.
  std::string ProgramFiles;
  // The running setup program; empty means this process's executable.
  std::string SetupFile;
};

TQVInstallGlobals &InstallGlobals();
// Clears the installer's own values; SetupFile stays (it names the process).
void ClearInstallGlobals();

// Unless allUsers, moves <pf> to ~/.local/opt/ when the user may not write the
// common one, so that ordinary users install below their home.
void ApplyProgramFilesRule(bool allUsers);

// Every macro in its fixed order: the common path macros, <qvui>, <install>,
// <group>, <setup>, <setupexe>, <old>, <logexe>, <logname>, <now>, <lowcase>,
// <upcase>, <short> and <reg> (SafeIdentifier of foundation/QVStrings.h);
// names without regard to case.
std::string ExpandMacros(std::string_view text);
