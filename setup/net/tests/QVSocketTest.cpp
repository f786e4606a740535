// Tests of TQVSocket and TQVLineBuffer against scripted servers on 127.0.0.1:
// line splitting and its limit, capture, cancel and time-out of every wait,
// connection failures and the active-mode accept that admits one peer only.
#include "setup/net/QVSocket.h"

#include "platform/UniqueFd.h"
#include "testsupport/ScriptedServer.h"
#include "testsupport/TestSupport.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <random>
#include <sys/socket.h>
#include <unistd.h>

namespace {
std::string ErrorOf(const std::function<void()> &action) {
  try {
    action();
  } catch (const EQVSocketError &e) {
    return e.what();
  }
  return "no error";
}

// Connects a plain socket from source to 127.0.0.1:port.
qvos::TUniqueFd ConnectFrom(const char *source, int port) {
  qvos::TUniqueFd socket(::socket(AF_INET, SOCK_STREAM, 0));
  const int fd = socket.Get();
  sockaddr_in local{};
  local.sin_family = AF_INET;
  ::inet_pton(AF_INET, source, &local.sin_addr);
  ::bind(fd, reinterpret_cast<sockaddr *>(&local), sizeof local);
  sockaddr_in remote{};
  remote.sin_family = AF_INET;
  remote.sin_port = htons(static_cast<std::uint16_t>(port));
  ::inet_pton(AF_INET, "127.0.0.1", &remote.sin_addr);
  ::connect(fd, reinterpret_cast<sockaddr *>(&remote), sizeof remote);
  return socket;
}
} // namespace

TEST(QVLineBufferTest, SplitsLinesAndEnforcesTheLimit) {
  TQVLineBuffer buffer(10);
  std::string line;
  buffer.Append("one\r\ntwo\nthr", 12);
  ASSERT_EQ(buffer.NextLine(line), TQVLineBuffer::TResult::Line);
  EXPECT_EQ(line, "one");
  ASSERT_EQ(buffer.NextLine(line), TQVLineBuffer::TResult::Line);
  EXPECT_EQ(line, "two");
  EXPECT_EQ(buffer.NextLine(line), TQVLineBuffer::TResult::Incomplete);
  buffer.Append("ee\r\n\n", 5);
  ASSERT_EQ(buffer.NextLine(line), TQVLineBuffer::TResult::Line);
  EXPECT_EQ(line, "three");
  ASSERT_EQ(buffer.NextLine(line), TQVLineBuffer::TResult::Line);
  EXPECT_EQ(line, ""); // the empty line that ends a header
  EXPECT_EQ(buffer.NextLine(line), TQVLineBuffer::TResult::Incomplete);

  buffer.Append("0123456789", 10); // exactly the limit, still waiting for LF
  EXPECT_EQ(buffer.NextLine(line), TQVLineBuffer::TResult::Incomplete);
  buffer.Append("X", 1);
  EXPECT_EQ(buffer.NextLine(line), TQVLineBuffer::TResult::TooLong);
}

TEST(QVSocketTest, ReadsLinesThenCapturesTheRestIncludingEarlyBytes) {
  TScriptedServer server([](TScriptPeer &peer) {
    std::string line;
    peer.ReadLine(line);
    peer.Send("first\r\nsecond\nbody-" + std::string(300000, 'x') + "-end");
  });
  TQVSocket socket;
  socket.Host = "127.0.0.1";
  socket.Port = server.Port();
  int connected = 0, packets = 0;
  socket.OnConnected = [&](TQVSocket &) { ++connected; };
  socket.OnPacketReceived = [&](TQVSocket &) { ++packets; };
  socket.Connect();
  EXPECT_EQ(connected, 1);
  socket.SendText("hello\r\n");
  std::string line;
  ASSERT_TRUE(socket.ReadLine(line));
  EXPECT_EQ(line, "first");
  ASSERT_TRUE(socket.ReadLine(line));
  EXPECT_EQ(line, "second");
  std::string rest;
  EXPECT_TRUE(socket.Capture([&](const char *b, std::size_t n) { rest.append(b, n); }, -1));
  EXPECT_EQ(rest, "body-" + std::string(300000, 'x') + "-end");
  EXPECT_EQ(socket.BytesReceived(), static_cast<std::int64_t>(rest.size()));
  EXPECT_GE(packets, 1);
  EXPECT_EQ(server.Received(), std::vector<std::string>{"hello"});
  EXPECT_EQ(ErrorOf([&] { socket.Connect(); }), "Already connected");
}

TEST(QVSocketTest, CaptureStopsAtItsLimit) {
  TScriptedServer server([](TScriptPeer &peer) {
    peer.Send("0123456789");
    peer.Hold(3000);
  });
  TQVSocket socket;
  socket.Host = "127.0.0.1";
  socket.Port = server.Port();
  socket.TimeOut = 2000;
  socket.Connect();
  std::string got;
  EXPECT_FALSE(socket.Capture([&](const char *b, std::size_t n) { got.append(b, n); }, 4));
  EXPECT_EQ(got, "0123");
}

// The body to files of every kind: regular files take splice(2) through a
// 1 MiB pipe (the body is several pipes long), a file opened for appending
// makes splice fail after bytes left the socket and must lose none of them,
// a device is written with write(2). Bytes that came with the line go first.
TEST(QVSocketTest, CaptureToFileDeliversEveryByteToEveryKindOfTarget) {
  std::mt19937 random(3);
  std::string body(3 * 1024 * 1024 + 7, '\0');
  for (char &c : body)
    c = static_cast<char>(random() & 0xFF);
  TScriptedServer server([&](TScriptPeer &peer) {
    std::string line;
    peer.ReadLine(line);
    peer.Send("reply\r\n" + body);
  });
  const std::int64_t whole = static_cast<std::int64_t>(body.size());
  const struct {
    const char *Name;
    const char *Device; // nullptr: a file in the test folder
    const char *Before; // the file's bytes before the capture
    int Flags;
    bool SeekEnd;
    std::int64_t Limit;
  } table[] = {
      {"new file", nullptr, "", O_WRONLY | O_CREAT | O_TRUNC, false, -1},
      {"file written from its end", nullptr, "kept:", O_WRONLY, true, -1},
      {"file opened for appending", nullptr, "kept:", O_WRONLY | O_APPEND, false, -1},
      {"limit inside the second pipe", nullptr, "", O_WRONLY | O_CREAT | O_TRUNC, false,
       1024 * 1024 + 99},
      {"device", "/dev/null", nullptr, O_WRONLY, false, -1},
  };
  for (const auto &c : table) {
    SCOPED_TRACE(c.Name);
    TempDir dir;
    const std::string name = c.Device ? c.Device : dir.Write("out.bin", c.Before);
    qvos::TUniqueFd file(::open(name.c_str(), c.Flags | O_CLOEXEC, 0666));
    const int fd = file.Get();
    ASSERT_GE(fd, 0);
    if (c.SeekEnd) ::lseek(fd, 0, SEEK_END);
    TQVSocket socket;
    socket.Host = "127.0.0.1";
    socket.Port = server.Port();
    socket.TimeOut = 5000;
    std::int64_t lastEvent = 0;
    socket.OnPacketReceived = [&](TQVSocket &s) { lastEvent = s.BytesReceived(); };
    socket.Connect();
    socket.SendText("get\r\n");
    std::string line;
    ASSERT_TRUE(socket.ReadLine(line));
    const bool closed = socket.CaptureToFile(fd, name, c.Limit);
    file.Reset();
    const std::int64_t expected = c.Limit < 0 ? whole : c.Limit;
    EXPECT_EQ(closed, c.Limit < 0);
    EXPECT_EQ(socket.BytesReceived(), expected);
    EXPECT_EQ(lastEvent, expected);
    if (!c.Device) {
      EXPECT_TRUE(dir.Read("out.bin") == c.Before + body.substr(0, expected))
          << "the file differs; it has " << dir.Read("out.bin").size() << " bytes";
    }
  }
}

// splice(2) stops at TCP urgent data and never passes it: a body with an
// urgent byte in it still arrives whole (the urgent byte is not part of the
// stream, as with recv), and a server that then falls silent still ends in
// the time-out instead of a busy loop that never pumps.
TEST(QVSocketTest, CaptureToFilePassesUrgentData) {
  const std::string first(100000, 'a'), second(100000, 'b');
  for (const bool silent : {false, true}) {
    SCOPED_TRACE(silent ? "then silent" : "then closed");
    TScriptedServer server([&](TScriptPeer &peer) {
      std::string line;
      peer.ReadLine(line);
      peer.Send("reply\r\n" + first);
      TScriptPeer::Sleep(50);
      peer.SendUrgent('!');
      TScriptPeer::Sleep(50);
      peer.Send(second);
      if (silent) peer.Hold(5000);
    });
    TempDir dir;
    const std::string name = dir.Write("out.bin", "");
    qvos::TUniqueFd file(::open(name.c_str(), O_WRONLY | O_CLOEXEC));
    const int fd = file.Get();
    ASSERT_GE(fd, 0);
    TQVSocket socket;
    socket.Host = "127.0.0.1";
    socket.Port = server.Port();
    socket.TimeOut = 1000;
    int pumps = 0;
    TScopedPump pump([&] { ++pumps; });
    socket.Connect();
    socket.SendText("get\r\n");
    std::string line;
    ASSERT_TRUE(socket.ReadLine(line));
    if (silent)
      EXPECT_EQ(ErrorOf([&] { socket.CaptureToFile(fd, name, -1); }), "Connection Timed out");
    else
      EXPECT_TRUE(socket.CaptureToFile(fd, name, -1));
    file.Reset();
    EXPECT_EQ(socket.BytesReceived(), 200000);
    EXPECT_TRUE(dir.Read("out.bin") == first + second)
        << "the file has " << dir.Read("out.bin").size() << " bytes";
    EXPECT_GT(pumps, 0);
  }
}

TEST(QVSocketTest, CaptureToFileNamesTheFileThatCannotBeWritten) {
  TScriptedServer server([](TScriptPeer &peer) { peer.Send(std::string(100000, 'x')); });
  TempDir dir;
  const std::string readOnly = dir.Write("read-only.bin", "");
  const struct {
    const char *Name;
    std::string File;
    int Flags;
    const char *Message;
  } table[] = {
      {"regular file opened for reading", readOnly, O_RDONLY, "Bad file descriptor"},
      {"full device", "/dev/full", O_WRONLY, "No space left on device"},
  };
  for (const auto &c : table) {
    SCOPED_TRACE(c.Name);
    const qvos::TUniqueFd file(::open(c.File.c_str(), c.Flags | O_CLOEXEC));
    const int fd = file.Get();
    ASSERT_GE(fd, 0);
    TQVSocket socket;
    socket.Host = "127.0.0.1";
    socket.Port = server.Port();
    socket.TimeOut = 5000;
    socket.Connect();
    EXPECT_EQ(ErrorOf([&] { socket.CaptureToFile(fd, c.File, -1); }),
              "Cannot write " + c.File + ": " + c.Message);
  }
}

TEST(QVSocketTest, RefusedConnectionFailsWithEvent) {
  int port = 0;
  { // a port that was free a moment ago and has nobody listening now
    TScriptedServer probe(nullptr);
    port = probe.Port();
  }
  TQVSocket socket;
  socket.Host = "127.0.0.1";
  socket.Port = port;
  int failed = 0;
  socket.OnConnectionFailed = [&](TQVSocket &) { ++failed; };
  EXPECT_EQ(ErrorOf([&] { socket.Connect(); }), "Connection Failed");
  EXPECT_EQ(failed, 1);
  EXPECT_FALSE(socket.Connected());
}

TEST(QVSocketTest, EmptyHostIsANullAddress) {
  TQVSocket socket;
  socket.Port = 80;
  EXPECT_EQ(ErrorOf([&] { socket.Connect(); }), "Null Remote Address");
}

TEST(QVSocketTest, ResolvesLocalhostWithoutBlockingThePump) {
  TScriptedServer server([](TScriptPeer &peer) { peer.Send("hi\r\n"); });
  int pumps = 0;
  TScopedPump pump([&] { ++pumps; });
  TQVSocket socket;
  socket.Host = "localhost"; // from the hosts file; no name server is asked
  socket.Port = server.Port();
  socket.TimeOut = 5000;
  socket.Connect();
  std::string line;
  ASSERT_TRUE(socket.ReadLine(line));
  EXPECT_EQ(line, "hi");
  EXPECT_EQ(socket.PeerAddress(), "127.0.0.1");
}

TEST(QVSocketTest, ProxyHostReplacesTheHost) {
  TScriptedServer proxy([](TScriptPeer &peer) { peer.Send("via proxy\r\n"); });
  TQVSocket socket;
  socket.Host = "10.255.255.1"; // never contacted: the proxy is
  socket.Port = 80;
  socket.ProxyHost = "127.0.0.1";
  socket.ProxyPort = proxy.Port();
  socket.Connect();
  std::string line;
  ASSERT_TRUE(socket.ReadLine(line));
  EXPECT_EQ(line, "via proxy");
}

// A server that never answers: the wait ends by time-out or by a cancel from
// the message pump, whichever the case sets up, and the pump runs meanwhile.
TEST(QVSocketTest, SilentServerEndsByTimeOutOrCancel) {
  TScriptedServer server([](TScriptPeer &peer) { peer.Hold(10000); });
  {
    TQVSocket socket;
    socket.Host = "127.0.0.1";
    socket.Port = server.Port();
    socket.TimeOut = 150;
    socket.Connect();
    std::string line;
    EXPECT_EQ(ErrorOf([&] { socket.ReadLine(line); }), "Connection Timed out");
    EXPECT_TRUE(socket.TimedOut());
  }
  {
    TQVSocket socket;
    socket.Host = "127.0.0.1";
    socket.Port = server.Port();
    int pumps = 0;
    TScopedPump pump([&] {
      if (++pumps == 25) socket.Abort();
    });
    socket.Connect();
    std::string line;
    EXPECT_EQ(ErrorOf([&] { socket.ReadLine(line); }), "Connection Canceled");
    EXPECT_TRUE(socket.Cancelled());
    EXPECT_EQ(pumps, 25);
  }
}

TEST(QVSocketTest, AcceptAdmitsOnlyTheAllowedPeer) {
  TQVSocket listener;
  listener.TimeOut = 3000;
  const int port = listener.Listen("127.0.0.1");
  const qvos::TUniqueFd stranger = ConnectFrom("127.0.0.2", port);
  const qvos::TUniqueFd server = ConnectFrom("127.0.0.1", port);
  ASSERT_EQ(::send(server.Get(), "data", 4, 0), 4);
  ::shutdown(server.Get(), SHUT_WR);
  listener.Accept("127.0.0.1");
  std::string got;
  listener.Capture([&](const char *b, std::size_t n) { got.append(b, n); }, -1);
  EXPECT_EQ(got, "data");
  // The stranger's connection was closed unread.
  char byte;
  EXPECT_EQ(::recv(stranger.Get(), &byte, 1, 0), 0);
}

TEST(QVSocketTest, UnknownErrorsCarryTheirNumber) {
  EXPECT_EQ(SocketErrorText(ECONNREFUSED), "Connection refused");
  EXPECT_EQ(SocketErrorText(9999), "Unknown Error No. 9999");
}
