// The one owner of a file descriptor: move-only, and closes it when it goes.
#pragma once

namespace qvos {

// Holds -1 when it owns nothing. Closing is never retried: Linux releases the
// descriptor even when close fails (EINTR included), so a second close could
// hit a descriptor that another thread has just been given.
class TUniqueFd {
public:
  TUniqueFd() noexcept = default;
  explicit TUniqueFd(int fd) noexcept : fd_(fd) {}
  ~TUniqueFd() { Reset(); }
  TUniqueFd(TUniqueFd &&other) noexcept : fd_(other.Release()) {}
  TUniqueFd &operator=(TUniqueFd &&other) noexcept {
    if (this != &other) Reset(other.Release());
    return *this;
  }
  TUniqueFd(const TUniqueFd &) = delete;
  TUniqueFd &operator=(const TUniqueFd &) = delete;

  int Get() const noexcept { return fd_; }
  bool Valid() const noexcept { return fd_ >= 0; }

  // Gives the descriptor up without closing it; the owner then holds -1.
  [[nodiscard]] int Release() noexcept {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }

  // Closes the descriptor held (if any) and takes fd.
  void Reset(int fd = -1) noexcept;

  // Closes now and reports how: 0, or close's errno (such as EIO, a write
  // that the kernel could only report at close). The descriptor is gone
  // either way. 0 when nothing was held.
  int Close() noexcept;

private:
  int fd_ = -1;
};

} // namespace qvos
