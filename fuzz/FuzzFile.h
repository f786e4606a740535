// Fuzz inputs for readers that take a path: the bytes in an anonymous memory
// file, named by its /proc/self/fd path. No disk is touched, nothing is left
// behind, and the reader sees a regular file of exactly those bytes.
#pragma once

#include <cstdlib>
#include <string>
#include <string_view>
#include <sys/mman.h>
#include <unistd.h>

class TFuzzFile {
public:
  explicit TFuzzFile(std::string_view bytes) {
    fd_ = ::memfd_create("fuzz-input", MFD_CLOEXEC);
    if (fd_ < 0) std::abort();
    std::size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t put = ::write(fd_, bytes.data() + done, bytes.size() - done);
      if (put <= 0) std::abort();
      done += static_cast<std::size_t>(put);
    }
    path_ = "/proc/self/fd/" + std::to_string(fd_);
  }
  ~TFuzzFile() { ::close(fd_); }
  TFuzzFile(const TFuzzFile &) = delete;
  TFuzzFile &operator=(const TFuzzFile &) = delete;

  const std::string &Path() const { return path_; }

private:
  int fd_ = -1;
  std::string path_;
};
