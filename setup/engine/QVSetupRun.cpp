// The installer's run without windows.
#include "setup/engine/QVSetupRun.h"

#include "foundation/QVCodepage.h"
#include "foundation/QVFiles.h"
#include "foundation/QVReminderSchedule.h"
#include "foundation/QVStream.h"
#include "foundation/QVStrings.h"
#include "platform/DesktopEntry.h"
#include "platform/NamedMutex.h"
#include "platform/Shell.h"
#include "setup/engine/QVInstActions.h"
#include "setup/engine/QVInstMacros.h"
#include "setup/engine/QVPackageOffset.h"

#include <climits>
#include <utility>

void LimitSetupCopies(TQVInstallList &list, std::uint32_t packageOffset) {
  if (packageOffset == QVNoPackage) return; // no package: the whole file is the program
  for (TQVInstallObject &o : list.Items) {
    if (o.Action != 3 || o.FileIndex != -1) continue;
    std::vector<std::string> lines = o.LineList();
    if (lines.size() < 2 || !AnsiSameText(Trim(lines[1]), "<setup><setupexe>")) continue;
    lines.resize(4);
    lines[2] = "0";
    lines[3] = std::to_string(packageOffset);
    o.Lines = JoinLines(lines);
  }
}

void TQVSetupRun::Load(const std::string &programPath, std::uint32_t packageOffset,
                       std::string carried) {
  programPath_ = programPath;
  carried_ = std::move(carried);
  InstallGlobals().SetupFile = programPath;
  // Built before loading, so any exception while reading either source surfaces as this one
  // message.
  const ESetupStop corrupted("Setup data file is corrupted " + programPath, "Error Starting Setup");
  try {
    // No package, or an offset past INT32_MAX, starts reading at INT32_MAX, which leaves Main
    // empty.
    Main.StartPos = packageOffset == QVNoPackage || packageOffset > INT32_MAX
                        ? INT32_MAX
                        : static_cast<std::int32_t>(packageOffset);
    Main.LoadFromFile(programPath, true);
    TMemoryStream carriedStream;
    carriedStream.SetData(carried_);
    // Carried data fills the Assistant when the program held a package, and otherwise Main. With
    // no package at all, the carried bytes become Main and no Assistant runs.
    TQVInstallList &second = Main.Count() > 0 ? Assistant : Main;
    second.StartPos = 0;
    second.LoadFromStream(carriedStream, true);
    mainFromCarried_ = &second == &Main;
    assistantSecond_ = !mainFromCarried_ && Assistant.Count() > 0;
  } catch (const std::exception &) {
    throw corrupted;
  }
  // No objects from either source means nothing to install.
  if (Main.Count() == 0) throw corrupted;
  // The Assistant's format matters only when it is going to run.
  if (Main.Settings.Format != TQVInstallSettings::CurrentFormat ||
      (assistantSecond_ && Assistant.Settings.Format != TQVInstallSettings::CurrentFormat))
    throw ESetupStop("Incorrect version: " + programPath, "Error Starting Setup");
  LimitSetupCopies(Main, packageOffset);
  LimitSetupCopies(Assistant, packageOffset);

  Main.SetGlobals();
  Main.DetectOldVersions();
  TQVInstallGlobals &g = InstallGlobals();
  if (Main.UpdateMode()) {
    // An empty update folder sets Install to "/" and switches DestinationText to the "update dir
    // not found" section.
    updateDirMissing_ = g.UpdateDir.empty();
    g.Install = updateDirMissing_ ? std::string("/") : IncludeDelimiter(g.UpdateDir);
  }
}

std::string TQVSetupRun::AdministratorRefusal() const {
  if (!Main.AllUsers() || InstallerIsAdministrator()) return {};
  return "You must have administrative privileges to install \r\n" + Main.Settings.ProgramName;
}

std::string TQVSetupRun::RunningRefusal(const std::string &directory) const {
  // The names are expanded for the folder asked about, which need not be
  // the one the macro values hold yet.
  TQVInstallGlobals &g = InstallGlobals();
  // g.Install is restored right after the expansion, so the macro values keep the folder already
  // chosen.
  const std::string install = std::exchange(g.Install, directory);
  const std::string names = ExpandMacros(Main.Settings.RunningCheckNames);
  g.Install = install;
  for (const std::string &name : SplitLines(names)) {
    // The first non-blank name that exists as a named mutex gives the refusal; program falls back
    // to ProgramName when the "mutex" section is blank.
    if (Trim(name).empty() || !qvos::MutexExists(name)) continue;
    std::string program = Main.TaggedSection("mutex");
    if (Trim(program).empty()) program = Main.Settings.ProgramName;
    return ReplaceAll("<program>", program,
                      "<program> is running!\r\nExit from <program> and then click OK.", false);
  }
  return {};
}

std::string TQVSetupRun::OldVersionRefusal(const std::string &directory) {
  if (!Main.OldVersionIn(directory)) return {};
  return "You are not allowed to install " + Main.Settings.ProgramName +
         " here. Please select another directory";
}

std::string TQVSetupRun::WriteRefusal(const std::string &directory) const {
  std::string folder = ExcludeDelimiter(directory);
  // This walks up to the nearest existing ancestor. For "/opt/new/app/" with only "/opt" present,
  // "/opt" is tested. The walk stops once the path is one character long.
  while (folder.size() > 1 && !FileOrDirectoryExists(folder))
    folder = ExcludeDelimiter(FolderOfPath(folder));
  if (folder.empty() || IsDirectoryWritable(folder)) return {};
  return "Setup cannot write to " + IncludeDelimiter(folder);
}

std::string TQVSetupRun::DestinationText() const {
  const std::string text =
      Main.UpdateMode()
          ? Main.TaggedSection(updateDirMissing_ ? "update dir not found" : "update dir found")
          : std::string("Setup will install <program> in the following directory.\r\n\r\n"
                        "To install to a different directory, click Browse and select another.");
  return ReplaceAll("<program>", Main.Settings.ProgramName, text, false);
}

void TQVSetupRun::InstallList(TQVInstallList &list, TQVUndoList &undo, TStream &package) {
  // A target that cannot be written fails the run, so Install's catch can roll back.
  list.StopOnCreateError = true;
  // Cancelling is checked before anything is set aside; an exception from CheckCancel leaves
  // Install at once.
  list.BeforeAction = [this](const TQVInstallObject &o) {
    if (CheckCancel) CheckCancel();
    rollback_.Before(o);
  };
  list.OnProgress = [this](TQVCustomUIList &l, int stage, const std::string &text, int percent) {
    if (OnProgress) OnProgress(l, stage, text, percent);
  };
  if (!list.Install(undo, TempUndo, package)) throw std::runtime_error(list.FailureText);
  if (list.WriteUninstall()) {
    const std::string log = InstallGlobals().LogName;
    // The existing log is set aside before it is overwritten, so a later failure gives it back.
    rollback_.KeepFile(log);
    try {
      undo.SaveToFile(log);
    } catch (const std::exception &) {
      throw std::runtime_error("Error writing uninstall data! " + log);
    }
  }
  // Stage-9 objects were needed only while installing.
  TempUndo.Undo(false);
}

TQVInstallChoices TQVSetupRun::DefaultChoices() const {
  const TQVInstallGlobals &g = InstallGlobals();
  TQVInstallChoices choices;
  choices.Install = g.Install;
  choices.Group = g.Group;
  choices.DesktopShortcut = Main.OfferDesktopShortcut();
  return choices;
}

std::string TQVSetupRun::FallbackInstallDir() const {
  return IncludeDelimiter(ExpandMacros(Main.TaggedSection("inst dir")));
}

bool TQVSetupRun::Install(const TQVInstallChoices &choices) {
  // The macros and the objects' conditions read the choices from here on.
  TQVInstallGlobals &g = InstallGlobals();
  g.Install = choices.Install;
  g.Group = choices.Group;
  // An offer the package does not make is never taken, whatever the choices say.
  g.DesktopShortcut = Main.OfferDesktopShortcut() && choices.DesktopShortcut;
  g.Autostart = Main.OfferAutostart() && choices.Autostart;
  FailureText.clear();
  RollbackProblems.clear();
  try {
    // Added once even when Install is called again after a failure.
    if (!entryAdded_) {
      Main.AddUninstallEntry();
      if (assistantSecond_) Assistant.AddUninstallEntry();
      entryAdded_ = true;
    }
    // The Download Assistant goes first: the folders and keys that it shares
    // with the product (the program group, the uninstaller folder beside the
    // product's, the install and uninstall keys) are then made, and recorded,
    // by the Assistant, and the product's own objects lie inside them.
    // Uninstalling the product leaves the shared ones to the Assistant's log,
    // which is undone last. Not while the Assistant runs.
    if (assistantSecond_ && !qvos::NamedMutex(kQVAssistantMutex).AlreadyExists()) {
      TMemoryStream carried;
      carried.SetData(carried_);
      InstallList(Assistant, AssistantUndo, carried);
    }
    if (mainFromCarried_) {
      TMemoryStream carried;
      carried.SetData(carried_);
      InstallList(Main, Undo, carried);
    } else {
      TFileStream package(programPath_, fmOpenRead);
      InstallList(Main, Undo, package);
    }
  } catch (const std::exception &e) {
    FailureText = e.what();
    // TempUndo, then the product's list, then the Assistant's: the Assistant ran first, so its
    // objects are undone last.
    rollback_.Restore({&TempUndo, &Undo, &AssistantUndo});
    RollbackProblems = rollback_.Problems;
    return false;
  }
  // Only a run with no exception drops the kept originals.
  rollback_.Commit();
  return true;
}

void TQVSetupRun::StartAfterInstall(bool launchProgram) const {
  // A program's default verb is to run it.
  const std::string assistant = ExpandMacros("<qvui>fetchmate");
  if (FileOrDirectoryExists(assistant))
    qvos::RunDetached(AnsiToUtf8(assistant), {}, AnsiToUtf8(FolderOfPath(assistant)));
  const TQVInstallGlobals &g = InstallGlobals();
  if (!launchProgram || g.LaunchPath.empty()) return;
  // With no launch directory given, the program runs in its own folder.
  const std::string dir =
      g.LaunchDirectory.empty() ? FolderOfPath(g.LaunchPath) : g.LaunchDirectory;
  qvos::RunDetached(AnsiToUtf8(g.LaunchPath), qvos::SplitExecLine(AnsiToUtf8(g.LaunchParameters)),
                    AnsiToUtf8(dir));
}
