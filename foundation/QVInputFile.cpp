// Whole-file reading with the streams' errors, over the platform's bounded read.
#include "foundation/QVInputFile.h"

#include "foundation/QVStream.h"

#include <cstring>

namespace {

[[noreturn]] void RaiseReadError(const std::string &path, int error) {
  throw EReadError("Cannot read \"" + path + "\": " + std::strerror(error));
}

} // namespace

// Each status of the platform's open maps to one of the header's messages; ReadFailed ends in
// RaiseReadError, which never returns, so it cannot fall through to OpenFailed.
TQVInputFile::TQVInputFile(const std::string &path, std::size_t maxSize) : path_(path) {
  switch (file_.Open(path, maxSize)) {
  case qvos::TInputStatus::Ok:
    return;
  case qvos::TInputStatus::NotRegularFile:
    throw EFOpenError("Cannot open file \"" + path + "\". Not a regular file");
  case qvos::TInputStatus::TooLarge:
    // file_.Size() is the size found when the file was opened, reported beside the cap; the file
    // is refused before anything is allocated for it.
    throw EReadError("File \"" + path + "\" is too large (" + std::to_string(file_.Size()) +
                     " bytes, at most " + std::to_string(maxSize) + ")");
  case qvos::TInputStatus::ReadFailed:
    RaiseReadError(path, file_.Error());
  case qvos::TInputStatus::OpenFailed:
    break;
  }
  // Reached only from OpenFailed; the error number is the one the failed open left in file_.
  throw EFOpenError("Cannot open file \"" + path + "\". " + std::strerror(file_.Error()));
}

std::size_t TQVInputFile::ReadInto(char *buffer, std::size_t capacity) {
  std::size_t got = 0;
  if (file_.ReadInto(buffer, capacity, got) != qvos::TInputStatus::Ok)
    RaiseReadError(path_, file_.Error());
  return got;
}

std::string TQVInputFile::ReadAll() {
  std::string bytes;
  if (file_.ReadAll(bytes) != qvos::TInputStatus::Ok) RaiseReadError(path_, file_.Error());
  return bytes;
}

std::string ReadWholeFile(const std::string &path, std::size_t maxSize) {
  return TQVInputFile(path, maxSize).ReadAll();
}

// A descriptor has no open step, so only the too-large case gets its own message. Every other
// status ends in RaiseReadError with the error number the platform call filled in. Because that
// never returns, the function needs no return after the switch.
std::string ReadWholeStream(int fd, const std::string &name, std::size_t maxSize) {
  std::string bytes;
  int error = 0;
  switch (qvos::ReadWholeStream(fd, bytes, maxSize, error)) {
  case qvos::TInputStatus::Ok:
    return bytes;
  case qvos::TInputStatus::TooLarge:
    throw EReadError("\"" + name + "\" is too large (more than " + std::to_string(maxSize) +
                     " bytes)");
  default:
    RaiseReadError(name, error);
  }
}
