// Named mutexes across processes: an flock on a lock file in the user's runtime
// folder. The kernel releases the lock when its holder dies.
#pragma once

#include "platform/UniqueFd.h"

#include <string>

namespace qvos {

class NamedMutex {
public:
  // Takes the mutex if no live process (or other NamedMutex of this process)
  // holds it; otherwise AlreadyExists() is true and nothing is held.
  explicit NamedMutex(const std::string &name);
  ~NamedMutex();
  NamedMutex(const NamedMutex &) = delete;
  NamedMutex &operator=(const NamedMutex &) = delete;

  bool AlreadyExists() const { return alreadyExists_; }
  bool Held() const { return fd_.Valid(); }

private:
  TUniqueFd fd_;
  bool alreadyExists_ = false;
};

// True when some live process holds the mutex of that name.
bool MutexExists(const std::string &name);

// The lock file that stands for a mutex name (the name made file-safe).
std::string MutexLockPath(const std::string &name);

} // namespace qvos
