// Tests of the bounded whole-file read: what is refused and why, files that
// change while they are read, and a read that fails.
#include "platform/InputFile.h"

#include "platform/tests/PlatformTestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <pthread.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

using qvos::TInputFile;
using qvos::TInputStatus;
using qvos::test::WriteText;

// Turns each status into its name so that a failed table case shows readable text; "?" covers any
// value outside the listed enumerators.
const char *StatusName(TInputStatus status) {
  switch (status) {
  case TInputStatus::Ok:
    return "Ok";
  case TInputStatus::OpenFailed:
    return "OpenFailed";
  case TInputStatus::NotRegularFile:
    return "NotRegularFile";
  case TInputStatus::TooLarge:
    return "TooLarge";
  case TInputStatus::ReadFailed:
    return "ReadFailed";
  }
  return "?";
}

// What ReadWholeFile gave, as one line: "Ok 5 bytes hello", "OpenFailed errno 2".
std::string ReadResult(const std::string &path, std::size_t maxSize) {
  // Starts non-empty so the report shows whether a refusal clears the output: " with data" is
  // appended when anything is left.
  std::string data = "left over";
  const TInputStatus status = qvos::ReadWholeFile(path, data, maxSize);
  // ReadWholeFile returns only the status, so a second TInputFile opens the same path just to
  // report the errno or the size behind a refusal.
  TInputFile file; // for the errno or the size behind a refusal
  file.Open(path, maxSize);
  std::string result = StatusName(status);
  if (status == TInputStatus::Ok)
    return result + " " + std::to_string(data.size()) + " bytes " + data;
  if (!data.empty()) result += " with data";
  if (status == TInputStatus::OpenFailed) result += " errno " + std::to_string(file.Error());
  if (status == TInputStatus::TooLarge) result += " size " + std::to_string(file.Size());
  return result;
}

class InputFile : public qvos::test::PlatformTest {};

TEST_F(InputFile, WhatIsReadAndWhatIsRefused) {
  struct Case {
    const char *name;
    // Each case builds its own file under the root and returns its path, so the setup runs only
    // when the loop reaches that case.
    std::function<std::string(const std::string &root)> make; // the path to read
    std::size_t maxSize;
    std::string expected;
  };
  const Case cases[] = {
      {"missing", [](const std::string &root) { return root + "none.dat"; }, 100,
       "OpenFailed errno " + std::to_string(ENOENT)},
      {"folder", [](const std::string &root) { return root; }, 100, "NotRegularFile"},
      {"fifo without a writer",
       [](const std::string &root) {
         const std::string path = root + "pipe";
         // The expected NotRegularFile needs the open to return instead of waiting for a writer,
         // or the test would hang here.
         EXPECT_EQ(::mkfifo(path.c_str(), 0600), 0);
         return path;
       },
       100, "NotRegularFile"},
      {"character device", [](const std::string &) { return std::string("/dev/zero"); }, 100,
       "NotRegularFile"},
      {"link to a device",
       [](const std::string &root) {
         const std::string path = root + "null-link";
         // A link to a device is refused like the device itself, so the regular-file check applies
         // to the link's target.
         EXPECT_EQ(::symlink("/dev/null", path.c_str()), 0);
         return path;
       },
       100, "NotRegularFile"},
      {"too large",
       [](const std::string &root) {
         // 101 bytes against a cap of 100: one byte past the cap is refused, and the size reported
         // is the file's full 101.
         WriteText(root + "big.dat", std::string(101, 'x'));
         return root + "big.dat";
       },
       100, "TooLarge size 101"},
      {"empty",
       [](const std::string &root) {
         // A cap of zero still accepts a file of zero bytes.
         WriteText(root + "empty.dat", "");
         return root + "empty.dat";
       },
       0, "Ok 0 bytes "},
      {"exactly the cap",
       [](const std::string &root) {
         WriteText(root + "cap.dat", "hello");
         return root + "cap.dat";
       },
       5, "Ok 5 bytes hello"},
      {"bytes kept as they are",
       [](const std::string &root) {
         // CR, LF, NUL and 0xFF must come back unchanged, so the read does no text conversion; the
         // length constructor keeps the embedded NUL.
         WriteText(root + "bytes.dat", std::string("a\r\n\0\xff", 5));
         return root + "bytes.dat";
       },
       100, "Ok 5 bytes " + std::string("a\r\n\0\xff", 5)},
      {"link to a file",
       [](const std::string &root) {
         WriteText(root + "target.dat", "linked");
         // A link to a regular file is followed and its target's contents are read.
         EXPECT_EQ(::symlink((root + "target.dat").c_str(), (root + "link.dat").c_str()), 0);
         return root + "link.dat";
       },
       100, "Ok 6 bytes linked"},
  };
  // The case name is attached to any mismatch, since every case runs in the same test.
  for (const Case &c : cases)
    EXPECT_EQ(ReadResult(c.make(root_), c.maxSize), c.expected) << c.name;
}

TEST_F(InputFile, AFileThatShrinksGivesWhatWasThere) {
  WriteText(At("shrinks.dat"), "0123456789");
  TInputFile file;
  ASSERT_EQ(file.Open(At("shrinks.dat"), 100), TInputStatus::Ok);
  // Truncated after Open, so ReadAll reaches end of file after 4 bytes and returns them as Ok,
  // while Size() keeps the 10 seen at open.
  ASSERT_EQ(::truncate(At("shrinks.dat").c_str(), 4), 0);
  std::string data;
  EXPECT_EQ(file.ReadAll(data), TInputStatus::Ok);
  EXPECT_EQ(data, "0123");
  EXPECT_EQ(file.Size(), 10u); // as it was opened
}

TEST_F(InputFile, AFileThatGrowsGivesTheSizeItHadWhenOpened) {
  WriteText(At("grows.dat"), "first");
  TInputFile file;
  ASSERT_EQ(file.Open(At("grows.dat"), 5), TInputStatus::Ok);
  // The file grows past the cap of 5 after Open; ReadAll reads only the size recorded at open, so
  // it gives "first" and not TooLarge.
  WriteText(At("grows.dat"), "first and more than the cap allows");
  std::string data;
  EXPECT_EQ(file.ReadAll(data), TInputStatus::Ok);
  EXPECT_EQ(data, "first");
}

TEST_F(InputFile, AFailedReadIsAnErrorNotAShortResult) {
  WriteText(At("data.dat"), "some bytes");
  TInputFile file;
  ASSERT_EQ(file.Open(At("data.dat"), 100), TInputStatus::Ok);
  // The descriptor now stands for a folder, which read refuses with EISDIR.
  const int folder = ::open(root_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(folder, 0);
  // dup2 keeps the descriptor number that Fd() reports, so ReadAll reads the replaced descriptor
  // without knowing it changed.
  ASSERT_EQ(::dup2(folder, file.Fd()), file.Fd());
  ::close(folder);
  std::string data;
  EXPECT_EQ(file.ReadAll(data), TInputStatus::ReadFailed);
  EXPECT_EQ(file.Error(), EISDIR);
  // A failed read leaves no partial data behind.
  EXPECT_EQ(data, "");
}

// A stream read through a pipe, fed by a writer thread: what it gives, by size.
std::string StreamResult(const std::string &sent, std::size_t maxSize) {
  int fds[2];
  EXPECT_EQ(::pipe(fds), 0);
  // The writer runs in its own thread because a pipe buffers only a limited amount; writing 300000
  // bytes before reading would block forever.
  std::thread writer([&] {
    // A reader that gives up closes the pipe: the write then fails with EPIPE
    // instead of raising SIGPIPE, which stays blocked in this thread.
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
    std::size_t done = 0;
    while (done < sent.size()) {
      const ssize_t n = ::write(fds[1], sent.data() + done, sent.size() - done);
      if (n <= 0) break; // the reader gave up
      done += static_cast<std::size_t>(n);
    }
    ::close(fds[1]);
  });
  // error starts at -1 and data non-empty, so the report shows whether ReadWholeStream sets error
  // to 0 on Ok and TooLarge and clears data on refusal.
  std::string data = "left over";
  int error = -1;
  const TInputStatus status = qvos::ReadWholeStream(fds[0], data, maxSize, error);
  ::close(fds[0]);
  writer.join();
  std::string result = StatusName(status);
  if (status == TInputStatus::Ok) result += " " + std::to_string(data.size()) + " bytes";
  // On Ok the data must equal what was sent; on any refusal it must be empty. Anything else adds "
  // wrong data".
  if (data != (status == TInputStatus::Ok ? sent : std::string())) result += " wrong data";
  if (error != 0) result += " errno " + std::to_string(error);
  return result;
}

TEST(InputStream, WhatIsReadAndWhatIsRefused) {
  struct Case {
    const char *name;
    std::string sent;
    std::size_t maxSize;
    std::string expected;
  };
  const Case cases[] = {
      {"empty", "", 0, "Ok 0 bytes"},
      {"short", "hello", 100, "Ok 5 bytes"},
      {"exactly the cap", "hello", 5, "Ok 5 bytes"},
      {"one byte too many", "hello!", 5, "TooLarge"},
      {"many reads and steps", std::string(300000, 'x') + "end", 1 << 20, "Ok 300003 bytes"},
      {"far too large", std::string(300000, 'x'), 70000, "TooLarge"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(StreamResult(c.sent, c.maxSize), c.expected) << c.name;
}

TEST(InputStream, AFailedReadIsAnError) {
  // A directory descriptor makes read fail with EISDIR; the stream reader must report that errno
  // and clear the "left over" data.
  const int folder = ::open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(folder, 0);
  std::string data = "left over";
  int error = 0;
  EXPECT_EQ(qvos::ReadWholeStream(folder, data, 100, error), TInputStatus::ReadFailed);
  EXPECT_EQ(error, EISDIR);
  EXPECT_EQ(data, "");
  ::close(folder);
}

} // namespace
