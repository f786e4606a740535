// Reading and writing freedesktop .desktop entries and the quoting of their Exec lines.
#include "platform/DesktopEntry.h"

#include "platform/InputFile.h"
#include "platform/PlatformUtil.h"

#include <algorithm>
#include <cstring>
#include <sys/stat.h>

namespace qvos {

namespace detail {

std::string EscapeDesktopString(const std::string &value) {
  std::string escaped;
  for (std::size_t i = 0; i < value.size(); ++i) {
    switch (const char c = value[i]) {
    case '\\':
      escaped += "\\\\";
      break;
    case '\n':
      escaped += "\\n";
      break;
    case '\t':
      escaped += "\\t";
      break;
    case '\r':
      escaped += "\\r";
      break;
    case ' ':
      escaped += i == 0 ? "\\s" : " ";
      break; // leading blanks are trimmed by readers
    default:
      escaped += c;
    }
  }
  return escaped;
}

std::string UnescapeDesktopString(const std::string &value) {
  std::string plain;
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (value[i] != '\\' || i + 1 == value.size()) {
      plain += value[i];
      continue;
    }
    switch (const char next = value[++i]) {
    case 's':
      plain += ' ';
      break;
    case 'n':
      plain += '\n';
      break;
    case 't':
      plain += '\t';
      break;
    case 'r':
      plain += '\r';
      break;
    case '\\':
      plain += '\\';
      break;
    default:
      plain += '\\', plain += next; // list separators and the like stay escaped
    }
  }
  return plain;
}

} // namespace detail

namespace {

bool IsStandardKey(const std::string &key) {
  static const char *const keys[] = {"Type", "Name", "Exec", "Path", "Icon", "Comment", "Hidden"};
  for (const char *standard : keys)
    if (key == standard) return true;
  return false;
}

std::string Trim(const std::string &text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return std::string();
  const auto last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

// Field codes of Exec lines, current and deprecated; they stand for things
// the launcher fills in, so a split command line leaves them out.
bool IsFieldCode(char c) {
  return c != 0 && std::strchr("fFuUickdDnNvm", c) != nullptr;
}

} // namespace

bool WriteDesktopEntry(const std::string &file, const DesktopEntry &entry) {
  using detail::EscapeDesktopString;
  std::string text = "[Desktop Entry]\nType=Application\n";
  const auto put = [&text](const char *key, const std::string &value) {
    text += key;
    text += '=';
    text += EscapeDesktopString(value);
    text += '\n';
  };
  put("Name", entry.name);
  put("Exec", entry.exec);
  if (!entry.path.empty()) put("Path", entry.path);
  if (!entry.icon.empty()) put("Icon", entry.icon);
  if (!entry.comment.empty()) put("Comment", entry.comment);
  if (entry.hidden) text += "Hidden=true\n";
  for (const auto &[key, value] : entry.extra) {
    if (key.empty() || key[0] == '[' || IsStandardKey(key) ||
        key.find_first_of("=\n\r") != std::string::npos)
      continue;
    std::string line = value; // extra values are kept as they stand in the file
    for (std::string::size_type at; (at = line.find_first_of("\n\r")) != std::string::npos;)
      line.replace(at, 1, line[at] == '\n' ? "\\n" : "\\r");
    text += key + '=' + line + '\n';
  }
  mode_t mode = 0644;
  struct stat st {};
  if (::stat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode)) mode = st.st_mode & 07777;
  return detail::WriteFileAtomically(file, text, mode);
}

bool ReadDesktopEntry(const std::string &file, DesktopEntry &entry) {
  std::string text;
  if (ReadWholeFile(file, text, 1 << 20) != TInputStatus::Ok) return false;
  if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);
  entry = DesktopEntry{};
  bool inGroup = false, found = false;
  for (std::string line : detail::Split(text, '\n')) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::string trimmed = Trim(line);
    if (trimmed.empty() || trimmed[0] == '#') continue;
    if (trimmed[0] == '[') {
      if (found && inGroup) break; // only the first [Desktop Entry] group counts
      inGroup = trimmed == "[Desktop Entry]";
      found = found || inGroup;
      continue;
    }
    if (!inGroup) continue;
    const auto equals = line.find('=');
    if (equals == std::string::npos) continue;
    const std::string key = Trim(line.substr(0, equals));
    std::string value = line.substr(equals + 1);
    value.erase(0, std::min(value.size(), value.find_first_not_of(" \t")));
    if (key == "Name")
      entry.name = detail::UnescapeDesktopString(value);
    else if (key == "Exec")
      entry.exec = detail::UnescapeDesktopString(value);
    else if (key == "Path")
      entry.path = detail::UnescapeDesktopString(value);
    else if (key == "Icon")
      entry.icon = detail::UnescapeDesktopString(value);
    else if (key == "Comment")
      entry.comment = detail::UnescapeDesktopString(value);
    else if (key == "Hidden")
      entry.hidden = value == "true";
    else if (!key.empty())
      entry.extra[key] = value;
  }
  return found;
}

std::string QuoteExecArgument(const std::string &arg) {
  // The reserved characters of Exec: an argument holding any of them is quoted.
  // A carriage return separates arguments like a space when it stands
  // outside quotes, so it is quoted too.
  static const char reserved[] = " \t\n\r\"'\\><~|&;$*?#()`";
  const bool quote = arg.empty() || arg.find_first_of(reserved) != std::string::npos;
  std::string quoted = quote ? "\"" : "";
  for (const char c : arg) {
    if (c == '%') {
      quoted += "%%";
      continue;
    }
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
    quoted += c;
  }
  if (quote) quoted += '"';
  return quoted;
}

std::vector<std::string> SplitExecLine(const std::string &exec) {
  std::vector<std::string> args;
  std::string current;
  bool inArg = false; // some part of an argument has been seen
  bool inQuotes = false;
  bool hadField = false;   // the argument held a field code
  bool hadLiteral = false; // ... or something else (a quote pair counts)
  const auto finish = [&]() {
    if (inArg && (hadLiteral || !hadField)) args.push_back(current);
    current.clear();
    inArg = hadField = hadLiteral = false;
  };
  for (std::size_t i = 0; i < exec.size(); ++i) {
    const char c = exec[i];
    if (!inQuotes && (c == ' ' || c == '\t' || c == '\n' || c == '\r')) {
      finish();
      continue;
    }
    inArg = true;
    if (c == '"') {
      inQuotes = !inQuotes;
      if (!inQuotes && current.empty() && !hadField) hadLiteral = true; // "" is an empty argument
      continue;
    }
    if (c == '\\' && inQuotes && i + 1 < exec.size() && std::strchr("\"`$\\", exec[i + 1])) {
      current += exec[++i];
      hadLiteral = true;
      continue;
    }
    if (c == '%' && i + 1 < exec.size()) {
      const char code = exec[i + 1];
      if (code == '%') {
        current += '%';
        hadLiteral = true;
        ++i;
        continue;
      }
      if (IsFieldCode(code)) {
        hadField = true;
        ++i;
        continue;
      }
    }
    current += c;
    hadLiteral = true;
  }
  finish();
  return args;
}

} // namespace qvos
