// Setting aside what an installation replaces, and giving it back.
#include "setup/engine/QVRollback.h"

#include "foundation/QVCodepage.h"
#include "foundation/QVFiles.h"
#include "foundation/QVRegistry.h"
#include "foundation/QVShell.h"
#include "foundation/QVStrings.h"
#include "setup/engine/QVInstActions.h"
#include "setup/engine/QVInstObject.h"
#include "setup/engine/QVUndoList.h"

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Uses lstat, so a symbolic link to a folder is not taken for a folder: the link itself is what
// gets set aside or given back, as SetAside treats it.
bool IsFolder(const std::string &path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// lstat also reports a dangling symbolic link as present, so such a link is set aside rather than
// recorded as absent and later deleted.
bool PathExists(const std::string &path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

// A hidden name beside path that is free now.
std::string KeptName(const std::string &path, int attempt) {
  // The name is FolderOfPath's result, a dot, the name, ".qvkeep", the process id, a dash and the
  // attempt. For name "run.sh", pid 4242 and attempt 3 the tail is ".run.sh.qvkeep4242-3". The pid
  // keeps two runs apart, and the attempt steps past leftovers.
  return FolderOfPath(path) + "." + NameOfPath(path) + ".qvkeep" + std::to_string(::getpid()) +
         "-" + std::to_string(attempt);
}

// A second name for the file (a link as a link); a copy where the file
// system has no hard links. Empty when neither works.
std::string SetAside(const std::string &path) {
  // Only EEXIST, a name already taken, moves on to the next of the 1000 names. Any other link
  // failure falls back to a copy under the same name. linkat with flags 0 does not follow a
  // symbolic link, and copy_symlinks copies a link as a link.
  for (int attempt = 0; attempt < 1000; ++attempt) {
    const std::string kept = KeptName(path, attempt);
    if (::linkat(AT_FDCWD, path.c_str(), AT_FDCWD, kept.c_str(), 0) == 0) return kept;
    if (errno == EEXIST) continue;
    std::error_code error;
    std::filesystem::copy(path, kept, std::filesystem::copy_options::copy_symlinks, error);
    if (!error) return kept;
    ::unlink(kept.c_str());
    return {};
  }
  return {};
}

// The folder that an undo of action 2 or 10 removes.
std::string RemovedFolder(const TQVInstallObject &o) {
  const std::string folder = ExcludeDelimiter(o.Line(0));
  return o.UndoAction == 10 ? SpecialFolder(o.Value) + folder : folder;
}

} // namespace

// Empty paths and folders are ignored. A path that does not exist is still recorded, with an empty
// Kept, so Restore deletes whatever the run puts there. The step entry fixes its place in
// Restore's reverse replay.
void TQVRollback::KeepFile(const std::string &path) {
  if (path.empty() || IsFolder(path)) return;
  for (const TKeptFile &f : files_)
    if (f.Path == path) return; // the first keeps the state before the run
  TKeptFile kept{path, {}};
  if (PathExists(path)) {
    kept.Kept = SetAside(path);
    // Raising here happens before the action runs, so an original that could not be set aside is
    // never overwritten.
    if (kept.Kept.empty()) throw EQVInstFileCreateError();
  }
  files_.push_back(kept);
  steps_.push_back({TStep::File, files_.size() - 1});
}

// Root must match and key and name compare case-insensitively; the first snapshot of a value wins,
// as with files.
void TQVRollback::KeepValue(std::uint32_t root, const std::string &key, const std::string &name) {
  for (const TKeptValue &v : values_)
    if (v.Root == root && AnsiSameText(v.Key, key) && AnsiSameText(v.Name, name)) return;
  TKeptValue kept;
  kept.Root = root;
  kept.Key = key;
  kept.Name = name;
  try {
    TQVRegistry reg;
    reg.SetRootKey(root);
    // A key or value that is absent leaves Existed false, so Restore deletes the value if the run
    // created it.
    if (reg.OpenKeyReadOnly("\\" + key) && reg.ValueExists(name)) {
      kept.Existed = true;
      const TRegDataType type = reg.GetDataType(name);
      kept.Type = static_cast<int>(type);
      // Integers are kept as decimal text; Restore turns them back with stol. Types other than
      // string and integer are kept as raw bytes.
      if (type == TRegDataType::rdString)
        kept.Data = reg.ReadString(name);
      else if (type == TRegDataType::rdInteger)
        kept.Data = std::to_string(reg.ReadInteger(name));
      else
        kept.Data = reg.ReadBinaryData(name);
    }
  } catch (const std::exception &) {
    return; // a value that cannot be read cannot be written by the action either
  }
  values_.push_back(kept);
  steps_.push_back({TStep::Value, values_.size() - 1});
}

void TQVRollback::Before(const TQVInstallObject &o) {
  const std::vector<std::string> lines = o.LineList();
  auto line = [&](std::size_t i) { return i < lines.size() ? lines[i] : std::string(); };
  // Folders the action may make: its target's missing parents, and for the
  // folder actions the folder itself.
  std::string made = CreatedPathOf(o);
  // Only folders missing right now are recorded. Restore's rmdir then takes them away only when
  // empty.
  std::vector<std::string> folders = MissingFoldersAbove(made);
  // Actions 1 and 9 make the folder itself. An existing one is never recorded, so it is never
  // removed.
  if ((o.Action == 1 || o.Action == 9) && !made.empty() && !PathExists(made))
    folders.push_back(made);
  for (const std::string &folder : folders) {
    folders_.push_back(folder);
    steps_.push_back({TStep::Folder, folders_.size() - 1});
  }
  switch (o.Action) {
  case 3:
  case 4:
    KeepFile(line(0));
    break;
  case 7:
    KeepFile(line(0));
    KeepFile(line(1));
    break;
  case 11:
  case 12: {
    const std::string folder = SpecialFolder(o.Value);
    if (!folder.empty() && !line(0).empty())
      KeepFile(AnsiToUtf8(ShortcutFileName(folder + line(0))));
    break;
  }
  case 15:
  case 16:
    if (lines.size() >= 2) KeepValue(o.Value, line(0), line(1));
    break;
  case 18:
    if (o.Value != 0) break;
    if (o.Option == 27)
      KeepFile(line(3));
    else if (o.Option == 28 && !lines.empty())
      KeepFile(lines.back());
    else if (o.Option == 29 || o.Option == 30)
      KeepFile(SystemProfileFile());
    break;
  default:
    break;
  }
}

bool TQVRollback::Restore(const std::vector<TQVUndoList *> &lists) {
  Problems.clear();
  for (TQVUndoList *list : lists) {
    if (!list) continue;
    // Items left with a nonzero undo action after Undo are checked below. Two kinds are not
    // reported: a folder that still holds something, and a file deletion that finds a folder in
    // its place.
    list->Undo(false);
    for (const TQVInstallObject &o : list->Items) {
      // A folder that still holds something held it before the run: all
      // that the run put there is gone by now. Other failures are reported.
      std::error_code ignored;
      const bool folderInUse = (o.UndoAction == 2 || o.UndoAction == 10) && !o.Line(0).empty() &&
                               !std::filesystem::is_empty(RemovedFolder(o), ignored);
      // A file deletion that meets a folder meets something never ours.
      const bool folderInPlace = o.UndoAction == 4 && IsFolder(o.Line(0));
      if (o.UndoAction != 0 && !folderInUse && !folderInPlace)
        Problems.push_back("not undone: " + o.Line(0));
    }
  }
  // Steps replay last first. For an object that made a folder and a new file inside it, the folder
  // step was recorded first. So the file is unlinked first, and the now-empty folder then goes.
  for (std::size_t i = steps_.size(); i-- > 0;) {
    const TStep step = steps_[i];
    if (step.Kind == TStep::File) {
      const TKeptFile &f = files_[step.Index];
      if (!f.Kept.empty()) {
        // A folder now standing at the path blocks the rename. The report names the hidden copy so
        // its bytes can still be found.
        if (IsFolder(f.Path) || ::rename(f.Kept.c_str(), f.Path.c_str()) != 0)
          Problems.push_back("not given back: " + f.Path + " (kept as " + f.Kept + ")");
      } else if (PathExists(f.Path) && !IsFolder(f.Path) && ::unlink(f.Path.c_str()) != 0) {
        Problems.push_back("not removed: " + f.Path);
      }
    } else if (step.Kind == TStep::Value) {
      const TKeptValue &v = values_[step.Index];
      try {
        TQVRegistry reg;
        reg.SetRootKey(v.Root);
        if (v.Existed) {
          // Creating the key if needed brings back a value whose key the undo removed. The throw
          // joins the single report below.
          if (!reg.OpenKey("\\" + v.Key, true)) throw std::runtime_error("key");
          if (v.Type == static_cast<int>(TRegDataType::rdString))
            reg.WriteString(v.Name, v.Data);
          else if (v.Type == static_cast<int>(TRegDataType::rdInteger))
            reg.WriteInteger(v.Name, static_cast<std::int32_t>(std::stol(v.Data)));
          else
            reg.WriteBinaryData(v.Name, v.Data);
        } else if (reg.OpenKey("\\" + v.Key, false) && reg.ValueExists(v.Name)) {
          reg.DeleteValue(v.Name);
        }
      } catch (const std::exception &) {
        Problems.push_back("value not given back: " + v.Key + "\\" + v.Name);
      }
    } else {
      const std::string &folder = folders_[step.Index];
      // Only an empty folder goes: one that holds anything was not only ours.
      if (IsFolder(folder) && ::rmdir(folder.c_str()) != 0)
        Problems.push_back("folder not removed: " + folder);
    }
  }
  // All records are cleared whatever the outcome, so a later Commit or Restore does nothing. Kept
  // files that could not be given back stay on disk.
  files_.clear();
  values_.clear();
  folders_.clear();
  steps_.clear();
  return Problems.empty();
}

// Failures to unlink a kept copy are not reported; the copy stays under its hidden name.
void TQVRollback::Commit() {
  for (const TKeptFile &f : files_)
    if (!f.Kept.empty()) ::unlink(f.Kept.c_str());
  files_.clear();
  values_.clear();
  folders_.clear();
  steps_.clear();
}

std::vector<std::string> TQVRollback::Describe() const {
  std::vector<std::string> out;
  // Listed in the order recorded, first step first, the reverse of Restore's order.
  for (const TStep &step : steps_) {
    if (step.Kind == TStep::File) {
      const TKeptFile &f = files_[step.Index];
      out.push_back((f.Kept.empty() ? "new file " : "file ") + f.Path);
    } else if (step.Kind == TStep::Value) {
      const TKeptValue &v = values_[step.Index];
      out.push_back((v.Existed ? "value " : "new value ") + v.Key + "\\" + v.Name);
    } else {
      out.push_back("folder " + folders_[step.Index]);
    }
  }
  return out;
}
