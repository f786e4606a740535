// Where a catalogue may make the Download Assistant and the installer's
// version check write. A catalogue comes from a server, so its local paths
// are held to a short list of places, decided on the path with "." and ".."
// and every symbolic link resolved, before anything is fetched:
//
// - a group's catalogue file only as a ".toc" file directly in the
//   assistant's own catalogue folder;
// - an item only into the related product's folder (add-ons), the temporary
//   folder, the user's documents or downloads; no hidden file or folder below
//   those;
// - a path the user picked (save dialog, --to) anywhere the user may write;
// - never, whoever asks: into the autostart folder, the registry's store or
//   its folder, the desktop's menu (the applications folder), onto a folder,
//   or over a program (a file with an execute bit) that is already there.
//
// A product folder, documents or downloads that is the root folder, the home
// folder (or above it) or a system folder (/usr, /etc, ...) is no place at
// all. Every refusal raises EQVDlUnsafePath whose message names the item (or
// the group), the resolved path and the reason.
#pragma once

#include <stdexcept>
#include <string>

// A local path from a catalogue (or a chosen one) that names a place a
// download may not go.
class EQVDlUnsafePath : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// An absolute path with ".", ".." and every symbolic link of its existing
// part resolved (a dangling or looping link raises EQVDlUnsafePath); the
// part that does not exist yet is taken as written.
std::string ResolvedPath(const std::string &path);

// The file a group link names for its catalogue ("<exe>" the catalogue
// folder); only "NAME.toc" directly in catalogueFolder. A local path must
// start with a path macro (<pf>, <tmp>, <win>, <sys>, <mydoc>, <exe>,
// <appdata>) and hold no second macro, backslash or control character after
// it, and name a file.
std::string ConfineCatalogueFile(const std::string &groupTitle, const std::string &localPath,
                                 const std::string &catalogueFolder);

// The file an item downloads to: "<exe>" is exeFolder (the related product's
// folder when there is one), and the place must lie in productFolder ("":
// none), the temporary folder, documents or downloads.
std::string ConfineItemTarget(const std::string &title, const std::string &localPath,
                              const std::string &exeFolder, const std::string &productFolder);

// A path the user picked for an item: absolute, and not one of the places a
// download never goes. Returns it resolved.
std::string ConfineChosenTarget(const std::string &title, const std::string &path);
