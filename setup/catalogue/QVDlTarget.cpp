// The places a catalogue's downloads and catalogue files may go.
#include "setup/catalogue/QVDlTarget.h"

#include "foundation/QVCodepage.h"
#include "foundation/QVFiles.h"
#include "foundation/QVPaths.h"
#include "foundation/QVStrings.h"
#include "platform/Folders.h"
#include "platform/Registry.h"
#include "setup/engine/QVCleanDirs.h"

#include <cstring>
#include <sys/stat.h>
#include <vector>

namespace {
constexpr const char *kMacros[] = {"<pf>",    "<tmp>", "<win>",    "<sys>",
                                   "<mydoc>", "<exe>", "<appdata>"};

// "The download "TITLE" was refused: REASON"; what names the item or group.
std::string Refusal(const std::string &what, const std::string &reason) {
  return what + " was refused: " + reason;
}

std::string Item(const std::string &title) {
  return "The download \"" + title + "\"";
}

// ResolvedPath with the refusal naming what.
std::string ResolvedFor(const std::string &what, const std::string &path) {
  try {
    return ResolvedPath(path);
  } catch (const EQVDlUnsafePath &e) {
    throw EQVDlUnsafePath(Refusal(what, e.what()));
  }
}

std::string WithSlash(std::string path) {
  if (path.empty() || path.back() != '/') path += '/';
  return path;
}

bool StartsWith(const std::string &text, const std::string &prefix) {
  return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

// Whether path lies below folder (which ends in "/"); the folder itself
// counts when path names it without the slash.
bool IsWithin(const std::string &path, const std::string &folder) {
  return !folder.empty() && (StartsWith(path, folder) || path + "/" == folder);
}

// A folder resolved as ResolvedPath does, or "" when it cannot be.
std::string ResolvedFolder(const std::string &folder) {
  if (folder.empty() || folder[0] != '/') return {};
  try {
    return WithSlash(ResolvedPath(folder));
  } catch (const EQVDlUnsafePath &) {
    return {};
  }
}

// A product folder, documents or downloads as a place for downloads; ""
// when it is no place: the root folder, the home folder or one above it, a
// system folder.
std::string UsableRoot(const std::string &folder) {
  const std::string resolved = ResolvedFolder(folder);
  if (resolved.empty() || resolved == "/") return {};
  const std::string home = ResolvedFolder(qvos::HomeFolder());
  if (!home.empty() && StartsWith(home, resolved)) return {};
  return IsSystemFolder(resolved) ? std::string() : resolved;
}

// The reason path (resolved) is a place no download ever goes; "" when it
// is none of them.
std::string ForbiddenPlace(const std::string &path) {
  const std::string autostart = ResolvedFolder(qvos::AutostartFolder());
  if (IsWithin(path, autostart)) return path + " is in the autostart folder " + autostart;
  const std::string menu = ResolvedFolder(qvos::ApplicationsFolder());
  if (IsWithin(path, menu)) return path + " is in the desktop's menu " + menu;
  for (const HKEY hive : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
    const std::string store = RegistryStorePath(hive);
    if (store.empty() || store[0] != '/') continue;
    const std::string resolvedStore =
        ResolvedFolder(FolderOfPath(store)) + store.substr(store.rfind('/') + 1);
    for (const char *suffix : {"", "-wal", "-shm", "-journal"})
      if (path == resolvedStore + suffix) return path + " is the registry's store";
  }
  // The registry's own folder holds its store and the files SQLite keeps
  // beside it.
  const std::string config = qvos::ConfigHome();
  if (!config.empty()) {
    const std::string registryFolder = ResolvedFolder(config + "quorvane/");
    if (IsWithin(path, registryFolder)) return path + " is in the registry's folder";
  }
  struct stat info {};
  if (::stat(path.c_str(), &info) == 0) {
    if (S_ISDIR(info.st_mode)) return path + " is a folder";
    if (S_ISREG(info.st_mode) && (info.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)))
      return path + " would replace a program that is already there";
  }
  return {};
}

void RefuseForbidden(const std::string &what, const std::string &path) {
  if (const std::string reason = ForbiddenPlace(path); !reason.empty())
    throw EQVDlUnsafePath(Refusal(what, reason));
}

// A catalogue's local path ("<macro>rest") as an absolute path, "<exe>"
// taken as exeFolder when that is not empty. Only the form is checked here:
// a leading path macro, no second macro, backslash or control character, a
// file rather than a folder.
std::string Expanded(const std::string &what, const std::string &localPath,
                     const std::string &exeFolder) {
  const std::string raw = Trim(localPath);
  const std::string quoted = "its local path \"" + localPath + "\"";
  std::string macro;
  for (const char *m : kMacros)
    if (raw.size() >= std::strlen(m) && AnsiSameText(raw.substr(0, std::strlen(m)), m)) macro = m;
  if (macro.empty())
    throw EQVDlUnsafePath(Refusal(what, quoted + " does not start with a path macro"));
  const std::string rest = raw.substr(macro.size());
  if (rest.empty() || rest.back() == '/')
    throw EQVDlUnsafePath(Refusal(what, quoted + " names no file"));
  for (const char c : rest)
    if (static_cast<unsigned char>(c) < 32 || c == '\\' || c == '<' || c == '>' || c == 127)
      throw EQVDlUnsafePath(Refusal(what, quoted + " holds a forbidden character"));
  const std::string base = AnsiSameText(macro, "<exe>") && !exeFolder.empty()
                               ? IncludeDelimiter(exeFolder)
                               : ExpandPathMacros(macro);
  if (base.empty() || base[0] != '/')
    throw EQVDlUnsafePath(Refusal(what, "the folder of " + quoted + " is not an absolute path"));
  return IncludeDelimiter(base) + (rest[0] == '/' ? rest.substr(1) : rest);
}

} // namespace

std::string ResolvedPath(const std::string &path) {
  if (path.empty() || path[0] != '/')
    throw EQVDlUnsafePath("the path \"" + path + "\" is not an absolute path");
  std::string deadLink;
  const std::string resolved = ResolveLinks(path, &deadLink);
  if (resolved.empty()) throw EQVDlUnsafePath("the link " + deadLink + " leads nowhere");
  return resolved;
}

std::string ConfineCatalogueFile(const std::string &groupTitle, const std::string &localPath,
                                 const std::string &catalogueFolder) {
  const std::string what = "The table of contents \"" + groupTitle + "\"";
  const std::string folder = ResolvedFolder(catalogueFolder);
  const std::string path = ResolvedFor(what, Expanded(what, localPath, catalogueFolder));
  const std::string name = path.substr(path.rfind('/') + 1);
  const bool toc =
      name.size() > 4 && name[0] != '.' && AnsiSameText(name.substr(name.size() - 4), ".toc");
  if (folder.empty() || FolderOfPath(path) != folder || !toc)
    throw EQVDlUnsafePath(Refusal(what, path + " is not a .toc file in the catalogue folder " +
                                            (folder.empty() ? catalogueFolder : folder)));
  RefuseForbidden(what, path);
  return path;
}

std::string ConfineItemTarget(const std::string &title, const std::string &localPath,
                              const std::string &exeFolder, const std::string &productFolder) {
  const std::string what = Item(title);
  const std::string path = ResolvedFor(what, Expanded(what, localPath, exeFolder));
  std::string root;
  const TQVFolders &folders = Folders();
  for (const std::string &candidate :
       {UsableRoot(productFolder), ResolvedFolder(folders.Temp), UsableRoot(folders.MyDocuments),
        UsableRoot(qvos::DownloadFolder())})
    if (!candidate.empty() && StartsWith(path, candidate)) {
      root = candidate;
      break;
    }
  if (root.empty())
    throw EQVDlUnsafePath(
        Refusal(what, path + " is not in the product's folder, the temporary folder, documents or "
                             "downloads"));
  // Below the place: no hidden file or folder (a shell's start-up file, a
  // program's settings).
  for (std::size_t at = root.size(); at < path.size();) {
    if (path[at] == '.')
      throw EQVDlUnsafePath(Refusal(what, path + " is hidden or in a hidden folder"));
    const std::size_t slash = path.find('/', at);
    if (slash == std::string::npos) break;
    at = slash + 1;
  }
  RefuseForbidden(what, path);
  return path;
}

std::string ConfineChosenTarget(const std::string &title, const std::string &path) {
  const std::string what = Item(title);
  const std::string resolved = ResolvedFor(what, path);
  RefuseForbidden(what, resolved);
  return resolved;
}
