// The uninstaller's run without its window.
#include "setup/engine/QVUninstallRun.h"

#include "foundation/QVFiles.h"
#include "foundation/QVRegistry.h"
#include "foundation/QVStrings.h"
#include "platform/Folders.h"
#include "platform/NamedMutex.h"
#include "setup/engine/QVCleanDirs.h"
#include "setup/engine/QVInstActions.h"
#include "setup/engine/QVInstMacros.h"
#include "setup/engine/QVSetupRun.h"

#include <algorithm>
#include <fnmatch.h>
#include <set>
#include <sys/stat.h>

namespace {

// An existing folder with ".", ".." and every link resolved, with a
// delimiter; "" when it is not there (nothing in it to delete or to own).
std::string ResolvedFolder(const std::string &folder) {
  const std::string resolved = ResolveLinks(folder);
  if (resolved.empty() || !FileOrDirectoryExists(resolved)) return {};
  return IncludeDelimiter(resolved);
}

// The path with every folder link resolved; the last part is kept as it is,
// because deleting it never follows it.
std::string ResolvedFolderOf(const std::string &path) {
  const std::string folder = ResolvedFolder(FolderOfPath(path));
  return folder.empty() ? std::string() : folder + NameOfPath(path);
}

bool Below(const std::string &path, const std::string &folder) {
  return !folder.empty() && folder.size() > 1 && path.size() > folder.size() &&
         path.compare(0, folder.size(), folder) == 0;
}

// Whether a recorded key still holds values or keys: the program's settings.
bool KeyHoldsAnything(std::uint32_t root, const std::string &key) {
  try {
    TQVRegistry reg;
    reg.SetRootKey(root);
    std::string path = key;
    while (!path.empty() && path.front() == '\\')
      path.erase(0, 1);
    return reg.OpenKeyReadOnly("\\" + path) &&
           (!reg.GetKeyNames().empty() || !reg.GetValueNames().empty());
  } catch (const std::exception &) {
    return false;
  }
}

} // namespace

std::vector<unsigned> InstalledProducts() {
  std::vector<unsigned> products;
  try {
    TQVRegistry reg;
    reg.SetRootKey(HKEY_CURRENT_USER);
    const std::string data = "\\Software\\Quorvane\\Install\\Data";
    if (!reg.OpenKeyReadOnly(data)) return products;
    for (const std::string &key : reg.GetKeyNames()) {
      TQVRegistry product;
      product.SetRootKey(HKEY_CURRENT_USER);
      if (product.OpenKeyReadOnly(data + "\\" + key) && product.ValueExists("Data"))
        products.push_back(static_cast<unsigned>(product.ReadInteger("Data")));
    }
  } catch (const std::exception &) {
    // what was read counts
  }
  return products;
}

std::string UnneededAssistantLog() {
  for (unsigned product : InstalledProducts())
    if (product != QVAssistantProduct) return {};
  const std::string log = ExpandMacros(QVAssistantLog);
  return FileOrDirectoryExists(log) && !DirectoryExists(log) ? log : std::string();
}

int UninstallWithAssistant(TQVUninstallRun &run, const TQVUninstallReport &report,
                           std::string &problem) {
  problem.clear();
  auto undo = [&](TQVUninstallRun &one, bool assistant) {
    if (report.Starting) report.Starting(one, assistant);
    const bool all = one.Run();
    if (report.Finished) report.Finished(one, all);
    return all;
  };
  if (!undo(run, false)) return 1;
  const std::string log = UnneededAssistantLog();
  if (log.empty()) return 0;
  TQVUninstallRun assistant;
  try {
    assistant.Load(log);
    problem = assistant.RunningRefusal();
    if (!problem.empty()) return 1;
    return undo(assistant, true) ? 0 : 1;
  } catch (const std::exception &e) {
    problem = e.what();
    return 1;
  }
}

void TQVUninstallRun::Load(const std::string &argument) {
  path_ = StripQuotes(argument);
  try {
    Log.LoadFromFile(path_, false);
  } catch (const std::exception &) {
    throw ESetupStop("Unable to open uninstall data file " + path_, "Error Starting Uninstall");
  }
  if (!Log.FormatKnown())
    throw ESetupStop("Incorrect version: " + path_, "Error Starting Uninstall");
  if (Log.AllUsers() && !InstallerIsAdministrator())
    throw ESetupStop("This installation can only be uninstalled by a user with administrative "
                     "privileges.",
                     "", mtWarning);
  if (Log.UHeader.UninstallName == QVAssistantName)
    for (unsigned product : InstalledProducts())
      if (product != QVAssistantProduct)
        throw ESetupStop("Quorvane Download Assistant can only be uninstalled after you "
                         "uninstall all Quorvane Programs",
                         "", mtWarning);
  // The objects are read here too, so a log that cannot be undone safely is
  // refused before anything is removed.
  TQVUndoList whole;
  try {
    whole.LoadFromFile(path_, true);
  } catch (const std::exception &) {
    throw ESetupStop("Unable to open uninstall data file " + path_, "Error Starting Uninstall");
  }
  Log.Items = std::move(whole.Items);
  const std::string outside = OutsidePath();
  if (!outside.empty())
    throw ESetupStop("Uninstall data file " + path_ +
                         " names a file outside the installation: " + outside,
                     "Error Starting Uninstall");
}

std::string TQVUninstallRun::OutsidePath() const {
  // What an installation owns: its folder, the uninstaller's and the log's
  // folders, and the folders where shortcuts, autostart entries and profile
  // files go.
  const std::string folders[] = {ExpandMacros(Log.UHeader.InstallDir),
                                 FolderOfPath(ExpandMacros(Log.UHeader.UninstallerPath)),
                                 FolderOfPath(ExpandMacros(Log.UHeader.LogPath)),
                                 SpecialFolder(0),
                                 SpecialFolder(2),
                                 SpecialFolder(7),
                                 qvos::ConfigHome()};
  std::vector<std::string> owned;
  for (const std::string &f : folders)
    if (!Trim(f).empty() && ExcludeDelimiter(f).size() > 1) {
      const std::string resolved = ResolvedFolder(f);
      if (!resolved.empty()) owned.push_back(resolved);
    }
  for (const TQVInstallObject &recorded : Log.Items) {
    // Removing an empty folder harms nothing, and registry undos touch no file.
    if (recorded.UndoAction != 4 && recorded.UndoAction != 6 && recorded.UndoAction != 12) continue;
    const std::vector<std::string> lines = SplitLines(ExpandMacros(recorded.Lines));
    const std::string line0 = lines.empty() ? std::string() : lines[0];
    std::string target = line0;
    if (recorded.UndoAction == 12)
      target = SpecialFolder(recorded.Value).empty() ? std::string()
                                                     : SpecialFolder(recorded.Value) + line0;
    else if (recorded.UndoAction == 6) // masks, then the folder they apply to
      target = lines.size() > 1 ? IncludeDelimiter(lines[1]) + "x" : std::string();
    if (target.empty() || target[0] != '/') return target.empty() ? std::string("(empty)") : target;
    const std::string resolved = ResolvedFolderOf(target);
    if (resolved.empty()) continue; // its folder is gone: nothing there to delete
    bool inside = false;
    for (const std::string &f : owned)
      inside = inside || Below(resolved, f);
    if (!inside) return target;
  }
  return {};
}

std::string TQVUninstallRun::RunningRefusal() const {
  for (const std::string &name : SplitLines(ExpandMacros(Log.UHeader.RunningCheckNames)))
    if (!Trim(name).empty() && qvos::MutexExists(name))
      return ReplaceAll("<program>", Log.UHeader.AppName,
                        "<program> is running! Exit from <program> and then click OK.", false);
  return {};
}

std::string TQVUninstallRun::ConfirmText() const {
  return "Are you sure you want to completely remove " + Log.UHeader.AppName +
         " and all of it's components?";
}

void TQVUninstallRun::RemoveMadeFiles() const {
  // The installation's own folders: where it installed and where its log
  // is (the Download Assistant's log lies in its folder, whatever the
  // product's installation folder was).
  std::vector<std::string> owned;
  for (const std::string &folder :
       {ExpandMacros(Log.UHeader.InstallDir), FolderOfPath(ExpandMacros(Log.UHeader.LogPath))}) {
    const std::string resolved = folder.empty() ? std::string() : ResolvedFolder(folder);
    if (!resolved.empty() && resolved != "/" && !IsProtectedFolder(resolved))
      owned.push_back(resolved);
  }
  if (owned.empty()) return;
  for (const std::string &line : SplitLines(ExpandMacros(Log.TaggedSection("made files")))) {
    const std::string made = ExcludeDelimiter(Trim(line));
    if (made.empty() || made[0] != '/') continue;
    // A name with "*" or "?" is a mask for the files of its folder
    // ("<qvui>*.toc": the catalogue files the assistant fetched).
    std::vector<std::string> paths;
    const std::string name = NameOfPath(made);
    if (name.find_first_of("*?") == std::string::npos) {
      paths.push_back(made);
    } else {
      for (const std::string &file : FilesBelow(FolderOfPath(made)))
        if (FolderOfPath(file) == FolderOfPath(made) &&
            ::fnmatch(name.c_str(), NameOfPath(file).c_str(), FNM_PERIOD) == 0)
          paths.push_back(file);
    }
    for (const std::string &path : paths) {
      // Only below the installation's folders, reached without a link.
      const std::string resolved = ResolvedFolderOf(path);
      if (resolved.empty() ||
          std::none_of(owned.begin(), owned.end(),
                       [&](const std::string &folder) { return Below(resolved, folder); }))
        continue;
      struct stat info {};
      if (::lstat(path.c_str(), &info) != 0) continue;
      DeleteFiles(path, S_ISDIR(info.st_mode), true);
    }
  }
}

bool TQVUninstallRun::Run() {
  kept_.clear();
  Log.LoadFromFile(path_, true);
  Log.Undo(true);
  if (Log.Count() == 0) return true;
  RemoveMadeFiles();
  Log.Undo(false);
  // Folders that still hold something hold what the user made there (data
  // files, documents), and keys that still hold values the user's settings:
  // they stay, and staying is no failure.
  std::set<std::string> kept;
  bool onlyUsersThings = true;
  for (const TQVInstallObject &o : Log.Items) {
    const std::string line0 = ExpandMacros(o.Line(0));
    if (o.UndoAction == 2 && DirectoryExists(line0) && FolderHoldsAnything(line0)) {
      for (const std::string &file : FilesBelow(line0))
        kept.insert(file);
    } else if (o.UndoAction == 14 && KeyHoldsAnything(o.Value, line0)) {
      kept.insert("registry key " + line0);
    } else {
      onlyUsersThings = false;
      break;
    }
  }
  if (!onlyUsersThings) return false;
  // A key kept only because a kept key lies in it is not named again.
  kept_.clear();
  for (const std::string &thing : kept) {
    const bool holdsKeptKey = thing.rfind("registry key ", 0) == 0 &&
                              std::any_of(kept.begin(), kept.end(), [&](const std::string &other) {
                                return other.rfind(thing + "\\", 0) == 0;
                              });
    if (!holdsKeptKey) kept_.push_back(thing);
  }
  Log.Items.clear();
  return true;
}

std::string TQVUninstallRun::KeptText() const {
  if (kept_.empty()) return {};
  constexpr std::size_t kShown = 20;
  std::string text = "What " + Log.UHeader.AppName + " did not install was kept:";
  for (std::size_t i = 0; i < kept_.size() && i < kShown; ++i)
    text += "\r\n" + kept_[i];
  if (kept_.size() > kShown)
    text += "\r\n... and " + std::to_string(kept_.size() - kShown) + " more";
  return text;
}

std::vector<std::string> TQVUninstallRun::Left() const {
  std::vector<std::string> left;
  for (const TQVInstallObject &o : Log.Items)
    left.push_back(ExpandMacros(o.Line(0)));
  return left;
}

std::vector<std::string> TQVUninstallRun::CleanDirs() const {
  std::vector<std::string> dirs;
  if (!Log.OfferCleanDirs()) return dirs;
  for (const std::string &line : SplitLines(ExpandMacros(Log.TaggedSection("clean dirs"))))
    if (!Trim(line).empty()) dirs.push_back(Trim(line));
  return UsableCleanDirs(dirs);
}
