// The folder the organizer keeps its data files in.
//
// That is the program directory when the organizer may write there. A copy
// installed where its user may not write (under /opt, by root) keeps its data
// in a folder of its own under the user's data home instead:
//
//   $XDG_DATA_HOME/quorvane/PenwickLite35/<name>/
//
// where <name> is the program directory with its trailing "/" written so that
// two directories never share a folder: "/" becomes "_"; letters, digits,
// bytes from 128 up, space and "!#+,-.=@" stay; every other byte (also "_"
// itself and "%") becomes "%" and two upper-case hex digits. So /opt/penwick/
// keeps its data in "_opt_penwick_" and /opt/my_app/ in "_opt_my%5Fapp_".
// Names longer than 240 bytes are cut to 200 and end in "~" and 16 hex digits
// of a 64-bit hash of the whole path ("~" is never written otherwise).
#pragma once

#include <functional>
#include <string>
#include <vector>

// The book's notebook files in the data folder. A password enciphers these
// four; "rem.dat" never is.
inline constexpr const char *kDiaryFile = "diary.dat";
inline constexpr const char *kNotesFile = "notes.dat";
inline constexpr const char *kAddressFile = "address.dat";
inline constexpr const char *kPhotoFile = "photo.dat";
// Their paths in a data folder (ending in "/").
std::vector<std::string> NotebookDataFiles(const std::string &dataDir);

// The per-user folder's name for a program directory (with or without "/").
std::string DataFolderName(const std::string &programDir);
// $XDG_DATA_HOME/quorvane/PenwickLite35/ + DataFolderName + "/".
std::string PerUserDataFolder(const std::string &programDir);

// Says whether a folder may be written. The default (IsDirectoryWritable)
// really creates and deletes a file there.
using TPwWritableProbe = std::function<bool(const std::string &folder)>;

// The program directory (with a trailing "/") when the probe finds it
// writable; else the per-user folder, created with its parents. When that
// cannot be created either, the program directory: the saves there then meet
// the usual Retry/Cancel message.
std::string OrganizerDataFolder(const std::string &programDir,
                                const TPwWritableProbe &isWritable = {});

// Where an alarm's sound file (a name relative to the data folder, such as
// "default.wav" or "12.wav") is: in the data folder when it is there, else in
// the program folder when it is there (the installed sounds of a copy whose
// data live elsewhere), else the data folder's path, which then fails to play.
// Empty for an empty name. A folder with or without its trailing "/"; an
// empty folder is the current one.
std::string AlarmSoundPath(const std::string &dataDir, const std::string &programDir,
                           const std::string &soundFile);
