// The action table of installation objects.
#include "setup/engine/QVInstActions.h"

#include "foundation/QVCodepage.h"
#include "foundation/QVFiles.h"
#include "foundation/QVHost.h"
#include "foundation/QVRStream.h"
#include "foundation/QVRegistry.h"
#include "foundation/QVRes.h"
#include "foundation/QVShell.h"
#include "foundation/QVStream.h"
#include "foundation/QVStrings.h"
#include "foundation/QVSysUtils.h"
#include "platform/Autostart.h"
#include "platform/DesktopEntry.h"
#include "platform/Folders.h"
#include "platform/Shell.h"
#include "platform/UniqueFd.h"
#include "setup/engine/QVIniFile.h"
#include "setup/engine/QVInstFileInfo.h"
#include "setup/engine/QVInstMacros.h"
#include "setup/engine/QVInstObject.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Set by SetInstallForCurrentUserOnly; while it is true, InstallerIsAdministrator reports false
// even for an administrator.
bool gUserOnly = false;

bool Exists(const std::string &path, struct stat &st) {
  // lstat counts a link as existing even when it leads nowhere, and reports the link's own type
  // rather than its target's.
  return ::lstat(path.c_str(), &st) == 0;
}

bool EndsWithNoCase(const std::string &text, const std::string &tail) {
  return text.size() >= tail.size() && AnsiSameText(text.substr(text.size() - tail.size()), tail);
}

// ---- Files

// Deletes one file (a link as a link); true when it is gone afterwards.
bool DeleteOneFile(const std::string &path) {
  struct stat st {};
  if (!Exists(path, st)) return true;
  if (S_ISDIR(st.st_mode)) return false;
  // ENOENT after a successful lstat means the file went away in the meantime, which still counts
  // as gone.
  return ::unlink(path.c_str()) == 0 || errno == ENOENT;
}

// Action 4: help files take their index and search files with them.
bool DeleteFileAction(const std::string &path) {
  if (path.empty()) return false;
  const bool ok = DeleteOneFile(path);
  // The companions go only after the help file itself is gone, and their results are ignored: for
  // "A.hlp" the stem is "A", so "A.GID" and "A.FTS" are deleted.
  if (ok && EndsWithNoCase(path, ".HLP")) {
    const std::string stem = path.substr(0, path.size() - 4);
    DeleteOneFile(stem + ".GID");
    DeleteOneFile(stem + ".FTS");
  }
  return ok;
}

// Programs and scripts become executable; everything else is a plain file.
mode_t ModeForContent(const std::string &path) {
  char head[4] = {};
  const qvos::TUniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  // A file that cannot be opened or read yields no bytes and gets mode 0644.
  const ssize_t n = fd.Valid() ? ::read(fd.Get(), head, sizeof head) : 0;
  const bool elf = n == 4 && std::memcmp(head,
                                         "\x7f"
                                         "ELF",
                                         4) == 0;
  const bool script = n >= 2 && head[0] == '#' && head[1] == '!';
  return elf || script ? 0755 : 0644;
}

// Writes the target through a temporary file beside it and a rename, so a
// failed write never leaves half a file under the target's name and a link
// at the target is replaced, not followed.
template <typename Fill> void WriteTarget(const std::string &target, mode_t mode, Fill fill) {
  // mkstemp replaces the six X with a unique suffix and creates the file in the target's folder,
  // so the later rename stays within that folder.
  std::string temp = target + ".qvXXXXXX";
  // Only the name is wanted here; the stream below opens the file again.
  if (!qvos::TUniqueFd(::mkstemp(temp.data())).Valid()) throw EQVInstFileCreateError();
  try {
    {
      // The inner block closes the stream before chmod and rename, so all data is written out
      // before the name changes.
      TFileStream out(temp, fmOpenReadWrite);
      fill(out);
    }
    // A mode of 0 lets the content decide, as happens for files from the package.
    const mode_t finalMode = mode ? mode : ModeForContent(temp);
    // rename replaces whatever stands at target, including a link, in one step.
    if (::chmod(temp.c_str(), finalMode) != 0 || ::rename(temp.c_str(), target.c_str()) != 0)
      throw EQVInstFileCreateError();
  } catch (const EStreamError &e) {
    ::unlink(temp.c_str());
    throw EQVInstFileCreateError(e.what());
  } catch (...) {
    ::unlink(temp.c_str());
    throw;
  }
}

std::string VersionText(const TQVVersion &v) {
  return VersionToText(v.Major, v.Minor, v.Release, v.Build);
}

bool AskOverwrite(const std::string &target, const TQVVersion &oldVersion, std::uint32_t oldDate,
                  const TQVVersion &newVersion, std::uint32_t newDate) {
  const std::string text = "Would you like to replace existing file\r\n" + target +
                           "\r\nversion: " + VersionText(oldVersion) + " modified on " +
                           FormatPackedDate(oldDate) +
                           "\r\nwith this one?\r\nversion: " + VersionText(newVersion) +
                           " modified on " + FormatPackedDate(newDate);
  // Only a Yes answer replaces the file; any other result keeps it.
  return MessageDialog(text, RS(RSConfirmOverwrite), mtQuestion, MsgButtons(TQVButtonSet::YesNo),
                       0) == mrYes;
}

// Action 3, and each copy of action 5 (fileIndex -1 with target and source).
bool InstallFile(const std::vector<std::string> &lines, int option, std::int32_t fileIndex,
                 const TQVActionContext &context) {
  if (lines.empty() || lines[0].empty()) return false;
  const std::string &target = lines[0];
  std::string source;
  std::uint32_t newDate = 0;
  TQVVersion newVersion;
  // fileIndex -1 is a copy from disk: lines[1] is the source, and the new date and version are
  // read from that file.
  if (fileIndex == -1) {
    if (lines.size() < 2 || lines[1].empty()) return false;
    source = lines[1];
    newDate = FileAgePacked(source);
    std::string v;
    if (ReadFileVersionText(source, v)) newVersion = TextToVersion(v);
  } else {
    newDate = lines.size() > 1 ? static_cast<std::uint32_t>(StrToInt64Def(lines[1], 0)) : 0;
    newVersion = TextToVersion(lines.size() > 2 ? lines[2] : std::string());
  }

  struct stat st {};
  if (Exists(target, st)) {
    // A folder at the target is an error, not a file to replace.
    if (S_ISDIR(st.st_mode)) throw EQVInstFileCreateError();
    const std::uint32_t oldDate = FileAgePacked(target);
    TQVVersion oldVersion;
    std::string v;
    if (ReadFileVersionText(target, v)) oldVersion = TextToVersion(v);
    bool replace = false;
    // Option 0 always replaces, 8 asks, 9 replaces only a newer file, and 10 replaces a newer file
    // and asks about any other.
    switch (option) {
    case 0:
      replace = true;
      break;
    case 8:
      replace = AskOverwrite(target, oldVersion, oldDate, newVersion, newDate);
      break;
    case 9:
      replace = IsNewerFile(newVersion, newDate, oldVersion, oldDate);
      break;
    case 10:
      replace = IsNewerFile(newVersion, newDate, oldVersion, oldDate) ||
                AskOverwrite(target, oldVersion, oldDate, newVersion, newDate);
      break;
    default:
      replace = false;
      break; // 7 and the rest keep the file
    }
    // A file that was kept is not ours: it is not recorded, so uninstalling
    // leaves it where it was.
    if (!replace) return false;
  }

  // Both cases copy an entry of the package: fileIndex 2 with FirstFileEntry 5 reads entry 7, and
  // fileIndex -7 reads entry 7 directly.
  if (fileIndex >= 0 || fileIndex < -1) {
    if (!context.Reader) return false;
    const long long entry = fileIndex >= 0
                                ? static_cast<long long>(context.FirstFileEntry) + fileIndex
                                : -static_cast<long long>(fileIndex);
    // An entry outside the container means the package is damaged, so it is raised as a format
    // error rather than returned as false.
    if (entry < 0 || entry >= context.Reader->Count())
      throw EQVInstFormatError("Package file entry " + std::to_string(entry) + " of " + target +
                               " does not exist");
    WriteTarget(target, 0,
                [&](TStream &out) { context.Reader->ReadToStream(static_cast<int>(entry), out); });
    // Only a package file given by a non-negative index and carrying a date line gets that date;
    // an entry named by a negative index keeps the time it was written.
    if (fileIndex >= 0 && lines.size() > 1) SetFileDatePacked(target, newDate);
    return true;
  }

  // A copy from a file on disk, whole or a slice of it.
  struct stat sourceStat {};
  if (::stat(source.c_str(), &sourceStat) != 0) throw EQVInstFileCreateError();
  // Offset and size are read only when a fourth line exists.
  const long long offset = lines.size() >= 4 ? StrToInt64Def(lines[2], 0) : 0;
  long long size = lines.size() >= 4 ? StrToInt64Def(lines[3], 0) : 0;
  if (offset < 0 || size < 0 || offset > sourceStat.st_size) throw EQVInstFileCreateError();
  // A size of 0, or one reaching past the end, means the rest of the file: with 100 bytes and
  // offset 30, a size of 0 or 90 both copy 70 bytes.
  if (size == 0 || size > sourceStat.st_size - offset) size = sourceStat.st_size - offset;
  // The target takes the source's permission bits instead of the content rule.
  WriteTarget(target, sourceStat.st_mode & 07777, [&](TStream &out) {
    TFileStream in(source, fmOpenRead);
    in.SetPosition(offset);
    // A copy that falls short of the size raises, so WriteTarget removes the partial temporary
    // file.
    if (size > 0 && out.CopyFrom(in, size) != size) throw EQVInstFileCreateError();
  });
  return true;
}

// Windows masks: "*.*" means every file, and letters match in either case.
bool MatchesMask(const std::string &name, const std::string &mask) {
  // FNM_PERIOD keeps a wildcard from matching a leading dot, so "*" passes over hidden files;
  // FNM_CASEFOLD is a GNU extension of fnmatch.
  const std::string m = mask == "*.*" || mask.empty() ? std::string("*") : mask;
  return ::fnmatch(m.c_str(), name.c_str(), FNM_CASEFOLD | FNM_PERIOD) == 0;
}

std::vector<std::string> Masks(const std::string &list) {
  std::vector<std::string> masks;
  std::size_t start = 0;
  for (;;) {
    const std::size_t semi = list.find(';', start);
    // Each piece between ";" is trimmed, and substr with npos takes the rest. An empty piece, as
    // in "*.txt;", stays in the list as an empty mask, which MatchesMask treats as "*".
    masks.push_back(Trim(list.substr(start, semi == std::string::npos ? semi : semi - start)));
    if (semi == std::string::npos) break;
    start = semi + 1;
  }
  return masks;
}

// Regular files and real subfolders of a folder; links to folders are not
// entered, so no walk leaves the tree it was given.
void ListFolder(const std::string &folder, std::vector<std::string> &files,
                std::vector<std::string> &folders) {
  DIR *dir = ::opendir(folder.c_str());
  if (!dir) return;
  while (dirent *e = ::readdir(dir)) {
    const std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    struct stat st {};
    // folder must end in "/" because the name is appended directly; every caller here passes it
    // through IncludeDelimiter or builds it with a trailing "/".
    if (::lstat((folder + name).c_str(), &st) != 0) continue;
    // lstat puts a link to a folder among the files, so it is treated like a file and never
    // entered.
    if (S_ISDIR(st.st_mode))
      folders.push_back(name);
    else
      files.push_back(name);
  }
  ::closedir(dir);
}

bool CopyMasks(const std::string &masks, const std::string &dest, const std::string &source,
               int option, bool recurse) {
  // The destination folder is created first, even when nothing matches, and that alone decides the
  // result because each copy's outcome is ignored.
  if (!ForceDirectories(dest)) return false;
  std::vector<std::string> files, folders;
  ListFolder(source, files, folders);
  for (const std::string &name : files)
    for (const std::string &mask : Masks(masks))
      if (MatchesMask(name, mask)) {
        // The first matching mask copies the file once. An empty context suffices because
        // fileIndex -1 takes the disk path and never reads the package.
        InstallFile({dest + name, source + name}, option, -1, {});
        break;
      }
  if (recurse)
    for (const std::string &sub : folders)
      CopyMasks(masks, dest + sub + "/", source + sub + "/", option, true);
  return true;
}

void DeleteMasks(const std::string &masks, const std::string &folder, bool recurse) {
  std::vector<std::string> files, folders;
  ListFolder(folder, files, folders);
  for (const std::string &name : files)
    for (const std::string &mask : Masks(masks))
      if (MatchesMask(name, mask)) {
        // Help files matched here still take their .GID and .FTS files with them.
        DeleteFileAction(folder + name);
        break;
      }
  if (recurse)
    for (const std::string &sub : folders)
      DeleteMasks(masks, folder + sub + "/", true);
}

bool MoveFile(const std::string &newName, const std::string &oldName, int option) {
  if (newName.empty() || oldName.empty()) return false;
  // Option 0 first deletes an existing file at newName through DeleteFileAction, so a help file's
  // companions go as well.
  if (option == 0) DeleteFileAction(newName);
  return ::rename(oldName.c_str(), newName.c_str()) == 0;
}

void ChangeExtensions(const std::string &folder, const std::string &newExt,
                      const std::string &oldExt, int option, bool recurse) {
  std::vector<std::string> files, folders;
  ListFolder(folder, files, folders);
  for (const std::string &name : files)
    if (!oldExt.empty() && EndsWithNoCase(name, oldExt))
      MoveFile(folder + name.substr(0, name.size() - oldExt.size()) + newExt, folder + name,
               option);
  if (recurse)
    for (const std::string &sub : folders)
      ChangeExtensions(folder + sub + "/", newExt, oldExt, option, true);
}

// ---- Shortcuts

bool CreateShortcutAction(const TQVInstallObject &o, const std::vector<std::string> &lines) {
  if (lines.size() < 5) return false;
  TQVInstallGlobals &g = InstallGlobals();
  // Option 1 shortcuts are made only while DesktopShortcut is set; otherwise the action reports
  // failure.
  if (o.Option == 1 && !g.DesktopShortcut) return false;
  const std::string folder = SpecialFolder(o.Value);
  if (folder.empty()) return false;
  const std::string link = folder + lines[0];
  // lines[0] may name subfolders below the special folder, and these are created first.
  if (!ForceDirectories(FolderOfPath(link))) return false;
  // A sixth line names an icon file; without it an icon index above 0 takes
  // the target's icon.
  const std::string iconFile = lines.size() > 5 && !lines[5].empty() ? lines[5]
                               : o.FileIndex > 0                     ? lines[2]
                                                                     : std::string();
  // FileIndex serves as the icon index here.
  if (!CreateShortcut(link, lines[2], lines[1], o.FileIndex, iconFile, lines[3], lines[4]))
    return false;
  if (o.Option == 2) {
    // A desktop entry is not a program; the program it starts is.
    g.LaunchPath = lines[2];
    g.LaunchParameters = lines[3];
    g.LaunchDirectory = lines[4];
  }
  return true;
}

bool DeleteShortcutAction(const TQVInstallObject &o, const std::vector<std::string> &lines) {
  if (lines.empty() || lines[0].empty()) return false;
  const std::string folder = SpecialFolder(o.Value);
  if (folder.empty()) return false;
  // A missing shortcut counts as deleted, because DeleteOneFile returns true when nothing is
  // there.
  return DeleteOneFile(AnsiToUtf8(ShortcutFileName(folder + lines[0])));
}

// ---- Registry

bool ValidRoot(std::uint32_t root) {
  // Any other root fails every registry action before the store is opened.
  return root == HKEY_CURRENT_USER || root == HKEY_LOCAL_MACHINE || root == HKEY_CLASSES_ROOT;
}

// "i.f": the whole part plus the digits after the point as a decimal fraction,
// with the sign of the whole number.
double ParseFloatData(const std::string &data) {
  const std::string t = Trim(data);
  const std::size_t dot = t.find('.');
  const std::string whole = t.substr(0, dot);
  const std::string digits = dot == std::string::npos ? std::string() : t.substr(dot + 1);
  // The sign is taken off the whole part and put back at the end, so "-0.5" gives -0.5 even though
  // "-0" alone parses as 0, and "-3.25" gives -(3 + 0.25).
  const bool negative = !whole.empty() && whole[0] == '-';
  double value = static_cast<double>(StrToInt64Def(negative ? whole.substr(1) : whole, 0));
  value += DecimalFraction(digits);
  return negative ? -value : value;
}

bool WriteRegistryValue(const TQVInstallObject &o, const std::vector<std::string> &lines) {
  if (lines.size() < 3 || !ValidRoot(o.Value)) return false;
  TQVRegistry reg;
  reg.SetRootKey(o.Value);
  // The key must already exist, because it is opened here with false where action 13 passes true.
  if (!reg.OpenKey("\\" + lines[0], false)) return false;
  const std::string &name = lines[1], &data = lines[2];
  int type = o.Option;
  if (type >= 20 && type <= 26) {
    // Only a value that is missing is written, and only a written value is
    // recorded: uninstalling must not take away a value we did not write.
    if (reg.ValueExists(name)) return false;
    // Options 20 to 26 are the write-if-missing forms of 13 to 19, so 21 becomes 14 and writes a
    // string.
    type -= 7;
  }
  switch (type) {
  case 13: {
    const std::string t = AnsiUpperCase(Trim(data));
    // A first letter of T or F decides in either case; otherwise a non-zero number means true. So
    // "true" and "1" give true, and "no" gives false.
    const bool value = !t.empty() && t[0] == 'T'   ? true
                       : !t.empty() && t[0] == 'F' ? false
                                                   : StrToInt64Def(t, 0) != 0;
    reg.WriteBool(name, value);
    return true;
  }
  case 14:
    reg.WriteString(name, data);
    return true;
  case 15:
  case 19:
    reg.WriteFloat(name, ParseFloatData(data));
    return true;
  case 16:
    reg.WriteInteger(name, StrToIntDef(Trim(data), 0));
    return true;
  case 17:
    // 17 stores a whole number as the date value, and 18 stores only the digits as a fraction: "5"
    // gives 5.0 under 17 and 0.5 under 18.
    reg.WriteDateTime(name, static_cast<double>(StrToInt64Def(Trim(data), 0)));
    return true;
  case 18:
    reg.WriteDateTime(name, DecimalFraction(Trim(data)));
    return true;
  default:
    return false;
  }
}

bool RegistryAction(int action, const TQVInstallObject &o, const std::vector<std::string> &lines) {
  if (lines.empty() || lines[0].empty() || !ValidRoot(o.Value)) return false;
  // Any std::exception from the registry counts as a failed action.
  try {
    TQVRegistry reg;
    reg.SetRootKey(o.Value);
    const std::string key = "\\" + lines[0];
    switch (action) {
    case 13:
      // Opened with true, unlike the other actions here.
      return reg.OpenKey(key, true);
    case 14: {
      // Only an empty key goes: values and subkeys that the installation did
      // not record (another product's, or the program's own) keep it.
      if (!reg.OpenKey(key, false)) return true;
      if (!reg.GetKeyNames().empty() || !reg.GetValueNames().empty()) return false;
      reg.CloseKey();
      return reg.DeleteKey(key);
    }
    case 15:
      return WriteRegistryValue(o, lines);
    case 16:
      if (lines.size() < 2) return false;
      if (!reg.OpenKey(key, false)) return true;
      // A missing value, or a missing key, counts as removed.
      return !reg.ValueExists(lines[1]) || reg.DeleteValue(lines[1]);
    }
  } catch (const std::exception &) {
    return false;
  }
  return false;
}

// ---- Programs and profiles

bool RunProgram(const TQVInstallObject &o, const std::vector<std::string> &lines) {
  if (lines.empty() || lines[0].empty()) return false;
  // Option 2 records the program to start later instead of running it, and needs all three lines.
  if (o.Option == 2) {
    if (lines.size() < 3) return false;
    TQVInstallGlobals &g = InstallGlobals();
    g.LaunchPath = lines[0];
    g.LaunchParameters = lines[1];
    g.LaunchDirectory = lines[2];
    return true;
  }
  const std::string parameters = lines.size() > 1 ? lines[1] : std::string();
  std::string dir = lines.size() > 2 ? lines[2] : std::string();
  // Without a working folder, the program's own folder is used.
  if (dir.empty()) dir = FolderOfPath(lines[0]);
  std::vector<std::string> args;
  // The parameters are split as UTF-8 by SplitExecLine, and each argument is converted back to the
  // installer's encoding.
  for (const std::string &arg : qvos::SplitExecLine(AnsiToUtf8(parameters)))
    args.push_back(Utf8ToAnsi(arg));
  // ProcessMessages is handed to the wait, and a negative result counts as failure.
  return qvos::RunAndWait(lines[0], args, dir, ProcessMessages) >= 0;
}

bool ProfileAction(const TQVInstallObject &o, const std::vector<std::string> &lines) {
  if (o.Value != 0) return lines.size() >= 2; // system parameters have no equivalent
  try {
    switch (o.Option) {
    case 27: {
      if (lines.size() < 4 || lines[3].empty()) return false;
      TQVIniFile ini(lines[3]);
      ini.WriteString(lines[0], lines[1], lines[2]);
      ini.UpdateFile();
      return true;
    }
    case 28: {
      // Option 28 replaces a section. lines[0] is its name, the last line is the file, and the
      // lines between are its new content, as in "S", "a=1", "b=2", "/f.ini".
      if (lines.size() < 2 || lines.back().empty()) return false;
      TQVIniFile ini(lines.back());
      ini.WriteSection(lines[0], {lines.begin() + 1, lines.end() - 1});
      ini.UpdateFile();
      return true;
    }
    case 29: {
      if (lines.size() < 3) return false;
      // The folder of the system profile file is created first, because a missing file starts
      // empty but UpdateFile must still place the file there.
      ForceDirectories(FolderOfPath(SystemProfileFile()));
      TQVIniFile ini(SystemProfileFile());
      ini.WriteString(lines[0], lines[1], lines[2]);
      ini.UpdateFile();
      return true;
    }
    case 30: {
      if (lines.empty()) return false;
      ForceDirectories(FolderOfPath(SystemProfileFile()));
      TQVIniFile ini(SystemProfileFile());
      // With no file line, every line after the name becomes the section's content.
      ini.WriteSection(lines[0], {lines.begin() + 1, lines.end()});
      ini.UpdateFile();
      return true;
    }
    default:
      return false;
    }
  } catch (const std::exception &) {
    return false;
  }
}

} // namespace

double DecimalFraction(const std::string &digits) {
  double value = 0, scale = 0.1;
  for (char c : digits) {
    // Stops at the first non-digit, so "25x" gives 0.25 and "" gives 0.
    if (c < '0' || c > '9') break;
    value += (c - '0') * scale;
    scale /= 10;
  }
  return value;
}

bool InstallerIsAdministrator() {
  return !gUserOnly && qvos::IsAdministrator();
}

void SetInstallForCurrentUserOnly(bool userOnly) {
  gUserOnly = userOnly;
}

std::string SystemProfileFile() {
  return qvos::ConfigHome() + "quorvane/win.ini";
}

std::string SpecialFolder(std::uint32_t number) {
  switch (number) {
  case 0:    // desktop
  case 0x10: // desktop folder
  case 0x19: // common desktop folder
    return qvos::DesktopFolder();
  case 2:    // start-menu programs
  case 0x0B: // start menu
  case 0x16: // common start menu
  case 0x17: // common programs
    return qvos::ApplicationsFolder();
  case 5:
    return qvos::DocumentsFolder();
  case 7:    // startup
  case 0x18: // common startup
    return qvos::AutostartFolder();
  case 0x1A:
    return qvos::ConfigHome(); // application data
  // An unlisted number gives an empty folder, which every caller here treats as failure or as
  // nothing created.
  default:
    return {};
  }
}

std::string CreatedPathOf(const TQVInstallObject &o) {
  const std::vector<std::string> lines = o.LineList();
  const std::string first = lines.empty() ? std::string() : lines[0];
  // Gives, for each action, the path that action writes to, or an empty string where it has none
  // or its lines are too short.
  switch (o.Action) {
  case 1:
  case 3:
    return ExcludeDelimiter(first);
  case 5:
    // A name is appended to the destination folder so that the folder itself is the parent of the
    // returned path.
    return lines.size() >= 2 ? IncludeDelimiter(lines[1]) + "x" : std::string();
  case 9:
  case 11: {
    const std::string folder = SpecialFolder(o.Value);
    return folder.empty() || first.empty() ? std::string() : folder + ExcludeDelimiter(first);
  }
  case 15:
    // A value of the current user's Run key is an entry file in the
    // autostart folder, which writing it may create.
    return o.Value == HKEY_CURRENT_USER && qvos::IsRunKeyPath(first) && lines.size() >= 2
               ? qvos::AutostartFolder() + "entry"
               : std::string();
  case 18:
    // Only option 27 names its own profile file; the system profile options give nothing here.
    return o.Value == 0 && o.Option == 27 && lines.size() >= 4 ? lines[3] : std::string();
  default:
    return {};
  }
}

std::vector<std::string> MissingFoldersAbove(const std::string &path) {
  std::vector<std::string> missing;
  std::string folder = FolderOfPath(path);
  // Walks up from the path's folder until one exists or only the root is left, and lists the
  // outermost folder first: with "/opt" existing, "/opt/a/b/f" gives "/opt/a" then "/opt/a/b".
  while (folder.size() > 1) {
    folder = ExcludeDelimiter(folder);
    struct stat st {};
    if (::lstat(folder.c_str(), &st) == 0) break;
    missing.insert(missing.begin(), folder);
    folder = FolderOfPath(folder);
  }
  return missing;
}

std::vector<std::string> MissingKeysAbove(std::uint32_t root, const std::string &key) {
  std::vector<std::string> missing;
  if (!ValidRoot(root)) return missing;
  try {
    TQVRegistry reg;
    reg.SetRootKey(root);
    std::string path = key;
    // Trailing backslashes are dropped so that the first step up reaches the real parent. The key
    // itself is never listed: with "A" existing, "A\B\C" gives only "A\B".
    while (!path.empty() && path.back() == '\\')
      path.pop_back();
    for (;;) {
      const std::size_t slash = path.rfind('\\');
      if (slash == std::string::npos) break;
      path = path.substr(0, slash);
      if (path.empty() || reg.KeyExists("\\" + path)) break;
      missing.insert(missing.begin(), path);
    }
  } catch (const std::exception &) {
    missing.clear(); // a store that cannot be read: nothing is claimed
  }
  return missing;
}

bool RunInstallAction(int action, const TQVInstallObject &o, const TQVActionContext &context) {
  const std::vector<std::string> lines = o.LineList();
  // line(i) gives an empty string past the end, so short objects fail the emptiness checks instead
  // of reading out of range.
  auto line = [&](std::size_t i) { return i < lines.size() ? lines[i] : std::string(); };
  switch (action) {
  case 0:
    return true;
  case 1:
    return !line(0).empty() && ForceDirectories(line(0));
  case 2:
    // rmdir removes only an empty folder, so anything left in it makes the action fail.
    return !line(0).empty() && ::rmdir(ExcludeDelimiter(line(0)).c_str()) == 0;
  case 3:
    return InstallFile(lines, o.Option, o.FileIndex, context);
  case 4:
    return DeleteFileAction(line(0));
  case 5:
    if (lines.size() < 3) return false;
    return CopyMasks(line(0), IncludeDelimiter(line(1)), IncludeDelimiter(line(2)), o.Option,
                     o.FileIndex == 1);
  case 6:
    if (lines.size() < 2) return false;
    DeleteMasks(line(0), IncludeDelimiter(line(1)), o.FileIndex == 1);
    // Deleting by masks reports success whatever was removed.
    return true;
  case 7:
    return MoveFile(line(0), line(1), o.Option);
  case 8:
    if (lines.size() < 3) return false;
    ChangeExtensions(IncludeDelimiter(line(0)), line(1), line(2), o.Option, o.FileIndex == 1);
    return true;
  case 9: {
    const std::string folder = SpecialFolder(o.Value);
    return !folder.empty() && !line(0).empty() &&
           ForceDirectories(folder + ExcludeDelimiter(line(0)));
  }
  case 10: {
    const std::string folder = SpecialFolder(o.Value);
    if (folder.empty() || line(0).empty()) return false;
    const std::string path = folder + ExcludeDelimiter(line(0));
    struct stat st {};
    // A folder that is already gone counts as removed.
    if (!Exists(path, st)) return true;
    return ::rmdir(path.c_str()) == 0;
  }
  case 11:
    return CreateShortcutAction(o, lines);
  case 12:
    return DeleteShortcutAction(o, lines);
  case 13:
  case 14:
  case 15:
  case 16:
    return RegistryAction(action, o, lines);
  case 17:
    return RunProgram(o, lines);
  case 18:
    return ProfileAction(o, lines);
  case 19:
    return lines.size() >= 2; // window broadcasts have no equivalent
  case 20:
  case 21:
  case 22:
  case 23:
    // Actions 20 to 23 succeed without doing anything.
    return true;
  default:
    // Unknown actions fail.
    return false;
  }
}
