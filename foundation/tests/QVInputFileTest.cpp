// Whole-file reading: each refusal with its exact message, and files that
// change or fail while they are read.
#include "foundation/QVInputFile.h"

#include "foundation/QVStream.h"
#include "testsupport/TestSupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// What reading gave, as one line: the bytes, or the error's class and message.
std::string ReadOutcome(const std::string &path, std::size_t maxSize) {
  // Only EFOpenError and EReadError are turned into text; any other exception leaves this helper
  // and fails the test.
  try {
    return "bytes [" + ReadWholeFile(path, maxSize) + "]";
  } catch (const EFOpenError &e) {
    return std::string("EFOpenError ") + e.what();
  } catch (const EReadError &e) {
    return std::string("EReadError ") + e.what();
  }
}

// ReadWholeFile(path, maxSize) returns the whole file, or refuses with a message that names the
// path and the reason.
TEST(QVInputFile, WhatIsReadAndWhatIsRefused) {
  TempDir dir;
  struct Case {
    const char *name;
    // make creates each case's file only when the case runs, and expected is built from the path
    // make returned.
    std::function<std::string()> make; // the path to read
    std::size_t maxSize;
    std::function<std::string(const std::string &path)> expected;
  };
  const Case cases[] = {
      {"missing", [&] { return dir.File("none.dat"); }, 100,
       [](const std::string &path) {
         return "EFOpenError Cannot open file \"" + path + "\". No such file or directory";
       }},
      {"folder", [&] { return dir.Path(); }, 100,
       [](const std::string &path) {
         return "EFOpenError Cannot open file \"" + path + "\". Not a regular file";
       }},
      {"fifo without a writer",
       [&] {
         // A fifo without a writer is refused as not a regular file, the same as a folder or a
         // device.
         EXPECT_EQ(::mkfifo(dir.File("pipe").c_str(), 0600), 0);
         return dir.File("pipe");
       },
       100,
       [](const std::string &path) {
         return "EFOpenError Cannot open file \"" + path + "\". Not a regular file";
       }},
      {"device", [] { return std::string("/dev/zero"); }, 100,
       [](const std::string &path) {
         return "EFOpenError Cannot open file \"" + path + "\". Not a regular file";
       }},
      {"too large", [&] { return dir.Write("big.dat", std::string(100, 'x')); }, 99,
       [](const std::string &path) {
         return "EReadError File \"" + path + "\" is too large (100 bytes, at most 99)";
       }},
      {"empty", [&] { return dir.Write("empty.dat", ""); }, 0,
       [](const std::string &) { return std::string("bytes []"); }},
      {"exactly the cap", [&] { return dir.Write("cap.dat", std::string(100, 'x')); }, 100,
       [](const std::string &) { return "bytes [" + std::string(100, 'x') + "]"; }},
      {"normal", [&] { return dir.Write("n.dat", std::string("<!--*NB*\r\n\0\x80", 12)); }, 100,
       [](const std::string &) { return "bytes [" + std::string("<!--*NB*\r\n\0\x80", 12) + "]"; }},
  };
  for (const Case &c : cases) {
    const std::string path = c.make();
    EXPECT_EQ(ReadOutcome(path, c.maxSize), c.expected(path)) << c.name;
  }
}

TEST(QVInputFile, AFileThatShrinksWhileReadGivesWhatWasThere) {
  TempDir dir;
  const std::string path = dir.Write("shrinks.dat", "0123456789");
  // The file is opened with a cap of 100 before it is cut to 3 bytes.
  TQVInputFile file(path, 100);
  ASSERT_EQ(::truncate(path.c_str(), 3), 0);
  EXPECT_EQ(file.Size(), 10u);
  // Size still gives the 10 bytes seen at opening, while ReadAll gives only the 3 bytes that are
  // there now.
  EXPECT_EQ(file.ReadAll(), "012");
}

TEST(QVInputFile, ReadsIntoABufferUpToWhatItHolds) {
  TempDir dir;
  const std::string path = dir.Write("pieces.dat", "abcdefgh");
  TQVInputFile file(path, 100);
  char buffer[8] = {};
  // ReadInto answers how many bytes it put in the buffer, at most the size asked for, and 0 once
  // the end is reached.
  EXPECT_EQ(file.ReadInto(buffer, 3), 3u);
  EXPECT_EQ(std::string(buffer, 3), "abc");
  EXPECT_EQ(file.ReadInto(buffer, sizeof buffer), 5u); // the rest, then the end
  EXPECT_EQ(std::string(buffer, 5), "defgh");
  EXPECT_EQ(file.ReadInto(buffer, sizeof buffer), 0u);
}

TEST(QVInputFile, AFailedReadRaises) {
  TempDir dir;
  const std::string path = dir.Write("data.dat", "some bytes");
  TQVInputFile file(path, 100);
  // The descriptor now stands for a folder, which read refuses with EISDIR.
  const int folder = ::open(dir.Path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(folder, 0);
  // dup2 puts the folder's descriptor in place of the open file's, so the next read fails with
  // EISDIR, whose system text appears in the message.
  ASSERT_EQ(::dup2(folder, file.Fd()), file.Fd());
  ::close(folder);
  try {
    file.ReadAll();
    ADD_FAILURE() << "no exception";
  } catch (const EReadError &e) {
    EXPECT_EQ(std::string(e.what()), "Cannot read \"" + path + "\": Is a directory");
  }
}

// ReadWholeStream reads a descriptor up to its end; since a stream's length is not known
// beforehand, the too-large message says only "more than" the cap.
TEST(QVInputFile, StreamsAreReadToTheirEndWithinTheCap) {
  struct Case {
    const char *name;
    std::string sent;
    std::size_t maxSize;
    std::string expected;
  };
  const Case cases[] = {
      {"within the cap", "abc\r\n", 10, "bytes [abc\r\n]"},
      {"too large", "abcdef", 5, "EReadError \"standard input\" is too large (more than 5 bytes)"},
  };
  for (const Case &c : cases) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    // Small enough for the pipe's buffer: written whole before the read.
    ASSERT_EQ(::write(fds[1], c.sent.data(), c.sent.size()), static_cast<ssize_t>(c.sent.size()));
    ::close(fds[1]);
    // With the write end closed, the read meets end of file right after the bytes sent.
    std::string outcome;
    try {
      outcome = "bytes [" + ReadWholeStream(fds[0], "standard input", c.maxSize) + "]";
    } catch (const EReadError &e) {
      outcome = std::string("EReadError ") + e.what();
    }
    ::close(fds[0]);
    EXPECT_EQ(outcome, c.expected) << c.name;
  }
  const int folder = ::open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(folder, 0);
  try {
    // A descriptor for a folder fails on the first read, and the message uses the name passed in,
    // not a path.
    ReadWholeStream(folder, "standard input", 10);
    ADD_FAILURE() << "no exception";
  } catch (const EReadError &e) {
    EXPECT_EQ(std::string(e.what()), "Cannot read \"standard input\": Is a directory");
  }
  ::close(folder);
}

} // namespace
