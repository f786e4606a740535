// Tests of TQVHTTP: the request lines, the reply header parser, redirects and
// cookies, and scripted hostile servers (huge header lines, bad lengths,
// replies that stop, endless redirects, silence) that must all end in a clear
// failure within the time-out or on cancel.
#include "setup/net/QVHTTP.h"

#include "setup/net/QVChunked.h"

#include "testsupport/ScriptedServer.h"
#include "testsupport/TestSupport.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>

namespace {
// Reads one request header; the lines go into the server's record.
void ReadRequest(TScriptPeer &peer) {
  std::string line;
  while (peer.ReadLine(line) && !line.empty()) {
  }
}

// A server that answers every request with the same bytes and closes.
TScriptedServer::TScript Reply(std::string bytes) {
  return [bytes](TScriptPeer &peer) {
    ReadRequest(peer);
    peer.Send(bytes);
  };
}

struct TOutcome {
  std::string Error = "no error";
  std::vector<std::string> Failures; // texts given to OnFailure
  int Successes = 0;
};

TOutcome Transact(TQVHTTP &http, const std::string &url, bool head = false) {
  TOutcome outcome;
  http.OnFailure = [&](TQVHTTP &, const std::string &text) { outcome.Failures.push_back(text); };
  http.OnSuccess = [&](TQVHTTP &) { ++outcome.Successes; };
  try {
    head ? http.Head(url) : http.Get(url);
  } catch (const EQVSocketError &e) {
    outcome.Error = e.what();
  }
  return outcome;
}

std::string Local(int port, const std::string &path) {
  return "http://127.0.0.1:" + std::to_string(port) + path;
}

std::vector<std::string> RequestLines(const std::vector<std::string> &received) {
  std::vector<std::string> out;
  for (const auto &line : received)
    if (line.rfind("GET ", 0) == 0 || line.rfind("HEAD ", 0) == 0) out.push_back(line);
  return out;
}
} // namespace

TEST(QVHTTPRequestTest, DirectRequestSendsOnlyThePath) {
  TQVHTTP http;
  EXPECT_EQ(http.BuildRequest("http://example.test/dl/file.zip?x=1"),
            (std::vector<std::string>{
                "GET /dl/file.zip?x=1 HTTP/1.0",
                "Host: example.test",
                "Accept: www/source, text/html, video/mpeg, image/jpeg, image/x-tiff",
                "Accept: image/x-rgb, image/x-xbm, image/gif, */*, application/postscript",
            }));
}

TEST(QVHTTPRequestTest, ProxyRequestSendsTheWholeURLAndKeepAlive) {
  TQVHTTP http;
  http.ProxyHost = "127.0.0.1";
  http.ProxyPort = 3128;
  http.Method = "HEAD";
  http.Cookie = "id=7";
  http.Referer = "http://origin.test/";
  http.UserName = "Aladdin";
  http.Password = "open sesame";
  EXPECT_EQ(http.BuildRequest("http://example.test:8080/f"),
            (std::vector<std::string>{
                "HEAD http://example.test:8080/f HTTP/1.0",
                "Proxy-Connection: Keep-Alive",
                "Host: example.test:8080",
                "Accept: www/source, text/html, video/mpeg, image/jpeg, image/x-tiff",
                "Accept: image/x-rgb, image/x-xbm, image/gif, */*, application/postscript",
                "Cookie: id=7",
                "Referer: http://origin.test/",
                "Authorization: Basic QWxhZGRpbjpvcGVuIHNlc2FtZQ==",
            }));
}

TEST(QVHTTPRequestTest, CredentialsNeedBothPartsAndFieldsMayNotBreakLines) {
  TQVHTTP http;
  http.UserName = "only-user";
  for (const auto &line : http.BuildRequest("http://h/"))
    EXPECT_NE(line.rfind("Authorization", 0), 0u);
  http.Cookie = "a=1\r\nX-Evil: 1";
  try {
    http.BuildRequest("http://h/");
    ADD_FAILURE() << "a cookie with CR LF was accepted";
  } catch (const EQVSocketError &e) {
    EXPECT_STREQ(e.what(), "Invalid character in command");
  }
}

TEST(QVHTTPRequestTest, LocationsResolveAgainstTheRequestedURL) {
  const struct {
    const char *Name, *Location, *Expected;
  } table[] = {
      {"absolute URL", "http://other.test/x", "http://other.test/x"},
      {"bare file name beside the request", "target.bin", "http://h.test:81/files/target.bin"},
      {"absolute path", "/dl/file.zip", "http://h.test:81/dl/file.zip"},
      {"relative path", "sub/x.bin", "http://h.test:81/files/sub/x.bin"},
      {"parent folder", "../y.zip", "http://h.test:81/y.zip"},
      {"above the root stays at the root", "../../../z.zip", "http://h.test:81/z.zip"},
      {"dot segments in an absolute path", "/a/./b/../c.bin", "http://h.test:81/a/c.bin"},
      {"query only", "?q=1", "http://h.test:81/files/get.cgi?q=1"},
      {"relative path with a query", "x.bin?v=2", "http://h.test:81/files/x.bin?v=2"},
      {"fragment only", "#top", "http://h.test:81/files/get.cgi?id=7"},
      {"scheme-relative", "//cdn.test/f", "http://cdn.test/f"},
      {"an address in the query of an absolute path", "/file.bin?from=http://example.org/",
       "http://h.test:81/file.bin?from=http://example.org/"},
      {"an address in the query of a relative path", "mirror/f.bin?src=ftp://m.test/f",
       "http://h.test:81/files/mirror/f.bin?src=ftp://m.test/f"},
      {"an address after a query mark", "?next=https://a.test/",
       "http://h.test:81/files/get.cgi?next=https://a.test/"},
      {"another scheme in letter case", "HTTPS://other.test/y", "HTTPS://other.test/y"},
  };
  for (const auto &c : table) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(TQVHTTP::ResolveLocation(c.Location, "http://h.test:81/files/get.cgi?id=7"),
              c.Expected);
  }
  // A bare name from a file at the root still lands at the root.
  EXPECT_EQ(TQVHTTP::ResolveLocation("f", "http://h.test/a"), "http://h.test/f");
}

TEST(QVChunkedDecoderTest, DecodesFramingInAnyPiecesAndRefusesLies) {
  const struct {
    const char *Name;
    std::string Wire;
    std::string Body; // when decoding succeeds
    bool Done;
    const char *Error; // or nullptr
  } table[] = {
      {"two chunks and the last", "4\r\nWiki\r\n6\r\npedia \r\n0\r\n\r\n", "Wikipedia ", true,
       nullptr},
      {"hex sizes in both cases, extensions",
       "A;name=v\r\n0123456789\r\n1a\r\n" + std::string(26, 'x') + "\r\n0;end\r\n\r\n",
       "0123456789" + std::string(26, 'x'), true, nullptr},
      {"trailers after the last chunk", "3\r\nabc\r\n0\r\nX-Sum: 1\r\nX-More: 2\r\n\r\n", "abc",
       true, nullptr},
      {"bare LF line ends", "3\nabc\n0\n\n", "abc", true, nullptr},
      {"bytes after the end are ignored", "1\r\na\r\n0\r\n\r\nGARBAGE", "a", true, nullptr},
      {"cut in the middle of a chunk", "8\r\nabc", "abc", false, nullptr},
      {"missing last chunk", "3\r\nabc\r\n", "abc", false, nullptr},
      {"no size", "\r\nabc\r\n", "", false, "Invalid chunked reply"},
      {"size not hex", "zz\r\n", "", false, "Invalid chunked reply"},
      {"negative size", "-1\r\n", "", false, "Invalid chunked reply"},
      {"size too large", "1000000000000000\r\n", "", false, "Invalid chunked reply"},
      {"data longer than its size", "2\r\nabc\r\n0\r\n\r\n", "ab", false, "Invalid chunked reply"},
      {"endless size line", std::string(10000, '1'), "", false, "Invalid chunked reply"},
      {"endless trailers", "0\r\n" + std::string(70000, 'T') + "\n", "", false,
       "Invalid chunked reply"},
  };
  for (const auto &c : table) {
    SCOPED_TRACE(c.Name);
    // Whole, then a byte at a time: the framing may be cut anywhere.
    for (const std::size_t piece : {c.Wire.size(), std::size_t{1}}) {
      TQVChunkedDecoder decoder;
      std::string body;
      const auto sink = [&](const char *bytes, std::size_t count) { body.append(bytes, count); };
      try {
        for (std::size_t at = 0; at < c.Wire.size(); at += piece)
          decoder.Feed(c.Wire.data() + at, std::min(piece, c.Wire.size() - at), sink);
        EXPECT_EQ(c.Error, nullptr) << "accepted";
      } catch (const EQVSocketError &e) {
        ASSERT_NE(c.Error, nullptr) << e.what();
        EXPECT_STREQ(e.what(), c.Error);
        continue;
      }
      EXPECT_EQ(body, c.Body);
      EXPECT_EQ(decoder.Done(), c.Done);
    }
  }
}

TEST(QVHTTPReplyParserTest, ReadsStatusAndKnownHeadersInAnyCase) {
  TQVHTTPReplyParser reply;
  EXPECT_FALSE(reply.Feed("HTTP/1.1 302 Found"));
  EXPECT_FALSE(reply.Feed("content-length:    2048"));
  EXPECT_FALSE(reply.Feed("LOCATION: next.zip"));
  EXPECT_FALSE(reply.Feed("Set-Cookie: session=abc; Path=/; HttpOnly"));
  EXPECT_FALSE(reply.Feed("X-Other: ignored"));
  EXPECT_TRUE(reply.Feed(""));
  EXPECT_EQ(reply.StatusCode, 302);
  EXPECT_EQ(reply.ContentLength, 2048);
  EXPECT_EQ(reply.Location, "next.zip");
  EXPECT_EQ(reply.Cookie, "session=abc");
  EXPECT_EQ(reply.Lines.size(), 5u);
}

TEST(QVHTTPReplyParserTest, RefusesBadStatusLinesAndLengths) {
  const struct {
    const char *Name;
    std::vector<std::string> Lines;
    const char *Message;
  } table[] = {
      {"not HTTP", {"SSH-2.0-OpenSSH"}, "Invalid Reply"},
      {"status not three digits", {"HTTP/1.0 20 OK"}, "Invalid Reply"},
      {"no status", {"HTTP/1.0"}, "Invalid Reply"},
      {"negative length", {"HTTP/1.0 200 OK", "Content-Length: -5"}, "Invalid Content-Length"},
      {"20-digit length",
       {"HTTP/1.0 200 OK", "Content-Length: 99999999999999999999"},
       "Invalid Content-Length"},
      {"empty length", {"HTTP/1.0 200 OK", "Content-Length:"}, "Invalid Content-Length"},
      {"length with garbage",
       {"HTTP/1.0 200 OK", "Content-Length: 12abc"},
       "Invalid Content-Length"},
      {"two different lengths",
       {"HTTP/1.0 200 OK", "Content-Length: 5", "Content-Length: 6"},
       "Invalid Content-Length"},
      {"too many lines",
       [] {
         std::vector<std::string> lines{"HTTP/1.0 200 OK"};
         lines.resize(TQVHTTPReplyParser::kMaxHeaderLines + 1, "X: y");
         return lines;
       }(),
       "Reply header too large"},
  };
  for (const auto &c : table) {
    SCOPED_TRACE(c.Name);
    TQVHTTPReplyParser reply;
    try {
      for (const auto &line : c.Lines)
        reply.Feed(line);
      ADD_FAILURE() << "accepted";
    } catch (const EQVSocketError &e) {
      EXPECT_STREQ(e.what(), c.Message);
    }
  }
}

TEST(QVHTTPTest, GetsIntoMemoryAndIntoAFile) {
  TScriptedServer server(Reply("HTTP/1.0 200 OK\r\nContent-Length: 11\r\n\r\nhello world"));
  TQVHTTP http;
  std::vector<std::pair<std::int64_t, std::int64_t>> progress;
  http.OnPacketReceived = [&](TQVSocket &s) {
    progress.emplace_back(s.BytesReceived(), s.BytesExpected());
  };
  TOutcome outcome = Transact(http, Local(server.Port(), "/a.txt"));
  EXPECT_EQ(outcome.Error, "no error");
  EXPECT_EQ(outcome.Successes, 1);
  EXPECT_EQ(http.Body, "hello world");
  EXPECT_EQ(http.StatusCode(), 200);
  ASSERT_FALSE(progress.empty());
  EXPECT_EQ(progress.back(), std::make_pair(std::int64_t(11), std::int64_t(11)));
  EXPECT_EQ(server.Received().front(), "GET /a.txt HTTP/1.0");

  TempDir dir;
  http.InputFileMode = true;
  http.Body = dir.File("out.txt");
  outcome = Transact(http, Local(server.Port(), "/a.txt"));
  EXPECT_EQ(outcome.Error, "no error");
  EXPECT_EQ(dir.Read("out.txt"), "hello world");
  EXPECT_EQ(http.Body, dir.File("out.txt"));
}

TEST(QVHTTPTest, ChunkedRepliesAreDecodedIntoMemoryAndFiles) {
  const std::string chunked = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n"
                              "Content-Length: 3\r\n\r\n" // the coding wins over the length
                              "5;ext=1\r\nhello\r\n6\r\n world\r\n0\r\nX-Trailer: t\r\n\r\n";
  TempDir dir;
  for (const bool toFile : {false, true}) {
    SCOPED_TRACE(toFile ? "into a file" : "into memory");
    // A server that keeps the connection open after the last chunk: the body
    // ends at the zero-size chunk, not when the server closes.
    TScriptedServer server([chunked](TScriptPeer &peer) {
      ReadRequest(peer);
      peer.Send(chunked);
      peer.Hold(10000);
    });
    TQVHTTP http;
    http.TimeOut = 3000;
    http.InputFileMode = toFile;
    if (toFile) http.Body = dir.File("out.bin");
    const TOutcome outcome = Transact(http, Local(server.Port(), "/c"));
    EXPECT_EQ(outcome.Error, "no error");
    EXPECT_EQ(toFile ? dir.Read("out.bin") : http.Body, "hello world");
  }
}

TEST(QVHTTPTest, CutOrStrangeTransferCodingsFailAndKeepTheOldFile) {
  const struct {
    const char *Name;
    std::string Reply;
    const char *Message;
  } table[] = {
      {"cut in the middle of a chunk",
       "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n10\r\nonly part",
       "Transfer Incomplete"},
      {"missing last chunk", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n",
       "Transfer Incomplete"},
      {"lying chunk size",
       "HTTP/1.1 200 OK\r\nTransfer-Encoding: Chunked\r\n\r\n2\r\nabc\r\n0\r\n\r\n",
       "Invalid chunked reply"},
      {"another transfer coding", "HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip, chunked\r\n\r\n",
       "Unsupported transfer encoding: gzip, chunked"},
  };
  TempDir dir;
  for (const auto &c : table) {
    SCOPED_TRACE(c.Name);
    dir.Write("keep.bin", "old bytes");
    TScriptedServer server(Reply(c.Reply));
    TQVHTTP http;
    http.InputFileMode = true;
    http.Body = dir.File("keep.bin");
    const TOutcome outcome = Transact(http, Local(server.Port(), "/f"));
    EXPECT_EQ(outcome.Error, c.Message);
    EXPECT_EQ(outcome.Successes, 0);
    EXPECT_EQ(dir.Read("keep.bin"), "old bytes");
  }
}

TEST(QVHTTPTest, HeadReadsOnlyTheHeader) {
  TScriptedServer server(Reply("HTTP/1.0 200 OK\r\nContent-Length: 4096\r\n\r\n"));
  TQVHTTP http;
  EXPECT_EQ(Transact(http, Local(server.Port(), "/big"), true).Error, "no error");
  EXPECT_EQ(http.BytesExpected(), 4096);
  EXPECT_EQ(server.Received().front(), "HEAD /big HTTP/1.0");
}

TEST(QVHTTPTest, RedirectToARelativeNameCarriesTheCookie) {
  auto round = std::make_shared<int>(0);
  TScriptedServer server([round](TScriptPeer &peer) {
    ReadRequest(peer);
    if ((*round)++ == 0)
      peer.Send("HTTP/1.0 302 Found\r\nSet-Cookie: token=42; Path=/\r\nLocation: new.zip\r\n\r\n");
    else
      peer.Send("HTTP/1.0 200 OK\r\n\r\nZIP");
  });
  TQVHTTP http;
  std::vector<std::string> redirects;
  http.OnRedirect = [&](TQVHTTP &, const std::string &url, bool &) { redirects.push_back(url); };
  const TOutcome outcome = Transact(http, Local(server.Port(), "/dl/old.zip"));
  EXPECT_EQ(outcome.Error, "no error");
  EXPECT_EQ(http.Body, "ZIP");
  // The name is resolved beside the requested file, as browsers do.
  EXPECT_EQ(redirects, std::vector<std::string>{Local(server.Port(), "/dl/new.zip")});
  const auto received = server.Received();
  EXPECT_EQ(RequestLines(received),
            (std::vector<std::string>{"GET /dl/old.zip HTTP/1.0", "GET /dl/new.zip HTTP/1.0"}));
  EXPECT_NE(std::find(received.begin(), received.end(), "Cookie: token=42"), received.end());
}

TEST(QVHTTPTest, RedirectEventMayCancel) {
  TScriptedServer server(Reply("HTTP/1.0 301 Moved\r\nLocation: /x\r\n\r\n"));
  TQVHTTP http;
  http.OnRedirect = [](TQVHTTP &, const std::string &, bool &cancel) { cancel = true; };
  const TOutcome outcome = Transact(http, Local(server.Port(), "/"));
  EXPECT_EQ(outcome.Error, "no error");
  EXPECT_EQ(outcome.Successes, 0);
  EXPECT_EQ(http.Location(), "/x");
  EXPECT_EQ(server.Connections(), 1);
}

TEST(QVHTTPTest, ErrorStatusFailsAndAsksForAuthenticationOn401) {
  auto round = std::make_shared<int>(0);
  TScriptedServer server([round](TScriptPeer &peer) {
    ReadRequest(peer);
    peer.Send((*round)++ == 0 ? "HTTP/1.0 404 Not Found\r\n\r\nnope"
                              : "HTTP/1.0 401 Unauthorized\r\n\r\n");
  });
  TempDir dir;
  TQVHTTP http;
  http.InputFileMode = true;
  http.Body = dir.File("target.bin");
  dir.Write("target.bin", "old content");
  TOutcome outcome = Transact(http, Local(server.Port(), "/missing"));
  EXPECT_EQ(outcome.Error, "HTTP Error: HTTP/1.0 404 Not Found");
  EXPECT_EQ(outcome.Failures, std::vector<std::string>{"HTTP Error: HTTP/1.0 404 Not Found"});
  EXPECT_EQ(dir.Read("target.bin"), "old content"); // an error page never replaces the file
  int asked = 0;
  http.OnAuthenticationNeeded = [&](TQVHTTP &) { ++asked; };
  outcome = Transact(http, Local(server.Port(), "/secret"));
  EXPECT_EQ(outcome.Error, "HTTP Error: HTTP/1.0 401 Unauthorized");
  EXPECT_EQ(asked, 1);
}

TEST(QVHTTPTest, UnhandledRepliesAreRepeatedABoundedNumberOfTimes) {
  TScriptedServer server(Reply("HTTP/1.0 305 Use Proxy\r\nLocation: /x\r\n\r\n"));
  TQVHTTP http;
  const TOutcome outcome = Transact(http, Local(server.Port(), "/again"));
  EXPECT_EQ(outcome.Error, "Unhandled Reply 305");
  EXPECT_EQ(outcome.Failures.size(), 1u);
  EXPECT_EQ(RequestLines(server.Received()),
            std::vector<std::string>(TQVHTTP::kMaxRepeats, "GET /again HTTP/1.0"));
}

TEST(QVHTTPTest, EveryRedirectStatusIsFollowedForGetAndHead) {
  for (const int code : {301, 302, 303, 307, 308}) {
    for (const bool head : {false, true}) {
      SCOPED_TRACE(std::to_string(code) + (head ? " HEAD" : " GET"));
      auto round = std::make_shared<int>(0);
      TScriptedServer server([round, code](TScriptPeer &peer) {
        ReadRequest(peer);
        if ((*round)++ == 0)
          peer.Send("HTTP/1.1 " + std::to_string(code) + " Moved\r\nLocation: b/t.bin\r\n\r\n");
        else
          peer.Send("HTTP/1.0 200 OK\r\nContent-Length: 2\r\n\r\nok");
      });
      TQVHTTP http;
      const TOutcome outcome = Transact(http, Local(server.Port(), "/a/x"), head);
      EXPECT_EQ(outcome.Error, "no error");
      const std::string method = head ? "HEAD " : "GET ";
      EXPECT_EQ(
          RequestLines(server.Received()),
          (std::vector<std::string>{method + "/a/x HTTP/1.0", method + "/a/b/t.bin HTTP/1.0"}));
    }
  }
}

TEST(QVHTTPTest, URLCredentialsFollowARedirectOnlyToTheSameServer) {
  TScriptedServer other(Reply("HTTP/1.0 200 OK\r\nContent-Length: 2\r\n\r\nok"));
  for (const bool sameServer : {true, false}) {
    SCOPED_TRACE(sameServer ? "same server" : "another server");
    auto round = std::make_shared<int>(0);
    const std::string elsewhere = Local(other.Port(), "/t");
    TScriptedServer server([round, sameServer, elsewhere](TScriptPeer &peer) {
      ReadRequest(peer);
      if ((*round)++ == 0)
        peer.Send("HTTP/1.0 302 Found\r\nLocation: " + (sameServer ? "/t" : elsewhere) +
                  "\r\n\r\n");
      else
        peer.Send("HTTP/1.0 200 OK\r\nContent-Length: 2\r\n\r\nok");
    });
    TQVHTTP http;
    const std::string url =
        "http://user:secret@127.0.0.1:" + std::to_string(server.Port()) + "/start";
    EXPECT_EQ(Transact(http, url).Error, "no error");
    const std::string authorization = "Authorization: Basic dXNlcjpzZWNyZXQ=";
    const auto count = [&](const std::vector<std::string> &lines) {
      return std::count(lines.begin(), lines.end(), authorization);
    };
    EXPECT_EQ(count(server.Received()), sameServer ? 2 : 1);
    EXPECT_EQ(count(other.Received()), 0);
  }
}

TEST(QVHTTPTest, BrokenURLsFailBeforeAnyConnection) {
  TQVHTTP http;
  EXPECT_EQ(Transact(http, "gopher://127.0.0.1/f").Error, "Unsupported protocol");
  EXPECT_EQ(Transact(http, "").Error, "Empty URL");
  EXPECT_EQ(Transact(http, "ftp://127.0.0.1/f").Error, "Unsupported protocol");
  EXPECT_EQ(Transact(http, "http://127.0.0.1/a\r\nHost: evil").Failures,
            std::vector<std::string>{"Invalid character in URL"});
}

// An https URL whose server does not finish a TLS handshake fails clearly,
// within the time-out.
TEST(QVHTTPTest, HttpsToServersThatDoNotSpeakTLSFailsClearly) {
  const struct {
    const char *Name;
    TScriptedServer::TScript Script;
    const char *Message;
  } table[] = {
      {"answers in plain HTTP", [](TScriptPeer &peer) { peer.Send("HTTP/1.0 200 OK\r\n\r\nhi"); },
       "Secure connection failed: wrong version number"},
      {"closes at once", [](TScriptPeer &peer) { peer.Close(); },
       "Secure connection failed: Connection closed before the reply was complete"},
      {"never answers", [](TScriptPeer &peer) { peer.Hold(10000); }, "Connection Timed out"},
  };
  for (const auto &c : table) {
    SCOPED_TRACE(c.Name);
    TScriptedServer server(c.Script);
    TQVHTTP http;
    http.TimeOut = 300;
    const auto started = std::chrono::steady_clock::now();
    const TOutcome outcome =
        Transact(http, "https://127.0.0.1:" + std::to_string(server.Port()) + "/f");
    EXPECT_EQ(outcome.Error, c.Message);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(3));
  }
}

// An https URL through a proxy asks for a tunnel with CONNECT (host and port,
// no path, no credentials) and stops with the proxy's status when refused.
TEST(QVHTTPTest, HttpsThroughAProxyAsksForATunnelAndStopsWhenRefused) {
  const struct {
    const char *Name, *Reply, *Message;
  } table[] = {
      {"forbidden", "HTTP/1.0 403 Forbidden\r\n\r\n",
       "Proxy refused the tunnel: HTTP/1.0 403 Forbidden"},
      {"closes after the header line", "HTTP/1.0 200 Connection established\r\n",
       "Connection closed before the reply was complete"},
      {"not HTTP", "SSH-2.0-OpenSSH\r\n\r\n", "Invalid Reply"},
  };
  for (const auto &c : table) {
    SCOPED_TRACE(c.Name);
    TScriptedServer proxy(Reply(c.Reply));
    TQVHTTP http;
    http.TimeOut = 2000;
    http.ProxyHost = "127.0.0.1";
    http.ProxyPort = proxy.Port();
    EXPECT_EQ(Transact(http, "https://user:secret@files.example.test:8443/a/b.bin").Error,
              c.Message);
    const std::vector<std::string> received = proxy.Received();
    ASSERT_FALSE(received.empty());
    EXPECT_EQ(received.front(), "CONNECT files.example.test:8443 HTTP/1.0");
    for (const std::string &line : received)
      EXPECT_EQ(line.find("Authorization"), std::string::npos) << line;
  }
}

// Each hostile server must give a clear failure, keep memory bounded (the
// line and header limits) and never hold the caller past the time-out.
TEST(QVHTTPTest, HostileServersFailClearly) {
  const struct {
    const char *Name;
    TScriptedServer::TScript Script;
    const char *Message;
  } table[] = {
      {"1 MB header line",
       Reply("HTTP/1.0 200 OK\r\nX-Big: " + std::string(1 << 20, 'a') + "\r\n\r\n"),
       "Reply line too long"},
      {"1 MB status line without LF", Reply("HTTP/1.0 200 " + std::string(1 << 20, 'a')),
       "Reply line too long"},
      {"negative content length", Reply("HTTP/1.0 200 OK\r\nContent-Length: -1\r\n\r\nabc"),
       "Invalid Content-Length"},
      {"20-digit content length",
       Reply("HTTP/1.0 200 OK\r\nContent-Length: 18446744073709551617\r\n\r\nabc"),
       "Invalid Content-Length"},
      {"stops mid-header", Reply("HTTP/1.0 200 OK\r\nContent-Type: text/pl"),
       "Connection closed before the reply was complete"},
      {"closes without a word", Reply(""), "Connection closed before the reply was complete"},
      {"body shorter than announced", Reply("HTTP/1.0 200 OK\r\nContent-Length: 100\r\n\r\nshort"),
       "Transfer Incomplete (5 of 100 bytes)"},
      {"endless redirect loop", Reply("HTTP/1.0 302 Found\r\nLocation: /loop\r\n\r\n"),
       "Too Many Redirects"},
      {"redirect without location", Reply("HTTP/1.0 302 Found\r\n\r\n"),
       "Redirect without a location"},
      {"redirect to https where nothing listens",
       Reply("HTTP/1.0 302 Found\r\nLocation: https://127.0.0.1:1/\r\n\r\n"), "Connection Failed"},
      {"not HTTP at all", Reply("220 ftp server ready\r\n"), "Invalid Reply"},
      {"never answers", [](TScriptPeer &peer) { peer.Hold(10000); }, "Connection Timed out"},
      {"answers the header, then stalls",
       [](TScriptPeer &peer) {
         ReadRequest(peer);
         peer.Send("HTTP/1.0 200 OK\r\nContent-Length: 10\r\n\r\n12345");
         peer.Hold(10000);
       },
       "Connection Timed out"},
  };
  for (const auto &c : table) {
    SCOPED_TRACE(c.Name);
    TScriptedServer server(c.Script);
    TempDir dir;
    TQVHTTP http;
    http.TimeOut = 300;
    http.InputFileMode = true;
    dir.Write("f.bin", "the file from before");
    http.Body = dir.File("f.bin");
    const TOutcome outcome = Transact(http, Local(server.Port(), "/loop"));
    EXPECT_EQ(outcome.Error, c.Message);
    EXPECT_EQ(outcome.Failures, std::vector<std::string>{c.Message});
    EXPECT_EQ(outcome.Successes, 0);
    EXPECT_FALSE(http.Connected());
    // A failed download leaves the old file as it was and no partial file.
    EXPECT_EQ(dir.Read("f.bin"), "the file from before");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1);
  }
}

TEST(QVHTTPTest, EndlessRedirectsStopAfterTheLimit) {
  TScriptedServer server(Reply("HTTP/1.0 302 Found\r\nLocation: /loop\r\n\r\n"));
  TQVHTTP http;
  EXPECT_EQ(Transact(http, Local(server.Port(), "/loop")).Error, "Too Many Redirects");
  EXPECT_EQ(RequestLines(server.Received()).size(), std::size_t(TQVHTTP::kMaxRedirects + 1));
}

TEST(QVHTTPTest, CancelFromTheMessagePumpEndsAStalledTransfer) {
  TScriptedServer server([](TScriptPeer &peer) {
    ReadRequest(peer);
    peer.Send("HTTP/1.0 200 OK\r\nContent-Length: 1000\r\n\r\n12345");
    peer.Hold(10000);
  });
  TQVHTTP http; // no time-out: only cancel can end it
  TScopedPump pump([&] {
    if (http.BytesReceived() == 5) http.Abort();
  });
  EXPECT_EQ(Transact(http, Local(server.Port(), "/")).Error, "Connection Canceled");
}

TEST(QVHTTPTest, MemoryBodyHasALimit) {
  TScriptedServer server(Reply("HTTP/1.0 200 OK\r\n\r\n" + std::string(5000, 'x')));
  TQVHTTP http;
  http.MaxBodyInMemory = 4096;
  EXPECT_EQ(Transact(http, Local(server.Port(), "/")).Error, "Reply body too large");
}
