// The clean-up folders of an installation: the folders whose leftovers the
// uninstaller offers to delete ("Delete All"). Only a folder the installation
// created may be one, and never a folder that holds the user's life: the
// root folder, the home folder or one above it, the desktop, documents,
// downloads, the configuration, data and temporary folders, system folders.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Whether folder may never be a clean-up folder (links resolved; a folder
// that does not exist is taken as written).
bool IsProtectedFolder(const std::string &folder);

// Whether a resolved folder (ending in "/") is or lies in one of the
// system's folders (/usr, /etc, /var, /bin, ...), where neither a clean-up
// nor a download may reach.
bool IsSystemFolder(const std::string &resolvedFolder);

// Whether folder exists and holds any file or folder (a destination that
// does gets a folder of the program's own).
bool FolderHoldsAnything(const std::string &folder);

// Every file and link below folder, links not followed, sorted.
std::vector<std::string> FilesBelow(const std::string &folder);

// Whether a folder name has a ".." part ("/" and "\" both separate parts):
// a name typed for a folder inside another may not leave it.
bool HasParentPart(const std::string &name);

// The package's tagged text as the installation's log keeps it, taken
// before the installation creates anything: its "clean dirs" section holds
// only the listed folders (macros expanded) that are not protected and do
// not exist yet, or that the installation's previous log (an update, a
// reinstall) listed already, one a line. Without the section the text is
// unchanged.
std::string CleanDirsForLog(const std::string &taggedText,
                            const std::vector<std::string> &previous = {});

// The clean-up folders of the log at logPath (macros expanded with the
// installer's current values), none when it is missing or unreadable. The
// installer's values stay as they were.
std::vector<std::string> LoggedCleanDirs(const std::string &logPath);

// Of the folders a log offers for clean-up, those that may still be: the
// protected ones are dropped (a log written before the rule holds them).
std::vector<std::string> UsableCleanDirs(const std::vector<std::string> &folders);

// What deleting the folders with everything in them removes, counted
// without following links (a link counts as a file); the folders themselves
// are among Folders.
struct TQVCleanCount {
  std::int64_t Files = 0;
  std::int64_t Folders = 0;
};
TQVCleanCount CountCleanDirs(const std::vector<std::string> &folders);

// "Are you sure you want to delete 3 files and 2 folders?\r\n\r\n" followed
// by the folders, one a line.
std::string DeleteAllQuestion(const std::vector<std::string> &folders, const TQVCleanCount &count);
