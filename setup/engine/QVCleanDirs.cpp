// Which folders an uninstallation may clean up, and what that removes.
#include "setup/engine/QVCleanDirs.h"

#include "foundation/QVCodepage.h"
#include "foundation/QVFiles.h"
#include "foundation/QVPaths.h"
#include "foundation/QVStrings.h"
#include "platform/Folders.h"
#include "setup/engine/QVInstMacros.h"
#include "setup/engine/QVInstObject.h"
#include "setup/engine/QVUndoList.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <exception>
#include <functional>
#include <sys/stat.h>

namespace {
// Both tags are lowercase because CleanDirsForLog searches a lowercased copy of the text, so the
// section is found in any letter case.
constexpr char kOpen[] = "<clean dirs>";
constexpr char kClose[] = "</clean dirs>";

// Every prefix ends in "/", so "/usr/" matches "/usr/" and "/usr/lib/" but not "/usrdata/". The
// folders tested against it come from Resolved and end in "/" too.
constexpr const char *kSystemFolders[] = {"/bin/",   "/boot/",  "/dev/",    "/etc/",  "/lib/",
                                          "/lib32/", "/lib64/", "/libx32/", "/proc/", "/run/",
                                          "/sbin/",  "/sys/",   "/usr/",    "/var/"};

// The folder with its existing part's links resolved, ending in "/"; as
// written when a link in it leads nowhere.
std::string Resolved(const std::string &folder) {
  const std::string resolved = ResolveLinks(folder);
  return IncludeDelimiter(resolved.empty() ? folder : resolved);
}

bool StartsWith(const std::string &text, const std::string &prefix) {
  return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

// Visits every entry below folder without following links: folders before
// what they hold.
void Walk(const std::string &folder,
          const std::function<void(const std::string &path, bool isFolder)> &visit) {
  DIR *dir = ::opendir(folder.c_str());
  if (!dir) return;
  std::vector<std::string> names;
  while (const dirent *entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  ::closedir(dir);
  // All names are read and the handle is closed before recursing, so only one directory handle is
  // open at a time however deep the tree is. Sorting makes the visiting order follow the byte
  // order of the names.
  std::sort(names.begin(), names.end());
  for (const std::string &name : names) {
    const std::string path = folder + "/" + name;
    struct stat info {};
    // lstat reports a link as a link, so a link to a folder counts as a non-folder and is never
    // entered. An entry that disappears after readdir is skipped.
    if (::lstat(path.c_str(), &info) != 0) continue;
    visit(path, S_ISDIR(info.st_mode));
    if (S_ISDIR(info.st_mode)) Walk(path, visit);
  }
}

// Adds to the counts already in count and leaves the folder itself uncounted; CountCleanDirs
// counts it.
void Count(const std::string &folder, TQVCleanCount &count) {
  Walk(folder,
       [&](const std::string &, bool isFolder) { ++(isFolder ? count.Folders : count.Files); });
}
} // namespace

bool IsSystemFolder(const std::string &resolvedFolder) {
  for (const char *system : kSystemFolders)
    if (StartsWith(resolvedFolder, system)) return true;
  return false;
}

bool IsProtectedFolder(const std::string &folder) {
  // Trim is tested first, so folder[0] is never read on an empty string; a blank or relative
  // folder is always protected.
  if (Trim(folder).empty() || folder[0] != '/') return true;
  const std::string resolved = Resolved(folder);
  if (resolved == "/") return true;
  const std::string home = qvos::HomeFolder();
  // Protected when the resolved folder is a prefix of the resolved home, that is the home or one
  // of its ancestors: with home "/home/u/", "/home/" and "/home/u/" are protected and
  // "/home/u/app/" is not.
  if (!home.empty() && StartsWith(Resolved(home), resolved)) return true; // home or above it
  // These folders are protected only as exact matches, so a folder inside Documents or inside the
  // applications folder may still be cleaned up. An empty value is skipped so it never matches.
  for (const std::string &exact :
       {qvos::DesktopFolder(), qvos::DocumentsFolder(), qvos::DownloadFolder(), qvos::ConfigHome(),
        qvos::DataHome(), qvos::TempFolder(), Folders().Temp, Folders().ProgramFiles,
        qvos::ApplicationsFolder(), qvos::AutostartFolder()})
    if (!exact.empty() && Resolved(exact) == resolved) return true;
  return IsSystemFolder(resolved);
}

// The delimiter is dropped because Walk joins names with "/", which would otherwise put "//" into
// every path. Links are listed as files because Walk never enters them.
std::vector<std::string> FilesBelow(const std::string &folder) {
  std::vector<std::string> files;
  Walk(ExcludeDelimiter(folder), [&](const std::string &path, bool isFolder) {
    if (!isFolder) files.push_back(path);
  });
  return files;
}

bool FolderHoldsAnything(const std::string &folder) {
  DIR *dir = ::opendir(ExcludeDelimiter(folder).c_str());
  if (!dir) return false;
  bool any = false;
  while (const dirent *entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") {
      any = true;
      break;
    }
  }
  ::closedir(dir);
  return any;
}

// The loop runs to i == name.size() so that the last part is checked too. Parts are trimmed, so "
// .. " counts while "a..b" does not; "x/../y" and "x\..\y" both give true.
bool HasParentPart(const std::string &name) {
  std::string part;
  for (std::size_t i = 0; i <= name.size(); ++i) {
    if (i == name.size() || name[i] == '/' || name[i] == '\\') {
      if (Trim(part) == "..") return true;
      part.clear();
    } else {
      part.push_back(name[i]);
    }
  }
  return false;
}

std::vector<std::string> LoggedCleanDirs(const std::string &logPath) {
  std::vector<std::string> folders;
  struct stat info {};
  if (logPath.empty() || ::stat(logPath.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
    return folders;
  // Reading a log sets the installer's values from its header.
  const TQVInstallGlobals saved = InstallGlobals();
  std::string section;
  try {
    TQVUndoList log;
    log.LoadFromFile(logPath, false);
    if (log.OfferCleanDirs()) section = log.TaggedSection("clean dirs");
  } catch (const std::exception &) {
    section.clear(); // an unreadable log lists nothing
  }
  // Restored after the try block, so the installer's values come back both after a successful load
  // and after a std::exception.
  InstallGlobals() = saved;
  // Macros are expanded after the restore, so they take the installer's current values and not
  // those read from the log's header.
  for (const std::string &line : SplitLines(ExpandMacros(section)))
    if (!Trim(line).empty()) folders.push_back(Trim(line));
  return folders;
}

std::string CleanDirsForLog(const std::string &taggedText,
                            const std::vector<std::string> &previous) {
  const std::string lower = AnsiLowerCase(taggedText);
  const std::size_t open = lower.find(kOpen);
  if (open == std::string::npos) return taggedText;
  // from points just past the opening tag, and the closing tag is searched only after it.
  const std::size_t from = open + sizeof kOpen - 1;
  const std::size_t close = lower.find(kClose, from);
  if (close == std::string::npos) return taggedText;
  std::string kept = "\r\n";
  for (const std::string &line : SplitLines(ExpandMacros(taggedText.substr(from, close - from)))) {
    const std::string folder = Trim(line);
    if (folder.empty() || IsProtectedFolder(folder)) continue;
    struct stat info {};
    bool listedBefore = false;
    // Compared in resolved form, so "/opt/app" from the earlier log matches "/opt/app/" here.
    for (const std::string &p : previous)
      listedBefore = listedBefore || Resolved(p) == Resolved(folder);
    // A folder that is there already is the user's, unless this
    // installation's earlier run made it.
    if (::lstat(ExcludeDelimiter(folder).c_str(), &info) == 0 && !listedBefore) continue;
    kept += folder + "\r\n";
  }
  // Everything outside the section is kept exactly as it was, including the tags' own letter case;
  // only the first section is rewritten.
  return taggedText.substr(0, from) + kept + taggedText.substr(close);
}

std::vector<std::string> UsableCleanDirs(const std::vector<std::string> &folders) {
  std::vector<std::string> usable;
  for (const std::string &folder : folders)
    if (!IsProtectedFolder(folder)) usable.push_back(folder);
  return usable;
}

TQVCleanCount CountCleanDirs(const std::vector<std::string> &folders) {
  TQVCleanCount count;
  for (const std::string &folder : folders) {
    struct stat info {};
    const std::string path = ExcludeDelimiter(folder);
    if (::lstat(path.c_str(), &info) != 0) continue;
    if (!S_ISDIR(info.st_mode)) {
      ++count.Files; // a link where the folder was: only the link goes
      continue;
    }
    ++count.Folders;
    Count(path, count);
  }
  return count;
}

std::string DeleteAllQuestion(const std::vector<std::string> &folders, const TQVCleanCount &count) {
  // Only exactly 1 takes the singular: 0 gives "0 files" and 1 gives "1 file".
  auto plural = [](std::int64_t n, const char *one, const char *many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
  };
  std::string text = "Are you sure you want to delete " + plural(count.Files, "file", "files") +
                     " and " + plural(count.Folders, "folder", "folders") + "?\r\n";
  for (const std::string &folder : folders)
    text += "\r\n" + folder;
  return text;
}
