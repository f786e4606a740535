// Tests of TQVFTP: reply parsing (multi-line replies, sizes, PASV ports) and
// scripted servers that check the exact commands, the proxy login, data
// connections that go only to the control connection's host, and hostile
// replies that must end in a clear failure.
#include "setup/net/QVFTP.h"

#include "testsupport/ScriptedServer.h"
#include "testsupport/TestSupport.h"

#include <atomic>
#include <gtest/gtest.h>
#include <memory>

namespace {
// Turns the EQVSocketError that an action raises into its text, or "no error" when the action
// returns; other exception types pass through and fail the test.
std::string ErrorOf(const std::function<void()> &action) {
  try {
    action();
  } catch (const EQVSocketError &e) {
    return e.what();
  }
  return "no error";
}

std::string PasvNumbers(const std::string &address, int port) {
  std::string numbers = address;
  std::replace(numbers.begin(), numbers.end(), '.', ',');
  return numbers + "," + std::to_string(port / 256) + "," + std::to_string(port % 256);
}

// A small FTP server: logs anyone in, answers PASV with pasvAddress and the
// data server's port, and sends content over the data connection for RETR.
struct TFakeFTP {
  // The data script waits up to 250 x 20 ms, that is 5 s, for RETR, then sends Content from
  // Offset, so a REST shortens what goes out. Data and Control are declared after the fields their
  // scripts read, so those fields are built first.
  TFakeFTP(std::string content, std::string pasvAddress)
      : Content(std::move(content)), PasvAddress(std::move(pasvAddress)),
        Data(std::make_unique<TScriptedServer>([this](TScriptPeer &peer) {
          // Like a real server, send only once RETR (and any REST) arrived.
          for (int i = 0; i < 250 && !Retrieving; ++i)
            peer.Hold(20);
          peer.Send(Content.substr(Offset));
        })),
        Control([this](TScriptPeer &peer) { Serve(peer); }) {}

  void Serve(TScriptPeer &peer) {
    peer.Send(Greeting);
    // Hangs up after a greeting with no final line, meaning one that neither holds "\n220 " nor
    // starts with "220 " or "421 "; "220-first line\r\n" is such a greeting.
    if (Greeting.find("\n220 ") == std::string::npos && Greeting.rfind("220 ", 0) != 0 &&
        Greeting.rfind("421 ", 0) != 0)
      return; // a greeting that never ends: hang up
    std::string line;
    while (peer.ReadLine(line)) {
      // The verb is the text up to the first space, or the whole line when it has none, as for
      // "PASV".
      const std::string verb = line.substr(0, line.find(' '));
      if (verb == "USER")
        peer.Send("331 Please specify the password.\r\n");
      else if (verb == "PASS")
        peer.Send(PassReply);
      else if (verb == "TYPE")
        peer.Send("200 Switching to Binary mode.\r\n");
      else if (verb == "SIZE" && SizeSupported)
        peer.Send("213 " + std::to_string(Content.size()) + "\r\n");
      else if (verb == "PASV")
        peer.Send("227 Entering Passive Mode (" + PasvNumbers(PasvAddress, Data->Port()) +
                  ").\r\n");
      else if (verb == "REST") {
        // The argument after "REST " becomes the offset at which the data script starts; "REST 4"
        // over "0123456789" sends "456789".
        Offset = std::stoul(line.substr(5));
        peer.Send("350 Restart position accepted (" + line.substr(5) + ").\r\n");
      } else if (verb == "RETR") {
        Retrieving = true;
        peer.Send(OpeningReply.empty() ? "150 Opening BINARY mode data connection for f (" +
                                             std::to_string(Content.size()) + " bytes).\r\n"
                                       : OpeningReply);
        // Give the client time to fetch the data before the final word.
        for (int i = 0; i < 250 && Data->Connections() == Served; ++i)
          peer.Hold(20);
        // Served counts finished transfers. With the wait above (up to 5 s for the data server's
        // count to pass it) and the 100 ms hold, the 226 comes only after the client has connected
        // for its data.
        ++Served;
        peer.Hold(100);
        peer.Send("226 Transfer complete.\r\n");
      } else if (verb == "QUIT") {
        peer.Send("221 Goodbye.\r\n");
        return;
      } else
        peer.Send("502 Command not implemented.\r\n");
    }
  }

  std::string Content, PasvAddress;
  // The default greeting has three lines, the middle one "220-" with digits after it, so only the
  // last "220 " line ends it.
  std::string Greeting = "220-Welcome\r\n220-  123 lines may start with digits\r\n220 ready\r\n";
  std::string PassReply = "230 Login successful.\r\n";
  bool SizeSupported = false;
  std::string OpeningReply; // the 150 reply to RETR; empty: "(N bytes)"
  std::atomic<std::size_t> Offset{0};
  std::atomic<bool> Retrieving{false};
  // Compared with Data->Connections() so that each RETR waits for a connection of its own.
  int Served = 0;
  std::unique_ptr<TScriptedServer> Data;
  TScriptedServer Control;
};
// A client for the fake server's control connection, in passive mode.
void UsePassively(TQVFTP &ftp, const TFakeFTP &server) {
  ftp.Host = "127.0.0.1";
  ftp.Port = server.Control.Port();
  ftp.Passive = true;
  // A 3 s time-out turns a hang of client or server into a failure instead of a stuck test.
  ftp.TimeOut = 3000;
}
} // namespace

// Feed must return true on the last line only. "123 not the end" does not end the reply because
// its code is not 230, and Text keeps all the lines joined by CR LF.
TEST(QVFTPReplyTest, ReadsSingleAndMultiLineReplies) {
  const struct {
    const char *Name;
    std::vector<std::string> Lines;
    int Code;
    std::string Text;
  } table[] = {
      {"single line", {"220 ready"}, 220, "220 ready"},
      {"code only", {"200"}, 200, "200"},
      {"multi-line with inner digit lines",
       {"230-Welcome", "230-line two", "123 not the end", "230 Login ok"},
       230,
       "230-Welcome\r\n230-line two\r\n123 not the end\r\n230 Login ok"},
  };
  for (const auto &c : table) {
    SCOPED_TRACE(c.Name);
    TQVFTPReply reply;
    for (std::size_t i = 0; i < c.Lines.size(); ++i)
      EXPECT_EQ(reply.Feed(c.Lines[i]), i + 1 == c.Lines.size());
    EXPECT_EQ(reply.Code, c.Code);
    EXPECT_EQ(reply.Text, c.Text);
  }
}

// Lines without a three-digit code, the empty one included, raise "Invalid Reply"; a reply that
// never ends raises "Reply too large" within 1000 continuation lines.
TEST(QVFTPReplyTest, RefusesMalformedAndEndlessReplies) {
  for (const char *line : {"hello", "22 short", "2200 four digits", ""}) {
    SCOPED_TRACE(line);
    TQVFTPReply reply;
    EXPECT_EQ(ErrorOf([&] { reply.Feed(line); }), "Invalid Reply");
  }
  TQVFTPReply reply;
  EXPECT_EQ(ErrorOf([&] {
              reply.Feed("220-start");
              for (int i = 0; i < 1000; ++i)
                reply.Feed("220-more");
            }),
            "Reply too large");
}

// The number must stand alone before "bytes", in any case, and must fit in int64_t: 18 nines fit,
// 20 do not. "kbytes", "1.5" and "file2" give -1.
TEST(QVFTPReplyTest, SizeComesFromTheLastNumberBeforeBytes) {
  const struct {
    const char *Name, *Reply;
    std::int64_t Size;
  } table[] = {
      {"parenthesis, number, space, bytes",
       "150 Opening BINARY mode data connection for a (4096 bytes)", 4096},
      {"upper case and other digits first", "150 File 12.zip 2 files (77 BYTES)", 77},
      {"no bytes word", "150 Opening data connection", -1},
      {"bytes without number", "150 some bytes", -1},
      {"20 digits", "150 x (99999999999999999999 bytes)", -1},
      {"18 digits", "150 x (999999999999999999 bytes)", 999999999999999999},
      {"pure-ftpd's kilobytes", "150 102400.0 kbytes to download", -1},
      {"a fraction of bytes", "150 x (1.5 bytes)", -1},
      {"number glued to a word", "150 file2 bytes", -1},
      {"without parentheses", "150 Sending 512 bytes", 512},
  };
  for (const auto &c : table) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(TQVFTP::SizeFromReply(c.Reply), c.Size);
  }
}

// The reply must be the code, spaces, then one non-negative integer and nothing else; extra spaces
// before the number are allowed, as "213  0" shows.
TEST(QVFTPReplyTest, SizeRepliesHoldOneNumber) {
  const struct {
    const char *Reply;
    std::int64_t Size;
  } table[] = {{"213 4096", 4096},
               {"213  0", 0},
               {"213 12 extra", -1},
               {"213 -5", -1},
               {"213", -1},
               {"213 1.5", -1},
               {"213 99999999999999999999", -1}};
  for (const auto &c : table) {
    SCOPED_TRACE(c.Reply);
    EXPECT_EQ(TQVFTP::SizeFromSizeReply(c.Reply), c.Size);
  }
}

// 200 * 256 + 10 = 51210. The second reply shows that neither parentheses nor text are needed: 4 *
// 256 + 1 = 1025. The bad replies have five or seven numbers, a byte of 256 or 2000, or port 0.
TEST(QVFTPReplyTest, PasvPortIsTheFifthAndSixthNumber) {
  EXPECT_EQ(TQVFTP::PortFromPasvReply("227 Entering Passive Mode (127,0,0,1,200,10)."),
            200 * 256 + 10);
  EXPECT_EQ(TQVFTP::PortFromPasvReply("227 =10,0,0,1,4,1"), 1025);
  for (const char *bad :
       {"227 Entering Passive Mode", "227 (127,0,0,1,200)", "227 (127,0,0,1,256,1)",
        "227 (127,0,0,1,0,0)", "227 (1,2,3,4,5,6,7)", "227 (127,0,0,1,2000,1)"}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(ErrorOf([&] { TQVFTP::PortFromPasvReply(bad); }), "Invalid PASV Reply");
  }
}

// The PASV reply names 127.0.0.2; the client must connect to the control
// connection's host (127.0.0.1) at that port and never to 127.0.0.2.
TEST(QVFTPTest, PassiveDataGoesOnlyToTheControlHost) {
  TFakeFTP server("0123456789abcdef", "127.0.0.2");
  int spyConnections = -1;
  {
    TScriptedServer spy(nullptr, "127.0.0.2", server.Data->Port());
    ASSERT_TRUE(spy.Listening());
    TempDir dir;
    TQVFTP ftp;
    UsePassively(ftp, server);
    std::vector<std::string> events;
    ftp.OnConnected = [&](TQVSocket &) { events.push_back("connected"); };
    ftp.OnTransactionStart = [&](TQVFTP &) { events.push_back("start"); };
    ftp.OnSuccess = [&](TQVFTP &, TQVFTPOperation op) {
      events.push_back(op == TQVFTPOperation::Retrieve ? "retrieved" : "other");
    };
    ftp.Connect();
    ftp.Download("dir/f.bin", dir.File("f.bin"));
    EXPECT_EQ(dir.Read("f.bin"), "0123456789abcdef");
    EXPECT_EQ(ftp.BytesReceived(), 16);
    // This server answers SIZE with 502, so the 16 comes from the "(16 bytes)" of the 150 reply.
    EXPECT_EQ(ftp.BytesExpected(), 16);
    EXPECT_EQ(events, (std::vector<std::string>{"connected", "start", "retrieved"}));
    ftp.Disconnect();
    spyConnections = spy.Connections();
  }
  EXPECT_EQ(spyConnections, 0);
  EXPECT_EQ(server.Control.Received(),
            (std::vector<std::string>{"USER anonymous", "PASS guest", "TYPE I", "SIZE dir/f.bin",
                                      "PASV", "RETR dir/f.bin", "QUIT"}));
}

// The expected size comes from SIZE, else from a plain "(N bytes)", else it is
// unknown: never a misread number, and progress never has a zero to divide by.
TEST(QVFTPTest, TheExpectedSizeIsNeverAGuess) {
  const struct {
    const char *Name;
    bool SizeSupported;
    std::string Opening;
    std::int64_t Expected;
  } table[] = {
      {"SIZE answers", true, "150 102400.0 kbytes to download\r\n", 16},
      {"pure-ftpd without SIZE", false, "150 102400.0 kbytes to download\r\n", -1},
      {"the usual 150 text without SIZE", false, "", 16},
  };
  // SIZE wins over a 150 text that has no plain byte count; without SIZE that text leaves -1, and
  // the default "(16 bytes)" text gives 16.
  for (const auto &c : table) {
    SCOPED_TRACE(c.Name);
    TFakeFTP server("0123456789abcdef", "127.0.0.1");
    server.SizeSupported = c.SizeSupported;
    server.OpeningReply = c.Opening;
    TempDir dir;
    TQVFTP ftp;
    UsePassively(ftp, server);
    std::vector<std::int64_t> expected;
    ftp.OnPacketReceived = [&](TQVSocket &s) { expected.push_back(s.BytesExpected()); };
    ftp.Connect();
    ftp.Download("f.bin", dir.File("f.bin"));
    EXPECT_EQ(dir.Read("f.bin"), "0123456789abcdef");
    EXPECT_EQ(ftp.BytesExpected(), c.Expected);
    // Every value seen at OnPacketReceived must differ from 0 (unknown being -1), so a progress
    // figure never divides by zero.
    for (const std::int64_t e : expected)
      EXPECT_NE(e, 0);
    ftp.Disconnect();
  }
}

TEST(QVFTPTest, PassiveWithNobodyAtTheControlHostFailsClearly) {
  TFakeFTP server("data", "127.0.0.2");
  server.Data.reset(new TScriptedServer(nullptr, "127.0.0.2")); // listens only on 127.0.0.2
  TQVFTP ftp;
  UsePassively(ftp, server);
  std::string failure;
  ftp.OnFailure = [&](TQVFTP &, const std::string &text) { failure = text; };
  TempDir dir;
  ftp.Connect();
  EXPECT_EQ(ErrorOf([&] { ftp.Download("f", dir.File("f")); }), "Connection Failed");
  EXPECT_EQ(failure, "Connection Failed");
  EXPECT_EQ(server.Data->Connections(), 0);
  EXPECT_FALSE(ftp.Connected());
}

TEST(QVFTPTest, RestartSendsTheLocalLengthAndAppends) {
  TFakeFTP server("0123456789", "127.0.0.1");
  TempDir dir;
  // Four local bytes make "REST 4", the server sends "456789", and BytesReceived counts only those
  // 6 new bytes.
  dir.Write("f", "0123");
  TQVFTP ftp;
  UsePassively(ftp, server);
  ftp.Connect();
  ftp.DownloadRestart("f", dir.File("f"));
  EXPECT_EQ(dir.Read("f"), "0123456789");
  EXPECT_EQ(ftp.BytesReceived(), 6);
  const auto received = server.Control.Received();
  EXPECT_NE(std::find(received.begin(), received.end(), "REST 4"), received.end());
}

// A local file as long as the server's (or longer) is not resumed: nothing
// of it would be read, and it would pass as the whole download.
TEST(QVFTPTest, ALocalFileAsLongAsTheServersIsNotResumed) {
  // The third row learns the size only from RETR's 150 reply, so RETR goes out; even so, the local
  // file is left as it was in every row.
  const struct {
    const char *Name;
    bool SizeSupported;
    std::string Local, Error;
    bool Retrieved;
  } table[] = {
      {"as long, SIZE known", true, "0123456789", "has 10 bytes, the server's file 10", false},
      {"longer, SIZE known", true, "0123456789XY", "has 12 bytes, the server's file 10", false},
      {"as long, the size from the 150 reply", false, "0123456789",
       "has 10 bytes, the server's file 10", true},
  };
  for (const auto &c : table) {
    SCOPED_TRACE(c.Name);
    TFakeFTP server("0123456789", "127.0.0.1");
    server.SizeSupported = c.SizeSupported;
    TempDir dir;
    dir.Write("f", c.Local);
    TQVFTP ftp;
    UsePassively(ftp, server);
    ftp.Connect();
    EXPECT_EQ(ErrorOf([&] { ftp.DownloadRestart("f", dir.File("f")); }),
              "Nothing to resume: " + dir.File("f") + " " + c.Error);
    EXPECT_EQ(dir.Read("f"), c.Local);
    const auto received = server.Control.Received();
    EXPECT_EQ(std::find(received.begin(), received.end(), "RETR f") != received.end(), c.Retrieved);
  }
}

TEST(QVFTPTest, ProxyLoginNamesTheServerInTheUserName) {
  TFakeFTP proxy("x", "127.0.0.1");
  TQVFTP ftp;
  ftp.Host = "ftp.example.test"; // never resolved: the proxy is contacted
  ftp.ProxyHost = "127.0.0.1";
  ftp.ProxyPort = proxy.Control.Port();
  // The proxy receives the server's name appended to the user name after "@", and the password
  // unchanged.
  ftp.UserName = "bob";
  ftp.Password = "pw";
  ftp.TimeOut = 3000;
  ftp.Connect();
  ftp.Disconnect();
  // Waits up to 100 x 20 ms for all four commands to reach the proxy's record before comparing.
  for (int i = 0; i < 100 && proxy.Control.Received().size() < 4; ++i)
    TScriptPeer::Sleep(20);
  EXPECT_EQ(proxy.Control.Received(),
            (std::vector<std::string>{"USER bob@ftp.example.test", "PASS pw", "TYPE I", "QUIT"}));
}

TEST(QVFTPTest, FailuresDisconnectAndReportTheServersWords) {
  const struct {
    const char *Name;
    std::string Greeting, PassReply;
    const char *Message;
  } table[] = {
      {"refused greeting", "421 Too many users\r\n", "230 ok\r\n", "421 Too many users"},
      {"wrong password", "220 ready\r\n", "530 Login incorrect.\r\n", "530 Login incorrect."},
      {"1 MB greeting line", "220 " + std::string(1 << 20, 'x') + "\r\n", "230 ok\r\n",
       "Reply line too long"},
      {"greeting stops mid-reply", "220-first line\r\n", "230 ok\r\n",
       "Connection closed before the reply was complete"},
  };
  // Each row must end in a raised message, Connected false and "Disconnected" as the last status.
  // The message is the server's own reply line for 421 and 530, and a fixed text for an overlong
  // line or a cut reply.
  for (const auto &c : table) {
    SCOPED_TRACE(c.Name);
    TFakeFTP server("", "127.0.0.1");
    server.Greeting = c.Greeting;
    server.PassReply = c.PassReply;
    TQVFTP ftp;
    ftp.Host = "127.0.0.1";
    ftp.Port = server.Control.Port();
    ftp.TimeOut = 3000;
    std::vector<std::string> statuses;
    ftp.OnStatus = [&](TQVSocket &, const std::string &text) { statuses.push_back(text); };
    EXPECT_EQ(ErrorOf([&] { ftp.Connect(); }), c.Message);
    EXPECT_FALSE(ftp.Connected());
    ASSERT_FALSE(statuses.empty());
    EXPECT_EQ(statuses.back(), "Disconnected");
  }
}

TEST(QVFTPTest, SilentServerAndCancelEndTheWait) {
  TScriptedServer silent([](TScriptPeer &peer) { peer.Hold(10000); });
  {
    TQVFTP ftp;
    ftp.Host = "127.0.0.1";
    ftp.Port = silent.Port();
    // 200 ms with a server that never speaks must end in the time-out text.
    ftp.TimeOut = 200;
    EXPECT_EQ(ErrorOf([&] { ftp.Connect(); }), "Connection Timed out");
  }
  {
    TQVFTP ftp;
    ftp.Host = "127.0.0.1";
    ftp.Port = silent.Port();
    // TimeOut stays 0, meaning no limit, so only the Abort from the tenth pump call ends the wait.
    int pumps = 0;
    TScopedPump pump([&] {
      if (++pumps == 10) ftp.Abort();
    });
    EXPECT_EQ(ErrorOf([&] { ftp.Connect(); }), "Connection Canceled");
  }
}

TEST(QVFTPTest, RemotePathWithLineBreakIsRefused) {
  TFakeFTP server("x", "127.0.0.1");
  TQVFTP ftp;
  ftp.Host = "127.0.0.1";
  ftp.Port = server.Control.Port();
  ftp.TimeOut = 3000;
  ftp.Connect();
  TempDir dir;
  // The CR LF would make "DELE x" a second command line; the client refuses the path with its own
  // text.
  EXPECT_EQ(ErrorOf([&] { ftp.Download("f\r\nDELE x", dir.File("f")); }),
            "Invalid character in command");
}
