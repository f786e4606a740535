// Standard folders and path macros.
#include "foundation/QVPaths.h"

#include "foundation/QVFiles.h"
#include "foundation/QVRegistry.h"
#include "foundation/QVStrings.h"
#include "platform/Folders.h"

#include <memory>
#include <mutex>

namespace {

// Null until the first Folders call; every read and replacement of the pointer holds gFoldersLock.
std::unique_ptr<TQVFolders> gFolders;
std::mutex gFoldersLock;

// The machine registry's ProgramFilesDir with a trailing delimiter; /opt/ when the key cannot be
// opened or the value is missing or empty.
std::string ProgramFilesFolder() {
  TQVRegistry reg;
  reg.SetRootKey(HKEY_LOCAL_MACHINE);
  std::string dir;
  if (reg.OpenKeyReadOnly("\\Software\\Microsoft\\Windows\\CurrentVersion"))
    dir = reg.ReadStringDef("ProgramFilesDir", "");
  return dir.empty() ? std::string("/opt/") : IncludeDelimiter(dir);
}

// The temporary folder, or a private one in the home folder when it is not writable.
std::string TemporaryFolder(const std::string &home) {
  std::string tmp = qvos::TempFolder();
  if (!tmp.empty() && IsDirectoryWritable(tmp)) return tmp;
  // The fallback is created together with all its parents, so the first write into it finds the
  // folder in place.
  tmp = home + ".cache/quorvane/tmp/";
  ForceDirectories(tmp);
  return tmp;
}

TQVFolders Determine() {
  TQVFolders f;
  f.Home = IncludeDelimiter(qvos::HomeFolder());
  f.ProgramFiles = ProgramFilesFolder();
  f.Temp = TemporaryFolder(f.Home);
  f.Windows = "/usr/";
  f.System = "/usr/bin/";
  f.MyDocuments = qvos::DocumentsFolder();
  f.Exe = qvos::ExecutableFolder();
  f.AppData = qvos::ConfigHome();
  // With no config home, <appdata> falls back to the documents folder.
  if (f.AppData.empty()) f.AppData = f.MyDocuments;
  return f;
}

} // namespace

const TQVFolders &Folders() {
  std::lock_guard<std::mutex> lock(gFoldersLock);
  if (!gFolders) gFolders = std::make_unique<TQVFolders>(Determine());
  return *gFolders;
}

void RefreshFolders() {
  // The new table is built before the lock is taken, so callers of Folders wait only for the
  // pointer swap, not for the registry and file checks.
  TQVFolders fresh = Determine();
  std::lock_guard<std::mutex> lock(gFoldersLock);
  gFolders = std::make_unique<TQVFolders>(std::move(fresh));
}

std::string TempFolder() {
  return Folders().Temp;
}

std::string ExpandPathMacros(std::string_view text) {
  const TQVFolders &f = Folders();
  std::string out(text);
  const std::pair<const char *, const std::string *> macros[] = {
      {"<pf>", &f.ProgramFiles}, {"<tmp>", &f.Temp},          {"<win>", &f.Windows},
      {"<sys>", &f.System},      {"<mydoc>", &f.MyDocuments}, {"<exe>", &f.Exe},
      {"<appdata>", &f.AppData}};
  // Macros are replaced in the table's order, each pass working on the text the previous one left.
  for (const auto &[macro, folder] : macros)
    out = ReplaceAll(macro, *folder, out, false);
  return out;
}
