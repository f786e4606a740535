// One run of the installer without its windows: loading the package appended
// to the setup program and the Download Assistant package it carries, the
// checks before installing, and the installation itself, which either
// completes (log written, temporary objects undone) or gives back everything
// it changed. The wizard and the unattended mode both drive this unit.
#pragma once

#include "foundation/QVSysUtils.h"
#include "setup/engine/QVInstallList.h"
#include "setup/engine/QVRollback.h"
#include "setup/engine/QVUndoList.h"

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>

// A failure that ends setup with a message box: the text and its caption.
class ESetupStop : public std::runtime_error {
public:
  ESetupStop(const std::string &text, std::string caption, int icon = mtError)
      : std::runtime_error(text), Caption(std::move(caption)), Icon(icon) {}
  std::string Caption;
  int Icon;
};

// The user cancelled while the installation ran; thrown from a progress
// callback, it ends the run, which then gives everything back.
class EQVInstCancelled : public std::runtime_error {
public:
  EQVInstCancelled() : std::runtime_error("Installation cancelled") {}
};

inline constexpr char QVAssistantName[] = "Quorvane Download Assistant"; // its uninstall name
inline constexpr std::uint32_t QVAssistantProduct = 100210;
inline constexpr char QVAssistantLog[] = "<qvui>QVDlAssist.ui2"; // its uninstall log

// What the user chose for an installation: the wizard's pages or the
// silent command line fill it, and Install takes it.
struct TQVInstallChoices {
  std::string Install;          // <install>, with a trailing "/"
  std::string Group;            // <group>, the program folder of the menu
  bool DesktopShortcut = false; // honoured only when the package offers one
  bool Autostart = false;       // the same
};

class TQVSetupRun {
public:
  // The package appended to the program, or the carried one when the program
  // carries none with objects (the Download Assistant installed alone).
  TQVInstallList Main;
  // The carried Download Assistant package, installed before Main.
  TQVInstallList Assistant;
  TQVUndoList Undo, TempUndo, AssistantUndo;

  // Reads the package at packageOffset of programPath (QVNoPackage: none) and
  // the carried package's bytes, sets the macro values and runs old-version
  // detection. Raises ESetupStop with "Setup data file is corrupted " or
  // "Incorrect version: " and the program's path.
  void Load(const std::string &programPath, std::uint32_t packageOffset, std::string carried);
  // Whether Assistant is to be installed with Main.
  bool WithAssistant() const { return assistantSecond_; }
  const std::string &ProgramPath() const { return programPath_; }

  // The update directory was not found in update mode: Next stays disabled.
  bool UpdateDirMissing() const { return updateDirMissing_; }
  // Flag bit 8 and no administrator: "You must have administrative
  // privileges to install " CR LF + program name, else "".
  std::string AdministratorRefusal() const;
  // "<program> is running!" CR LF "Exit from <program> and then click OK."
  // when a running-check mutex exists for an installation into directory
  // (the names may hold <install>), else "".
  std::string RunningRefusal(const std::string &directory) const;
  // "You are not allowed to install <program> here. ..." when an older
  // version lies in the directory, else "".
  std::string OldVersionRefusal(const std::string &directory);
  // "Setup cannot write to " + the path when the nearest existing path of the
  // destination is no folder that may be written, else "".
  std::string WriteRefusal(const std::string &directory) const;
  // The destination text of the destination page.
  std::string DestinationText() const;

  // Called with progress of every list (stage text, first line, percent).
  TQVProgressEvent OnProgress;
  // Called before every object; throwing EQVInstCancelled cancels the run.
  std::function<void()> CheckCancel;

  // The package's own choices after Load: its (or the found old version's,
  // or the updated installation's) folder and program folder, a desktop
  // shortcut when offered, no start at login.
  TQVInstallChoices DefaultChoices() const;
  // The folder to install into when the choice left it empty: the package's
  // "inst dir" section, expanded.
  std::string FallbackInstallDir() const;

  // Installs the Download Assistant (unless it is running) and Main with
  // the choices, writes the logs and undoes the temporary objects. On any
  // failure, a cancel included, everything done so far is undone and every
  // replaced file and value given back; then it returns false with the
  // reason in FailureText. Without choices: DefaultChoices().
  bool Install(const TQVInstallChoices &choices);
  bool Install() { return Install(DefaultChoices()); }
  std::string FailureText;
  // What the finish page's Close starts: the Download Assistant, then, when
  // launchProgram, the program that the installation named to launch.
  void StartAfterInstall(bool launchProgram) const;
  // What the last rollback could not give back (empty when it gave back all).
  std::vector<std::string> RollbackProblems;

private:
  void InstallList(TQVInstallList &list, TQVUndoList &undo, TStream &package);
  std::string programPath_;
  std::string carried_;
  bool assistantSecond_ = false;
  bool mainFromCarried_ = false;
  bool updateDirMissing_ = false;
  bool entryAdded_ = false;
  TQVRollback rollback_;
};

// The program's image without the package: what the carried package copies
// as the uninstaller and the Download Assistant. Objects of action 3 that copy
// "<setup><setupexe>" get the package offset as their size line, so the copies
// carry no package. (The carried package is built before the program it goes
// into, so the size cannot be written into it.)
void LimitSetupCopies(TQVInstallList &list, std::uint32_t packageOffset);
