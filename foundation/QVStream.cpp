// Byte streams over memory and files.
#include "foundation/QVStream.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

// Finds the end by seeking there and back to the saved position; TFileStream overrides this with
// fstat.
std::int64_t TStream::Size() {
  const std::int64_t here = Position();
  const std::int64_t end = Seek(0, TSeekOrigin::soEnd);
  Seek(here, TSeekOrigin::soBeginning);
  return end;
}

void TStream::ReadBuffer(void *buffer, std::size_t count) {
  auto *out = static_cast<char *>(buffer);
  while (count > 0) {
    // A read returning 0 before count bytes arrive means the data ran out; short reads otherwise
    // just loop.
    const std::size_t got = Read(out, count);
    if (got == 0) throw EReadError();
    out += got;
    count -= got;
  }
}

void TStream::WriteBuffer(const void *buffer, std::size_t count) {
  const auto *in = static_cast<const char *>(buffer);
  while (count > 0) {
    const std::size_t put = Write(in, count);
    if (put == 0) throw EWriteError();
    in += put;
    count -= put;
  }
}

std::int64_t TStream::CopyFrom(TStream &source, std::int64_t count) {
  // A count of 0 copies the whole source from its start and returns its size; any other count
  // copies from the source's current position.
  if (count == 0) {
    source.SetPosition(0);
    count = source.Size();
  }
  // Copies in 64 KiB pieces from a stack buffer: 150000 bytes go as 65536, 65536 and 18928.
  constexpr std::size_t chunk = 1 << 16;
  char buffer[chunk];
  std::int64_t left = count;
  while (left > 0) {
    const std::size_t n = static_cast<std::size_t>(std::min<std::int64_t>(left, chunk));
    source.ReadBuffer(buffer, n);
    WriteBuffer(buffer, n);
    left -= static_cast<std::int64_t>(n);
  }
  return count;
}

// ---- TMemoryStream

TMemoryStream::~TMemoryStream() {
  std::free(data_);
}

void TMemoryStream::Grow(std::size_t needed) {
  if (needed <= capacity_) return;
  // Grows by half, to at least 4096 and at least what is needed: a capacity of 4096 asked for 5000
  // becomes 6144.
  std::size_t capacity = std::max<std::size_t>(capacity_ + capacity_ / 2, 4096);
  capacity = std::max(capacity, needed);
  Reserve(capacity);
}

void TMemoryStream::Reserve(std::size_t capacity) {
  if (capacity <= capacity_) return;
  // realloc keeps the old block when it fails, so data_ and capacity_ still match when bad_alloc
  // is thrown.
  void *grown = std::realloc(data_, capacity);
  if (!grown) throw std::bad_alloc();
  data_ = static_cast<char *>(grown);
  capacity_ = capacity;
}

std::size_t TMemoryStream::Read(void *buffer, std::size_t count) {
  if (position_ >= size_) return 0;
  const std::size_t n = std::min(count, size_ - position_);
  std::memcpy(buffer, data_ + position_, n);
  position_ += n;
  return n;
}

std::size_t TMemoryStream::Write(const void *buffer, std::size_t count) {
  if (count == 0) return 0;
  const std::size_t end = position_ + count;
  Grow(end);
  // After a Seek past the end, the gap is zero-filled: size 10, position 20, writing 5 bytes
  // zeroes bytes 10 to 19 and leaves size 25.
  if (position_ > size_) std::memset(data_ + size_, 0, position_ - size_);
  std::memcpy(data_ + position_, buffer, count);
  position_ = end;
  size_ = std::max(size_, end);
  return count;
}

std::int64_t TMemoryStream::Seek(std::int64_t offset, TSeekOrigin origin) {
  std::int64_t base = 0;
  if (origin == TSeekOrigin::soCurrent) base = static_cast<std::int64_t>(position_);
  if (origin == TSeekOrigin::soEnd) base = static_cast<std::int64_t>(size_);
  const std::int64_t target = base + offset;
  // Seeking past the end is allowed; only a negative position is refused.
  if (target < 0) throw EStreamError("Seek before the start of a memory stream");
  position_ = static_cast<std::size_t>(target);
  return target;
}

void TMemoryStream::SetSize(std::int64_t size) {
  if (size < 0) throw EStreamError("Negative stream size");
  const auto n = static_cast<std::size_t>(size);
  Grow(n);
  // Growth is zero-filled; shrinking keeps the capacity and pulls the position back to the new
  // end.
  if (n > size_) std::memset(data_ + size_, 0, n - size_);
  size_ = n;
  position_ = std::min(position_, size_);
}

// The block is kept for reuse; only the size and position reset.
void TMemoryStream::Clear() {
  size_ = 0;
  position_ = 0;
}

void TMemoryStream::SetData(const std::string &bytes) {
  Clear();
  Write(bytes.data(), bytes.size());
  position_ = 0;
}

void TMemoryStream::LoadFromStream(TStream &source) {
  Clear();
  source.SetPosition(0);
  const std::int64_t n = source.Size();
  // Reserving the exact size avoids the half-again overshoot of Grow; ReadBuffer then overwrites
  // the zero-filled bytes.
  Reserve(static_cast<std::size_t>(n));
  SetSize(n);
  if (n > 0) source.ReadBuffer(data_, static_cast<std::size_t>(n));
  position_ = 0;
}

void TMemoryStream::LoadFromFile(const std::string &path) {
  TFileStream file(path, fmOpenRead);
  LoadFromStream(file);
}

// Writes every byte whatever this stream's position, at dest's current position, and leaves this
// position unchanged.
void TMemoryStream::SaveToStream(TStream &dest) {
  if (size_ > 0) dest.WriteBuffer(data_, size_);
}

void TMemoryStream::SaveToFile(const std::string &path) {
  TFileStream file(path, fmCreate);
  SaveToStream(file);
}

// ---- TFileStream

TFileStream::TFileStream(const std::string &path, unsigned mode) : path_(path) {
  // O_CLOEXEC keeps the descriptor from passing into programs started with exec.
  int flags = O_CLOEXEC;
  // fmCreate is matched as a whole value; otherwise only the low two bits choose the access, and
  // any value but the two write modes opens read-only.
  if (mode == fmCreate) {
    flags |= O_RDWR | O_CREAT | O_TRUNC;
  } else {
    switch (mode & 3) {
    case fmOpenWrite:
      flags |= O_WRONLY;
      break;
    case fmOpenReadWrite:
      flags |= O_RDWR;
      break;
    default:
      flags |= O_RDONLY;
      break;
    }
  }
  fd_.Reset(::open(path.c_str(), flags, 0644));
  if (!fd_.Valid()) {
    // errno is read at once, before building the message can change it.
    const std::string reason = std::strerror(errno);
    if (mode == fmCreate) throw EFCreateError("Cannot create file \"" + path + "\". " + reason);
    throw EFOpenError("Cannot open file \"" + path + "\". " + reason);
  }
  struct stat st {};
  // POSIX lets a directory be opened read-only, so fstat catches it and the descriptor is closed
  // before the error.
  if (::fstat(fd_.Get(), &st) == 0 && S_ISDIR(st.st_mode)) {
    fd_.Reset();
    throw EFOpenError("Cannot open file \"" + path + "\". Is a directory");
  }
}

TFileStream::~TFileStream() = default;

std::size_t TFileStream::Read(void *buffer, std::size_t count) {
  for (;;) {
    const ssize_t n = ::read(fd_.Get(), buffer, count);
    // A short count is returned as is and 0 means end of file; only EINTR is retried.
    if (n >= 0) return static_cast<std::size_t>(n);
    if (errno != EINTR) throw EReadError("Cannot read \"" + path_ + "\": " + std::strerror(errno));
  }
}

std::size_t TFileStream::Write(const void *buffer, std::size_t count) {
  for (;;) {
    const ssize_t n = ::write(fd_.Get(), buffer, count);
    if (n >= 0) return static_cast<std::size_t>(n);
    if (errno != EINTR)
      throw EWriteError("Cannot write \"" + path_ + "\": " + std::strerror(errno));
  }
}

std::int64_t TFileStream::Seek(std::int64_t offset, TSeekOrigin origin) {
  int whence = SEEK_SET;
  if (origin == TSeekOrigin::soCurrent) whence = SEEK_CUR;
  if (origin == TSeekOrigin::soEnd) whence = SEEK_END;
  const off_t at = ::lseek(fd_.Get(), static_cast<off_t>(offset), whence);
  if (at < 0) throw EStreamError("Cannot seek in \"" + path_ + "\": " + std::strerror(errno));
  return at;
}

std::int64_t TFileStream::Size() {
  struct stat st {};
  // If fstat fails, the seek-based size of TStream is used.
  if (::fstat(fd_.Get(), &st) != 0) return TStream::Size();
  return st.st_size;
}

void TFileStream::SetSize(std::int64_t size) {
  if (::ftruncate(fd_.Get(), static_cast<off_t>(size)) != 0)
    throw EWriteError("Cannot resize \"" + path_ + "\": " + std::strerror(errno));
}

// Writes only hand the data to the system; fsync waits until it reaches the disk.
void TFileStream::Flush() {
  if (::fsync(fd_.Get()) != 0)
    throw EWriteError("Cannot write \"" + path_ + "\" to the disk: " + std::strerror(errno));
}
