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
  // EINTR still means closed on Linux: nothing to retry.
  if (::close(fd) == 0 || errno == EINTR) return 0;
  return errno;
}

} // namespace qvos
