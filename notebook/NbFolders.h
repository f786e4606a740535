// A notebook kept as a folder of data files: one data file per folder, its
// header and field names beside it, the folders arranged in a tree by their
// parent paths. The store behind the tree and field modules, without widgets.
//
// Files, in the data directory (docs/folder-notebook.md):
//   name.DAT  the folder's entries, a data file as any other (enciphered
//             under the list's password)
//   name.HDR  "<!--*NBP*" parent path "*--><!--*NBT*" title "*--><!--*NBC*"
//             colour "*--><!--*NBO*" open "*-->", no line end, never enciphered
//   name.FLD  field names, one a line; read, never written
// name is the folder's title made file-safe; the extensions are matched
// without regard to case, the name exactly. Titles are unique in a store
// (title, title1, title2, ...); a parent path is the ancestors' titles from
// the root down, joined by TAB.
//
// Folders are read on demand: after loading, every folder is not loaded, and
// a save writes the data file of loaded folders only, so a folder that was
// never opened keeps its file as it was. Headers are written at every save.
//
// Errors: a failed header or data file write asks the list's OnSaveError
// (Retry/Cancel) and leaves the folder modified on Cancel. A failed rename or
// delete returns false with LastError() set and leaves the files as they were.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

class TNbData;
class TNbDataList;
class TNbObject;

// The header line of a folder (no line end).
std::string NbFolderHeaderText(const TNbData &folder);
// Reads a header into the folder: parent path (the folder entry's content),
// title, colour (unreadable: black) and open flag. A missing marker gives an
// empty value (open: false). The markers are found in any letter case.
void NbReadFolderHeader(std::string_view header, TNbData &folder);

// The field names of a folder, in order.
using TNbFields = std::vector<std::string>;
// The names of a field file, one a line. A missing or unreadable file, one
// over kQVMaxFieldFileSize bytes or with more than kQVMaxFieldCount names
// gives no fields.
TNbFields NbReadFieldFile(const std::string &path);

// The lines of a text: CR, LF and CR LF end a line; a last line end opens no
// further line, so "" and "\r\n" give none and one empty line.
std::vector<std::string> NbTextLines(std::string_view text);

// An entry's first lines as field values, and what follows.
struct TNbFieldSplit {
  std::vector<std::string> Values; // always fieldCount values; missing lines are empty
  std::vector<std::string> Rest;   // the lines after the fields: the appendix
};
TNbFieldSplit NbSplitFields(const std::vector<std::string> &lines, std::size_t fieldCount);
// The entry's plain text: each value as one line (CR and LF inside a value
// become spaces, so it stays one line), then the appendix.
std::string NbJoinFields(const std::vector<std::string> &values, std::string_view appendix);

class TNbFolderStore {
public:
  // The title of folder 0 and the name of its data file before any file is found.
  static constexpr const char *DefaultTitle = "Default";
  static constexpr const char *DefaultFileName = "Default.dat";

  explicit TNbFolderStore(TNbDataList &list);
  TNbFolderStore(const TNbFolderStore &) = delete;
  TNbFolderStore &operator=(const TNbFolderStore &) = delete;

  TNbDataList &List() const { return list_; }
  // With a trailing "/"; empty before LoadFromDirectory.
  const std::string &DataDir() const { return dataDir_; }

  // Empties the list and reads the directory's folders:
  //  - folder 0 is "Default" with the file Default.dat;
  //  - with defaultData (the module's LoadDefault), its entries go into a
  //    folder of their own after folder 0, with no file; a first line holding
  //    "<!--*NBP*" is that folder's header. Their ids are returned;
  //  - every regular file whose name ends in ".dat" (any case) becomes a
  //    folder, in this order: "Default.dat" (any case) first, then the others
  //    by name without regard to ASCII case (ties by bytes). The first one is
  //    folder 0. Each reads its .HDR; folder 0 without a title keeps
  //    "Default", any other takes its file name without the extension; every
  //    title is made unique;
  //  - a missing directory is created with its parents (EQVFileError when
  //    that fails);
  //  - a folder whose parent path is another folder's full path becomes that
  //    folder's child; one whose parent path names no folder stays top-level;
  //  - no folder is loaded or modified; the field lists are read.
  std::vector<std::string> LoadFromDirectory(const std::string &directory,
                                             const std::vector<std::string> *defaultData);

  // Reads a folder's entries on first use: a folder that is not loaded and
  // has a file name has its file merged with merge mode 2 and is then not
  // modified; the folder is loaded. A file that cannot be read (ENbDataCrypt,
  // EReadError) leaves the folder as it was, not loaded, and raises.
  void FillFolder(int index);

  // For every folder with a file name, in order: the header is written; a
  // loaded folder that is modified (or every loaded one with force) has its
  // entries written without the default ids; then its files take the name of
  // its title (MatchFileName; a failure is retried at the next save). False
  // when a write was given up (Cancel).
  bool SaveToDirectory(bool force, const std::vector<std::string> &defaultIds);

  // Appends a folder titled "New Folder" (the language text) made unique,
  // with an empty data file created at once (data dir + file-safe title +
  // ".DAT", made unique), under parentIndex (-1: top level). Loaded and
  // modified. Returns its index. Raises EFCreateError when the file cannot be
  // created, EQVFileError before LoadFromDirectory; nothing is added then.
  int NewFolder(int parentIndex);

  // Gives the folder a new title (made unique), recomputes the parent paths
  // below it and moves its files (MatchFileName). Nothing when the title is
  // the same. The title is changed even when the files cannot move; the
  // result says whether they did.
  bool RenameFolder(int index, const std::string &title);

  // Moves the folder's files to the name of its title when they don't have it
  // (compared without regard to case): the .DAT to the file-safe title +
  // ".DAT", made unique; only when that succeeds (or there is no .DAT yet)
  // are any .HDR and .FLD of the new name deleted, the old ones moved to it,
  // and the file name changed. Never replaces a file. False with LastError()
  // when the .DAT could not move; everything is then as it was.
  bool MatchFileName(int index);

  // Puts the folder under parentIndex (-1: top level) as its last child and
  // recomputes the parent paths of it and its descendants. False, and
  // nothing changes, for a folder moved onto itself or into its descendant.
  bool MoveFolder(int index, int parentIndex);

  // Moves an entry to another folder, which is filled first: the entry is
  // extracted from its folder and appended to the destination, both become
  // modified. Returns the moved entry, or nullptr when source and
  // destination are the same folder.
  TNbObject *MoveEntry(int folderIndex, int entryIndex, int destination);

  // Deletes the folder and all its descendants, children first, each with
  // its .DAT, .HDR and .FLD. Only those files, and only in the data
  // directory: links are removed, never followed. The files are first moved
  // aside and only removed when all could be; otherwise they are put back
  // and the result is false with LastError(), and no folder is deleted.
  // activeFolder, when given, follows the folders that move down; when no
  // folder is left, a new folder 0 "Default" (file Default.dat, loaded, no
  // fields) takes their place and activeFolder becomes 0.
  bool DeleteFolder(int index, int *activeFolder = nullptr);

  // Parent path + TAB + title, or the title of a top-level folder.
  std::string FullPath(int index) const;
  // title when no folder other than except has it, else title1, title2, ...
  std::string UniqueTitle(const std::string &title, int except = -1) const;
  // True when the folder is ancestor or lies below it.
  bool IsWithin(int index, int ancestor) const;

  // The field names of a folder (none for a folder index without a list).
  const TNbFields &Fields(int index) const;
  // Reads every folder's .FLD again, one list per folder in folder order.
  void ReadFields();

  // What the last failed rename, move or delete could not do.
  const std::string &LastError() const { return lastError_; }

private:
  int IndexOf(const TNbData &folder) const;
  void SetUpDefaultFolder(TNbData &folder);
  void UpdateChildPaths(TNbData &folder);
  bool WriteHeader(int index, const std::vector<std::string> &names);

  TNbDataList &list_;
  std::string dataDir_;
  std::vector<TNbFields> fields_;
  std::string lastError_;
};
