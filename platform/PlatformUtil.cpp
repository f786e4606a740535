// Small helpers shared by the platform units: case folding, environment, files.
#include "platform/PlatformUtil.h"

#include "platform/UniqueFd.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qvos::detail {

// Only the bytes 'A' to 'Z' change. The string is taken by value, so the caller's copy keeps its
// case.
std::string AsciiLower(std::string text) {
  for (char &c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

bool EqualsNoCase(const std::string &a, const std::string &b) {
  // The size test comes first, so strings of different length are refused before either one is
  // copied and lowered.
  return a.size() == b.size() && AsciiLower(a) == AsciiLower(b);
}

bool LessNoCase(const std::string &a, const std::string &b) {
  const std::string la = AsciiLower(a), lb = AsciiLower(b);
  // Ties on the folded form fall back to the raw bytes, so distinct names never compare equal:
  // "AB" sorts before "ab" because 'A' is below 'a'.
  return la != lb ? la < lb : a < b;
}

// Empty parts are kept: "a,,b" gives "a", "", "b", and an empty text gives one empty part.
std::vector<std::string> Split(const std::string &text, char separator) {
  std::vector<std::string> parts;
  std::string::size_type start = 0;
  for (;;) {
    const auto end = text.find(separator, start);
    parts.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return parts;
}

std::string Env(const char *name) {
  const char *value = std::getenv(name);
  return value ? std::string(value) : std::string();
}

std::string WithSlash(std::string path) {
  if (!path.empty() && path.back() != '/') path += '/';
  return path;
}

std::string FolderOf(const std::string &path) {
  const auto slash = path.rfind('/');
  // "/usr/bin/x" gives "/usr/bin/" (the slash is kept); a path with no slash gives "".
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

bool IsDirectory(const std::string &path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool IsRegularFile(const std::string &path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Each prefix that ends before a slash is made in turn. The search starts past the first byte, so
// a leading "/" is never made on its own: "/a/b" tries "/a", then "/a/b". EEXIST is accepted
// because another process may make the folder between the check and mkdir.
bool ForceDirectories(const std::string &path, mode_t mode) {
  if (path.empty()) return false;
  std::string::size_type pos = 0;
  while (pos != std::string::npos) {
    pos = path.find('/', pos + 1);
    const std::string part = path.substr(0, pos);
    if (part.empty() || IsDirectory(part)) continue;
    if (::mkdir(part.c_str(), mode) != 0 && errno != EEXIST) return false;
  }
  return IsDirectory(path);
}

namespace {
// Repeats the write until every byte is out, carrying on after a partial write and retrying one
// interrupted by a signal.
bool WriteAll(int fd, const char *data, std::size_t size) {
  while (size > 0) {
    const ssize_t written = ::write(fd, data, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += written;
    size -= static_cast<std::size_t>(written);
  }
  return true;
}
} // namespace

bool WriteFileAtomically(const std::string &path, const std::string &data, mode_t mode) {
  std::string temp = path + ".XXXXXX";
  // The temporary name sits beside path, so the later rename stays within one file system; mkstemp
  // replaces the X's and opens the file.
  TUniqueFd fd(::mkstemp(temp.data()));
  if (!fd.Valid()) return false;
  bool ok = ::fchmod(fd.Get(), mode) == 0 && WriteAll(fd.Get(), data.data(), data.size()) &&
            ::fsync(fd.Get()) == 0;
  // Close runs even when an earlier step failed, and its own failure also counts, since a write
  // error may only show up there.
  ok = fd.Close() == 0 && ok;
  if (ok) ok = ::rename(temp.c_str(), path.c_str()) == 0;
  // On any failure the temporary file is removed, and the file at path is left untouched.
  if (!ok) ::unlink(temp.c_str());
  return ok;
}

std::vector<std::string> ListFolder(const std::string &folder) {
  std::vector<std::string> names;
  DIR *dir = ::opendir(folder.c_str());
  if (!dir) return names;
  while (const dirent *entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  ::closedir(dir);
  // readdir gives no set order; sorting by bytes makes the result repeatable.
  std::sort(names.begin(), names.end());
  return names;
}

} // namespace qvos::detail
