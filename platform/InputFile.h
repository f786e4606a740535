// Reading a regular file of bounded size whole: the one bounded open and read
// that every layer uses (foundation raises its file errors on top of it).
//
// The contract:
// - Only a regular file is read. A folder, FIFO, socket or device is refused
//   after the open, which neither blocks nor takes a terminal.
// - The size is checked against the cap before any memory is taken.
// - A file that grows while it is read gives the size it had when opened; one
//   that shrinks gives the bytes that were there.
// - A failed read is an error, never a silently short result.
#pragma once

#include "platform/UniqueFd.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace qvos {

enum class TInputStatus {
  Ok,
  OpenFailed,     // open or fstat failed; Error() holds errno
  NotRegularFile, // a folder, FIFO, socket or device
  TooLarge,       // larger than the cap; Size() holds the size found
  ReadFailed,     // read failed; Error() holds errno
};

class TInputFile {
public:
  // Opens path for reading when it is a regular file of at most maxSize
  // bytes; on any other status nothing stays open.
  TInputStatus Open(const std::string &path, std::size_t maxSize);

  // Reads on from the current position into buffer[0..capacity), until it is
  // full or the file ends; got is the count read either way.
  TInputStatus ReadInto(char *buffer, std::size_t capacity, std::size_t &got);
  // The whole file as opened, in data (what was read so far when it fails).
  TInputStatus ReadAll(std::string &data);

  // The size when it was opened (also for TooLarge).
  std::uint64_t Size() const { return size_; }
  // The errno behind OpenFailed and ReadFailed.
  int Error() const { return error_; }
  int Fd() const { return fd_.Get(); }

private:
  TUniqueFd fd_;
  std::uint64_t size_ = 0;
  int error_ = 0;
};

// Open and ReadAll in one: the whole file in data, which is empty unless Ok.
TInputStatus ReadWholeFile(const std::string &path, std::string &data, std::size_t maxSize);

// Reads an open descriptor of any kind (a pipe, a terminal, a file) on to its
// end, for what arrives on standard input. Its size is not known in advance: as
// soon as more than maxSize bytes have arrived the read stops with TooLarge,
// having taken at most maxSize bytes of memory. data is empty unless Ok; error
// receives errno for ReadFailed.
TInputStatus ReadWholeStream(int fd, std::string &data, std::size_t maxSize, int &error);

} // namespace qvos
