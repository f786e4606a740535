// Files and folders: existence, creation, unique names, writability, copying,
// deletion that never follows links, and saving through a temporary file.
#pragma once

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

class TStream;

// UniqueFileName ran out of numbers.
class EQVFileError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// A file as stat sees it, to tell that another program (a sync tool) wrote
// it since: a rename over it, as safe saves do, gives it a new inode even when
// size and time happen to match. A missing file's stamp is all zero.
struct TQVFileStamp {
  bool Exists = false;
  std::uint64_t Size = 0;
  std::int64_t ModifiedNs = 0;
  std::uint64_t Inode = 0;
  friend bool operator==(const TQVFileStamp &, const TQVFileStamp &) = default;
};
TQVFileStamp QVFileStamp(const std::string &path);

// The folder part of a path with its trailing "/" ("" when there is none),
// and the name after it.
std::string FolderOfPath(const std::string &path);
std::string NameOfPath(const std::string &path);

bool DirectoryExists(const std::string &path);
bool FileOrDirectoryExists(const std::string &path); // a dangling link counts too

// Creates every missing folder along the path; false at the first that neither
// exists nor can be created.
bool ForceDirectories(const std::string &path);

// The path itself when the name is free, else the name with 1, 2, 3, ...
// before its extension (notes.dat, notes1.dat, notes2.dat, ...).
std::string UniqueFileName(const std::string &path);
// Like UniqueFileName, and creates the file exclusively (safe against another
// process taking the same name). Raises EFCreateError when creating fails.
std::string CreateUniqueFile(const std::string &path);

// Writes bytes into a new file: path itself when that name is free, else the
// next name UniqueFileName gives. Each name is created exclusively, so no file
// is ever overwritten, not even one that another program makes meanwhile; the
// file gets the mode of a new file (0666 less the umask). name receives the
// name used. Any failure removes that file and raises EFCreateError or
// EWriteError (EQVFileError when the numbers run out); name then holds the name
// tried. The bytes are not flushed to the disk: an export, not a data file.
void WriteNewFile(const std::string &path, std::string_view bytes, std::string &name);

// Creates and deletes a file "qvtmp.tmp" (made unique) in the folder.
bool IsDirectoryWritable(const std::string &folder);

bool CopyFileBetween(const std::string &name, const std::string &fromFolder,
                     const std::string &toFolder);
bool CopyFileIfExists(const std::string &name, const std::string &fromFolder,
                      const std::string &toFolder);

using TRemoveFolderFunc = std::function<bool(const std::string &path, std::intptr_t param)>;

// Deletes the files matching path (a folder and a mask with * and ?), or, when
// isFolder, the folder path: its contents first when deleteContents, then the
// folder itself by removeFolder (or the system). Descends into subfolders when
// recurse. Symbolic links are removed as links; nothing behind a link is
// touched. False when a folder could not be removed.
bool DeleteFiles(const std::string &path, bool isFolder, bool deleteContents,
                 std::intptr_t param = 0, const TRemoveFolderFunc &removeFolder = {},
                 bool recurse = true);

// Writes a file through a temporary file in the same folder, flushed to the
// disk and renamed over the old file, so the old file stays whole until the
// new one is complete. Any failure removes the temporary file and raises
// (EFCreateError, EWriteError); the old file is then untouched.
void SaveFileSafely(const std::string &path, const std::function<void(TStream &)> &write);
void WriteFileSafely(const std::string &path, const std::string &bytes);

// Runs save until it succeeds. After a failure of the file layer
// (EStreamError, EQVFileError) asks askRetry with fileName (empty: the
// "Cannot save %s." Retry/Cancel question, AskRetrySave): true runs save
// again, false gives up and returns false. Other exceptions pass through.
bool SaveWithRetry(const std::string &fileName, const std::function<void()> &save,
                   const std::function<bool(const std::string &fileName)> &askRetry);

// An absolute path with ".", ".." and every symbolic link of its existing
// part resolved, the file included; the part that does not exist yet is
// taken as written ("/a/missing/../b" is "/a/b"). "" for a relative path, or
// when a link leads nowhere or in a loop (deadLink, when given, names it).
std::string ResolveLinks(const std::string &path, std::string *deadLink = nullptr);
