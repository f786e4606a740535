// Regular files read whole, with the file errors of the streams: the one way
// the notebook, the reminders and the tools read their data files.
//
// Built on platform/InputFile.h, whose contract holds: regular files only
// (folders, FIFOs, sockets and devices are refused without blocking), the
// size cap checked before anything is allocated, a file that shrinks while it
// is read gives the bytes that were there, and a failed read raises instead of
// giving a short result. The messages:
//   EFOpenError  Cannot open file "<path>". <strerror of open>
//   EFOpenError  Cannot open file "<path>". Not a regular file
//   EReadError   File "<path>" is too large (<size> bytes, at most <maxSize>)
//   EReadError   Cannot read "<path>": <strerror of read>
#pragma once

#include "platform/InputFile.h"

#include <cstddef>
#include <string>

class TQVInputFile {
public:
  // Opens path, raising EFOpenError or EReadError as above.
  TQVInputFile(const std::string &path, std::size_t maxSize);

  // The size when it was opened: at most maxSize.
  std::size_t Size() const { return static_cast<std::size_t>(file_.Size()); }
  int Fd() const { return file_.Fd(); }

  // Reads on into buffer[0..capacity) until it is full or the file ends;
  // returns the count. Raises EReadError for a failed read.
  std::size_t ReadInto(char *buffer, std::size_t capacity);

  // The rest of the file, up to the size it had when opened.
  std::string ReadAll();

private:
  std::string path_;
  qvos::TInputFile file_;
};

// A whole regular file of at most maxSize bytes, raising as above.
std::string ReadWholeFile(const std::string &path, std::size_t maxSize);

// What an open descriptor (standard input, a pipe) gives up to its end, at most
// maxSize bytes; name stands for it in the messages:
//   EReadError   "<name>" is too large (more than <maxSize> bytes)
//   EReadError   Cannot read "<name>": <strerror of read>
std::string ReadWholeStream(int fd, const std::string &name, std::size_t maxSize);
