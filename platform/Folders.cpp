// The standard folders of the user and of the running program (XDG base and user dirs).
#include "platform/Folders.h"

#include "platform/InputFile.h"
#include "platform/PlatformUtil.h"

#include <climits>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qvos {

using detail::Env;
using detail::WithSlash;

namespace {

// An XDG variable counts only when it holds an absolute path (the XDG rule).
std::string AbsoluteEnv(const char *name) {
  std::string value = Env(name);
  return !value.empty() && value[0] == '/' ? value : std::string();
}

// A private folder of ours: exists, is a real folder (no link), belongs to us
// and nobody else may enter it.
bool MakePrivateFolder(const std::string &path) {
  ::mkdir(path.c_str(), 0700);
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
    return false;
  if ((st.st_mode & 0077) != 0 && ::chmod(path.c_str(), 0700) != 0) return false;
  return true;
}

// The value of one XDG_*_DIR line of user-dirs.dirs: "$HOME/..." or an
// absolute path, in double quotes, with backslash escapes.
std::string UserDir(const char *key, const char *fallback) {
  std::string text;
  const std::string home = HomeFolder();
  if (ReadWholeFile(ConfigHome() + "user-dirs.dirs", text, 1 << 20) == TInputStatus::Ok) {
    for (std::string line : detail::Split(text, '\n')) {
      const auto first = line.find_first_not_of(" \t");
      if (first == std::string::npos || line[first] == '#') continue;
      line.erase(0, first);
      const std::string prefix = std::string(key) + "=";
      if (line.compare(0, prefix.size(), prefix) != 0) continue;
      std::string raw = line.substr(prefix.size());
      std::string value;
      bool quoted = !raw.empty() && raw[0] == '"';
      for (std::size_t i = quoted ? 1 : 0; i < raw.size(); ++i) {
        const char c = raw[i];
        if (quoted && c == '"') break;
        if (!quoted && (c == ' ' || c == '\t' || c == '\r')) break;
        if (c == '\\' && i + 1 < raw.size()) {
          value += raw[++i];
          continue;
        }
        value += c;
      }
      if (value.compare(0, 5, "$HOME") == 0 && (value.size() == 5 || value[5] == '/')) {
        value = home + (value.size() > 6 ? value.substr(6) : std::string());
      } else if (value.empty() || value[0] != '/') {
        continue; // only absolute paths and $HOME-relative ones are valid
      }
      return WithSlash(value);
    }
  }
  return home.empty() ? std::string() : home + fallback;
}

} // namespace

std::string ExecutablePath() {
  char buffer[PATH_MAX + 1];
  const ssize_t length = ::readlink("/proc/self/exe", buffer, PATH_MAX);
  return length > 0 ? std::string(buffer, static_cast<std::size_t>(length)) : std::string();
}

std::string ExecutableFolder() {
  return detail::FolderOf(ExecutablePath());
}

std::string HomeFolder() {
  std::string home = Env("HOME");
  if (home.empty()) {
    if (const passwd *entry = ::getpwuid(::geteuid()); entry && entry->pw_dir) home = entry->pw_dir;
  }
  return WithSlash(home);
}

std::string TempFolder() {
  const std::string temp = AbsoluteEnv("TMPDIR");
  return temp.empty() ? std::string("/tmp/") : WithSlash(temp);
}

std::string ConfigHome() {
  const std::string config = AbsoluteEnv("XDG_CONFIG_HOME");
  if (!config.empty()) return WithSlash(config);
  const std::string home = HomeFolder();
  return home.empty() ? std::string() : home + ".config/";
}

std::string DataHome() {
  const std::string data = AbsoluteEnv("XDG_DATA_HOME");
  if (!data.empty()) return WithSlash(data);
  const std::string home = HomeFolder();
  return home.empty() ? std::string() : home + ".local/share/";
}

std::string RuntimeFolder() {
  const std::string runtime = AbsoluteEnv("XDG_RUNTIME_DIR");
  if (!runtime.empty() && detail::IsDirectory(runtime)) return WithSlash(runtime);
  // Without a runtime folder: a private folder under /tmp; when someone else
  // has taken that name, one in our configuration folder.
  const std::string fallback = "/tmp/quorvane-" + std::to_string(::geteuid());
  if (MakePrivateFolder(fallback)) return fallback + "/";
  const std::string config = ConfigHome();
  if (!config.empty() && detail::ForceDirectories(config + "quorvane", 0700) &&
      MakePrivateFolder(config + "quorvane/run"))
    return config + "quorvane/run/";
  return std::string();
}

std::string DocumentsFolder() {
  return UserDir("XDG_DOCUMENTS_DIR", "Documents/");
}

std::string DesktopFolder() {
  return UserDir("XDG_DESKTOP_DIR", "Desktop/");
}

std::string DownloadFolder() {
  return UserDir("XDG_DOWNLOAD_DIR", "Downloads/");
}

std::string ApplicationsFolder() {
  const std::string data = DataHome();
  return data.empty() ? std::string() : data + "applications/";
}

std::string AutostartFolder() {
  const std::string config = ConfigHome();
  return config.empty() ? std::string() : config + "autostart/";
}

bool IsAdministrator() {
  return ::geteuid() == 0;
}

} // namespace qvos
