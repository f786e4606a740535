// A setup stand-in without windows for the end-to-end tests: installs the
// package appended to itself (or given with --package) and uninstalls from a
// log, answering questions from its command line and printing messages.
//   qvinstrun install [--package FILE] [--desktop] [--answer yes|no] [--user]
//   qvinstrun uninstall LOG [--user]
#include "foundation/QVHost.h"
#include "foundation/QVStream.h"
#include "foundation/QVStrings.h"
#include "foundation/QVSysUtils.h"
#include "platform/Folders.h"
#include "platform/NamedMutex.h"
#include "setup/engine/QVInstActions.h"
#include "setup/engine/QVInstMacros.h"
#include "setup/engine/QVInstallList.h"
#include "setup/engine/QVPackageOffset.h"
#include "setup/engine/QVUndoList.h"

#include <iostream>
#include <memory>

namespace {

// Every setup error ends here: the error dialog is shown, which the hook set in main prints, and
// exit status 2 is returned.
int Message(const std::string &text, const std::string &caption) {
  MessageDialog(text, caption, mtError, MsgButtons(TQVButtonSet::OK), 0);
  return 2;
}

int Install(const std::string &packagePath, bool desktop) {
  // Without --package the program reads its own executable, where the package follows the program
  // image.
  const std::string path = packagePath.empty() ? qvos::ExecutablePath() : packagePath;
  TQVInstallList list;
  list.StartPos = packagePath.empty() ? static_cast<std::int32_t>(PackageOffset()) : 0;
  // When no package is appended, the start is set to INT32_MAX, past any real data in the file.
  if (packagePath.empty() && PackageOffset() == QVNoPackage) list.StartPos = INT32_MAX;
  try {
    list.LoadFromFile(path, true);
  } catch (const EQVInstFormatError &e) {
    std::cerr << e.what() << "\n";
    // The exception text goes to stderr for the tests, while the dialog shows only the general
    // message.
    return Message("Setup data file is corrupted " + path, "Error Starting Setup");
  }
  if (list.Count() == 0)
    return Message("Setup data file is corrupted " + path, "Error Starting Setup");
  if (list.Settings.Format != TQVInstallSettings::CurrentFormat)
    return Message("Incorrect version: " + path, "Error Starting Setup");
  // The globals are set before any step that reads InstallGlobals, such as the shortcut choice
  // below and the LogName used to save the log.
  list.SetGlobals();
  list.DetectOldVersions();
  // A desktop shortcut is made only when --desktop was given and the package offers one.
  InstallGlobals().DesktopShortcut = desktop && list.OfferDesktopShortcut();
  list.AddUninstallEntry();
  // undo collects what the uninstaller will reverse; temp collects temporary items, which are
  // undone once installation ends.
  TQVUndoList undo, temp;
  try {
    TFileStream package(path, fmOpenRead);
    // A failed install returns 1, kept apart from the status 2 of a setup error.
    if (!list.Install(undo, temp, package)) return 1;
  } catch (const std::exception &e) {
    std::cerr << e.what() << "\n";
    return Message("Setup data file is corrupted " + path, "Error Starting Setup");
  }
  // The log is written only when the package asks for an uninstaller; a failed write only warns,
  // and the install still returns 0.
  if (list.WriteUninstall()) {
    try {
      undo.SaveToFile(InstallGlobals().LogName);
    } catch (const std::exception &) {
      MessageDialog("Error writing uninstall data!", "Warning", mtWarning,
                    MsgButtons(TQVButtonSet::OK), 0);
    }
  }
  // Temporary items are removed quietly, after the log has been saved.
  temp.Undo(false);
  std::cout << "installed " << undo.Count() << " objects into " << InstallGlobals().Install << "\n";
  return 0;
}

int Uninstall(const std::string &argument) {
  // The log path may arrive in quotes, as from a stored uninstall command line.
  const std::string path = StripQuotes(argument);
  TQVUndoList log;
  try {
    // This first read passes false and only checks the file; the read below passes true, which, as
    // the undo-list test shows, also sets the macros from the header.
    log.LoadFromFile(path, false);
  } catch (const EQVInstFormatError &e) {
    std::cerr << e.what() << "\n";
    return Message("Unable to open uninstall data file " + path, "Error Starting Uninstall");
  }
  if (!log.FormatKnown()) return Message("Incorrect version: " + path, "Error Starting Uninstall");
  if (log.AllUsers() && !InstallerIsAdministrator())
    return Message("This installation can only be uninstalled by a user with administrative "
                   "privileges.",
                   "Error Starting Uninstall");
  // Each line of the check names is a mutex name; any existing one means the program is running,
  // and the message names it by the log's AppName.
  for (const std::string &name : SplitLines(ExpandMacros(log.UHeader.RunningCheckNames)))
    if (!name.empty() && qvos::MutexExists(name)) {
      std::string text = "<program> is running! Exit from <program> and then click OK.";
      text = ReplaceAll("<program>", log.UHeader.AppName, text, true);
      return Message(text, "Warning");
    }
  log.LoadFromFile(path, true);
  const bool last = log.Undo(true);
  std::cout << "uninstalled, " << log.Count() << " objects left, last result " << last << "\n";
  // Status 0 only when no item is left; items whose undo failed stay in the log and give 1.
  return log.Count() == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char **argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  std::string package, answer = "no";
  bool desktop = false;
  // args[0] is the command, so options start at index 1; a flag missing its value is ignored.
  for (std::size_t i = 1; i < args.size(); ++i) {
    if (args[i] == "--package" && i + 1 < args.size())
      package = args[++i];
    else if (args[i] == "--answer" && i + 1 < args.size())
      answer = args[++i];
    else if (args[i] == "--desktop")
      desktop = true;
    else if (args[i] == "--user")
      SetInstallForCurrentUserOnly(true);
  }
  // Every dialog is printed to stderr and answered from --answer, No by default, so the tests can
  // drive any question.
  Host().MessageDialog = [answer](const std::string &text, const std::string &caption, int,
                                  const TQVMsgButtons &, int) {
    std::cerr << caption << ": " << text << " -> " << answer << "\n";
    return answer == "yes" ? mrYes : mrNo;
  };
  if (!args.empty() && args[0] == "install") return Install(package, desktop);
  // For uninstall, args[1] must be the log path.
  if (args.size() >= 2 && args[0] == "uninstall") return Uninstall(args[1]);
  std::cerr << "usage: qvinstrun install [--package FILE] [--desktop] [--answer yes|no] [--user]\n"
               "       qvinstrun uninstall LOG [--user]\n";
  return 2;
}
