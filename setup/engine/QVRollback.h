// Giving back what a failed installation changed. The undo list knows what
// an installation made (files, folders, shortcuts, keys and values) and
// removes it; it cannot know what was there before. TQVRollback keeps that:
// before each object runs it sets aside the file the object writes, moves or
// deletes (as a hard link beside it, so nothing is copied and a full disk
// does not stop it), the registry value it writes or deletes, and the folders
// that the object's action may make on its way. Restore undoes the lists and
// then puts all of it back, last first; Commit drops what was kept once the
// installation succeeded.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class TQVInstallObject;
class TQVUndoList;

class TQVRollback {
public:
  TQVRollback() = default;
  // Neither Commit nor Restore: the kept files stay on disk beside their
  // originals (a run that ends without a decision loses no bytes).
  ~TQVRollback() = default;
  TQVRollback(const TQVRollback &) = delete;
  TQVRollback &operator=(const TQVRollback &) = delete;

  // Called with each object (Lines expanded) just before its action runs.
  // Raises EQVInstFileCreateError when a file cannot be set aside.
  void Before(const TQVInstallObject &object);
  // Sets aside one file that the run is about to replace (the uninstall log).
  void KeepFile(const std::string &path);

  // Undoes the lists, each last object first, then gives back the files and
  // values set aside and removes the folders made on the way, last first.
  // Returns false when something could not be given back; Problems says what.
  bool Restore(const std::vector<TQVUndoList *> &lists);
  // The installation succeeded: what was set aside is dropped.
  void Commit();

  std::vector<std::string> Problems;
  // What was set aside, one line each ("file PATH", "new file PATH",
  // "value ROOT KEY NAME", "folder PATH"), for tests and reports.
  std::vector<std::string> Describe() const;

private:
  struct TKeptFile {
    std::string Path;
    std::string Kept; // the old file under a hidden name; empty: there was none
  };
  struct TKeptValue {
    std::uint32_t Root = 0;
    std::string Key, Name;
    bool Existed = false;
    int Type = 0; // TRegDataType of the old value
    std::string Data;
  };
  struct TStep {
    enum { File, Value, Folder } Kind;
    std::size_t Index; // into files_, values_ or folders_
  };
  void KeepValue(std::uint32_t root, const std::string &key, const std::string &name);
  std::vector<TKeptFile> files_;
  std::vector<TKeptValue> values_;
  std::vector<std::string> folders_;
  std::vector<TStep> steps_;
};
