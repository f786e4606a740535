// One run of the uninstaller without its window: loading the log with the
// checks before anything is removed, the undo itself, and what is left.
#pragma once

#include "setup/engine/QVUndoList.h"

#include <functional>
#include <string>
#include <vector>

class TQVUninstallRun {
public:
  TQVUndoList Log;

  // Loads the log's header and every check that ends the uninstaller before
  // it changes anything: an unreadable log, another format, a log for all
  // users without an administrator, the Download Assistant while other
  // products are installed, and a log whose deletions reach outside what an
  // installation owns. Raises ESetupStop with the message. path may be
  // enclosed in double quotes.
  void Load(const std::string &path);
  const std::string &Path() const { return path_; }

  // "<program> is running! Exit from <program> and then click OK." while a
  // running-check mutex exists, else "".
  std::string RunningRefusal() const;
  // "Are you sure you want to completely remove ... ?"
  std::string ConfirmText() const;

  // Loads the objects and undoes them, last first, with the start-up
  // clean-up. What is left then: the files the program itself made in its
  // folders (the log's "made files" section: files, folders, or a mask such
  // as "<qvui>*.toc" for the files of one folder; only below the
  // installation folder or the log's folder) are removed and the undo tried
  // again. A folder that still
  // holds something holds the user's files, a key that still holds values
  // the user's settings: they are kept, and named in Kept. True when every
  // recorded object is gone or kept so.
  bool Run();
  // The first line of every object whose undo failed.
  std::vector<std::string> Left() const;
  // What the run kept for the user, sorted: the files (and links) of the
  // kept folders, and "registry key KEY" for each kept key.
  const std::vector<std::string> &Kept() const { return kept_; }
  // "What <program> did not install was kept:" and the first 20 of Kept,
  // one a line ("" when none).
  std::string KeptText() const;
  // The clean-up folders (macros expanded) when the log offers them, less
  // those no clean-up may remove (IsProtectedFolder).
  std::vector<std::string> CleanDirs() const;

private:
  // The first deletion that would reach a file outside the installation's
  // folders (or through a link out of them), or "".
  std::string OutsidePath() const;
  void RemoveMadeFiles() const;
  std::string path_;
  std::vector<std::string> kept_;
};

// Product numbers of the installed products (the registry's Install\Data
// keys), read as far as they can be.
std::vector<unsigned> InstalledProducts();

// The Download Assistant's uninstall log when the Assistant is installed and
// no other Quorvane program is left to need it, else "". After a program's
// uninstall the uninstaller removes the Assistant too, so that uninstalling
// the last program leaves nothing of the installation behind. Call it after
// that program's run (its log set the macros).
std::string UnneededAssistantLog();

// What the caller of UninstallWithAssistant shows of each log's removal.
struct TQVUninstallReport {
  // Before a log is undone (assistant: the Download Assistant's, which
  // follows the program's); the place to attach Log.OnProgress.
  std::function<void(TQVUninstallRun &run, bool assistant)> Starting;
  // After it, with Run's result.
  std::function<void(TQVUninstallRun &run, bool removedAll)> Finished;
};

// The uninstaller's work once the user may go ahead: run (loaded, its
// running check passed) is undone and, when that removed everything and no
// Quorvane program is left to need it (UnneededAssistantLog), the Download
// Assistant after it. Returns the exit status: 0 when everything is gone, 1
// when something of the program or of the assistant stays. An assistant
// that runs (its log's running check) or whose log cannot be loaded stays,
// and problem says why; it is then removed on its own later. Raises nothing
// from the assistant's part.
int UninstallWithAssistant(TQVUninstallRun &run, const TQVUninstallReport &report,
                           std::string &problem);
