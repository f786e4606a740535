// The bounded open and read of regular files.
#include "platform/InputFile.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace qvos {

TInputStatus TInputFile::Open(const std::string &path, std::size_t maxSize) {
  fd_.Reset();
  size_ = 0;
  error_ = 0;
  // O_NONBLOCK so that a FIFO without a writer does not hang the open; it
  // changes nothing for the regular files that pass the check below.
  TUniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  if (!fd.Valid()) {
    error_ = errno;
    return TInputStatus::OpenFailed;
  }
  struct stat st {};
  if (::fstat(fd.Get(), &st) != 0) {
    error_ = errno;
    return TInputStatus::OpenFailed;
  }
  if (!S_ISREG(st.st_mode)) return TInputStatus::NotRegularFile;
  size_ = static_cast<std::uint64_t>(st.st_size);
  if (size_ > maxSize) return TInputStatus::TooLarge;
  fd_ = std::move(fd);
  return TInputStatus::Ok;
}

TInputStatus TInputFile::ReadInto(char *buffer, std::size_t capacity, std::size_t &got) {
  got = 0;
  while (got < capacity) {
    const ssize_t n = ::read(fd_.Get(), buffer + got, capacity - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error_ = errno;
      return TInputStatus::ReadFailed;
    }
    if (n == 0) break; // the end, or the file shrank while we read it
    got += static_cast<std::size_t>(n);
  }
  return TInputStatus::Ok;
}

TInputStatus TInputFile::ReadAll(std::string &data) {
  // Size() passed the cap in Open, so it fits in memory's size type.
  data.resize(static_cast<std::size_t>(size_));
  std::size_t got = 0;
  const TInputStatus status = ReadInto(data.data(), data.size(), got);
  data.resize(got);
  return status;
}

TInputStatus ReadWholeFile(const std::string &path, std::string &data, std::size_t maxSize) {
  data.clear();
  TInputFile file;
  TInputStatus status = file.Open(path, maxSize);
  if (status == TInputStatus::Ok) status = file.ReadAll(data);
  if (status != TInputStatus::Ok) data.clear();
  return status;
}

TInputStatus ReadWholeStream(int fd, std::string &data, std::size_t maxSize, int &error) {
  data.clear();
  error = 0;
  // Grown in steps, so that memory follows what arrives and never passes the cap.
  std::size_t got = 0;
  while (true) {
    if (got == data.size()) {
      if (got == maxSize) {
        // Full: one byte more means too large.
        char probe;
        ssize_t n;
        do
          n = ::read(fd, &probe, 1);
        while (n < 0 && errno == EINTR);
        if (n < 0) break;
        if (n > 0) {
          data.clear();
          return TInputStatus::TooLarge;
        }
        return TInputStatus::Ok;
      }
      data.resize(std::min(maxSize, std::max<std::size_t>(got * 2, 1 << 16)));
    }
    const ssize_t n = ::read(fd, data.data() + got, data.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) break;
    if (n == 0) {
      data.resize(got);
      return TInputStatus::Ok;
    }
    got += static_cast<std::size_t>(n);
  }
  error = errno;
  data.clear();
  return TInputStatus::ReadFailed;
}

} // namespace qvos
