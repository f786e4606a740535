// The current user's Run key kept as freedesktop autostart entries.
#include "platform/Autostart.h"

#include "platform/DesktopEntry.h"
#include "platform/Folders.h"
#include "platform/PlatformUtil.h"

#include <algorithm>
#include <unistd.h>

namespace qvos {

namespace {

constexpr char kSuffix[] = ".desktop";
constexpr char kNameKey[] = "X-Quorvane-Name";       // the value name when the file name differs
constexpr char kCommandKey[] = "X-Quorvane-Command"; // the command line exactly as written

// The file name of an entry: letters, digits and a few harmless marks stay,
// everything else (path delimiters, control and non-ASCII bytes) becomes "_".
std::string FileSafeName(const std::string &name) {
  static const std::string marks = " -_.+@,()!#";
  std::string safe;
  for (const char c : name) {
    const bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                      marks.find(c) != std::string::npos;
    safe += keep ? c : '_';
  }
  if (safe.empty() || safe[0] == '.') safe.insert(0, "_");
  return safe;
}

bool HasSuffix(const std::string &file) {
  constexpr std::size_t length = sizeof(kSuffix) - 1;
  return file.size() > length && file.compare(file.size() - length, length, kSuffix) == 0;
}

// The existing file of the value name, found without regard to ASCII case like
// registry value names; "" when there is none.
std::string FindEntryFile(const std::string &name) {
  const std::string folder = AutostartFolder();
  if (folder.empty()) return std::string();
  const std::string wanted = FileSafeName(name) + kSuffix;
  if (detail::IsRegularFile(folder + wanted)) return folder + wanted;
  for (const std::string &file : detail::ListFolder(folder))
    if (detail::EqualsNoCase(file, wanted) && detail::IsRegularFile(folder + file))
      return folder + file;
  return std::string();
}

// Splits a command line as the Run key holds it: double quotes group (and are
// removed), everything else is literal, blanks separate.
std::vector<std::string> SplitCommandLine(const std::string &command) {
  std::vector<std::string> args;
  std::string current;
  bool inArg = false, inQuotes = false;
  for (const char c : command) {
    if (!inQuotes && (c == ' ' || c == '\t')) {
      if (inArg) args.push_back(current);
      current.clear();
      inArg = false;
      continue;
    }
    inArg = true;
    if (c == '"')
      inQuotes = !inQuotes;
    else
      current += c;
  }
  if (inArg) args.push_back(current);
  return args;
}

std::string CommandToExec(const std::string &command) {
  std::string exec;
  for (const std::string &arg : SplitCommandLine(command))
    exec += (exec.empty() ? "" : " ") + QuoteExecArgument(arg);
  return exec;
}

// For entries written by others: the Exec line as a Run-key command line.
std::string ExecToCommand(const std::string &exec) {
  std::string command;
  for (const std::string &arg : SplitExecLine(exec)) {
    if (!command.empty()) command += ' ';
    const bool quote = arg.empty() || arg.find_first_of(" \t") != std::string::npos;
    command += quote ? '"' + arg + '"' : arg;
  }
  return command;
}

} // namespace

bool IsRunKeyPath(const std::string &keyPath) {
  auto trimmed = [](std::string path) {
    while (!path.empty() && path.front() == '\\')
      path.erase(0, 1);
    while (!path.empty() && path.back() == '\\')
      path.pop_back();
    return path;
  };
  return detail::EqualsNoCase(trimmed(keyPath), trimmed(kRunKeyPath));
}

std::vector<std::string> AutostartNames() {
  std::vector<std::string> names;
  const std::string folder = AutostartFolder();
  if (folder.empty()) return names;
  for (const std::string &file : detail::ListFolder(folder)) {
    DesktopEntry entry;
    if (!HasSuffix(file) || !ReadDesktopEntry(folder + file, entry) || entry.hidden) continue;
    const auto stored = entry.extra.find(kNameKey);
    names.push_back(stored != entry.extra.end()
                        ? detail::UnescapeDesktopString(stored->second)
                        : file.substr(0, file.size() - (sizeof(kSuffix) - 1)));
  }
  std::sort(names.begin(), names.end(), detail::LessNoCase);
  return names;
}

bool AutostartRead(const std::string &name, std::string &command) {
  command.clear();
  const std::string file = FindEntryFile(name);
  DesktopEntry entry;
  if (file.empty() || !ReadDesktopEntry(file, entry) || entry.hidden) return false;
  // Our own entries carry the command as written; when someone has changed the
  // Exec line since, the Exec line wins.
  const auto stored = entry.extra.find(kCommandKey);
  if (stored != entry.extra.end()) {
    const std::string written = detail::UnescapeDesktopString(stored->second);
    if (CommandToExec(written) == entry.exec) {
      command = written;
      return true;
    }
  }
  command = ExecToCommand(entry.exec);
  return true;
}

bool AutostartWrite(const std::string &name, const std::string &command) {
  const std::string folder = AutostartFolder();
  if (folder.empty() || !detail::ForceDirectories(folder, 0700)) return false;
  std::string file = FindEntryFile(name);
  DesktopEntry entry;
  if (file.empty())
    file = folder + FileSafeName(name) + kSuffix;
  else
    ReadDesktopEntry(file, entry); // keep what the desktop or the user added
  entry.name = name;
  entry.exec = CommandToExec(command);
  entry.hidden = false;
  entry.extra["X-GNOME-Autostart-enabled"] = "true";
  entry.extra[kNameKey] = detail::EscapeDesktopString(name);
  entry.extra[kCommandKey] = detail::EscapeDesktopString(command);
  return WriteDesktopEntry(file, entry);
}

bool AutostartDelete(const std::string &name) {
  // A hidden entry counts as deleted already: the desktop keeps it to mask a
  // system-wide entry of the same name, so it stays.
  const std::string file = FindEntryFile(name);
  DesktopEntry entry;
  if (file.empty() || (ReadDesktopEntry(file, entry) && entry.hidden)) return false;
  return ::unlink(file.c_str()) == 0;
}

} // namespace qvos
