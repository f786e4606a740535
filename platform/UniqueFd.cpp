// Closing the descriptor of a TUniqueFd.
#include "platform/UniqueFd.h"

#include <cerrno>
#include <unistd.h>

namespace qvos {

void TUniqueFd::Reset(int fd) noexcept {
  Close();
  fd_ = fd;
}

int TUniqueFd::Close() noexcept {
  const int fd = Release();
  if (fd < 0) return 0;
  // Even after EINTR the descriptor is closed on Linux: report, never retry.
  return ::close(fd) == 0 ? 0 : errno;
}

} // namespace qvos
