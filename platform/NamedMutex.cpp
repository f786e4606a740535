// Named mutexes across processes: an exclusive flock on a lock file per name.
#include "platform/NamedMutex.h"

#include "platform/Folders.h"

#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <utility>

namespace qvos {

namespace {

// Every byte other than letters, digits, "-", "." and "_" becomes %XX, so two
// different names never share a file (mutex names are case-sensitive, as the
// file names are). Very long names keep their start and add a hash of the whole.
std::string FileSafeName(const std::string &name) {
  static const char hex[] = "0123456789ABCDEF";
  std::string safe;
  for (const unsigned char c : name) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
        c == '.' || c == '_') {
      safe += static_cast<char>(c);
    } else {
      safe += '%';
      safe += hex[c >> 4];
      safe += hex[c & 15];
    }
  }
  constexpr std::size_t maxLength = 180; // file names hold at most 255 bytes
  if (safe.size() > maxLength) {
    std::uint64_t hash = 14695981039346656037ull; // FNV-1a
    for (const unsigned char c : name)
      hash = (hash ^ c) * 1099511628211ull;
    std::string tail = "~";
    for (int shift = 60; shift >= 0; shift -= 4)
      tail += hex[(hash >> shift) & 15];
    safe = safe.substr(0, maxLength) + tail;
  }
  return safe;
}

TUniqueFd OpenLockFile(const std::string &path, int flags) {
  for (;;) {
    const int fd = ::open(path.c_str(), flags | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd >= 0 || errno != EINTR) return TUniqueFd(fd);
  }
}

int Flock(int fd, int operation) {
  for (;;) {
    const int result = ::flock(fd, operation);
    if (result == 0 || errno != EINTR) return result;
  }
}

} // namespace

std::string MutexLockPath(const std::string &name) {
  const std::string folder = RuntimeFolder();
  return folder.empty() ? std::string() : folder + "quorvane-mutex-" + FileSafeName(name) + ".lock";
}

NamedMutex::NamedMutex(const std::string &name) {
  const std::string path = MutexLockPath(name);
  if (path.empty()) return;
  TUniqueFd fd = OpenLockFile(path, O_RDWR | O_CREAT);
  if (!fd.Valid()) return;
  // MutexExists holds a shared lock for an instant; a few short retries keep
  // such a look from passing for a holder.
  int error = 0;
  for (int attempt = 0; attempt < 3; ++attempt) {
    if (attempt > 0) ::usleep(2000);
    if (Flock(fd.Get(), LOCK_EX | LOCK_NB) == 0) {
      fd_ = std::move(fd);
      return;
    }
    error = errno;
    if (error != EWOULDBLOCK) break;
  }
  alreadyExists_ = error == EWOULDBLOCK;
}

// The lock file stays: removing it would let a waiting opener lock a file that
// no longer has a name, beside a new holder of the new file.
NamedMutex::~NamedMutex() = default;

bool MutexExists(const std::string &name) {
  const std::string path = MutexLockPath(name);
  if (path.empty()) return false;
  // Closing the descriptor at the end also drops our shared lock.
  const TUniqueFd fd = OpenLockFile(path, O_RDONLY);
  if (!fd.Valid()) return false;
  return Flock(fd.Get(), LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
}

} // namespace qvos
