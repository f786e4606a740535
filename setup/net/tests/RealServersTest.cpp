// End-to-end tests of the client against real servers on 127.0.0.1: vsftpd
// (passive, active, resume after a cut), nginx and Python's http.server (GET
// to file and memory, HEAD, redirects, 404, a large file) and tinyproxy (the
// same GET through the proxy). A server that cannot start skips its tests,
// or fails them in CI, where scripts/bootstrap has installed every server.
#include "setup/net/QVFTP.h"
#include "setup/net/QVHTTP.h"

#include "testsupport/RealServers.h"
#include "testsupport/TestSupport.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <random>
#include <sys/wait.h>

namespace {
// Each test compares this length with BytesExpected, with the byte count of the last event and
// with the file on disk.
constexpr std::size_t kDataSize = 3 * 1024 * 1024 + 17;  // a few blocks, odd length
constexpr std::size_t kLargeSize = 64 * 1024 * 1024 + 5; // the large file

// The served files, made once for all suites.
struct TServedFiles {
  // Fixed seeds 7 and 11 make the contents the same on every run. The folder's permissions are
  // widened to every bit (added, not replaced) so the server processes can read the files in it.
  TServedFiles() {
    Hello = "hello from the test server\n";
    Data = RandomBytes(kDataSize, 7);
    dir.Write("hello.txt", Hello);
    dir.Write("data.bin", Data);
    dir.Write("large.bin", RandomBytes(kLargeSize, 11));
    std::filesystem::permissions(dir.Path(), std::filesystem::perms::all,
                                 std::filesystem::perm_options::add);
  }
  TempDir dir;
  std::string Hello, Data;
};

// A function-local static: the files, including the 64 MiB one, are written on the first call and
// shared by every suite until the program exits.
TServedFiles &Files() {
  static TServedFiles files;
  return files;
}

std::string ErrorOf(const std::function<void()> &action) {
  try {
    action();
  } catch (const EQVSocketError &e) {
    return e.what();
  }
  return "no error";
}
} // namespace

// ---- vsftpd

class VsftpdTest : public ::testing::Test {
protected:
  // Runs once before the suite's first test. StartVsftpd returns an empty string on success and a
  // message otherwise; the message is kept so each test's SetUp can skip or fail.
  static void SetUpTestSuite() {
    server_ = std::make_unique<TServerProcess>();
    folder_ = std::make_unique<TempDir>();
    port_ = FreePort();
    failure_ = StartVsftpd(*server_, folder_->Path() + "conf", Files().dir.Path(), port_);
  }
  // The server is stopped before its configuration folder is removed.
  static void TearDownTestSuite() {
    server_.reset();
    folder_.reset();
  }
  // The fixture is built anew for each test, so ftp and local start fresh; only the server and its
  // port are shared.
  void SetUp() override {
    if (!failure_.empty()) QV_SKIP_OR_FAIL_IN_CI("vsftpd could not start: " + failure_);
    ftp.Host = "127.0.0.1";
    ftp.Port = port_;
    ftp.TimeOut = 20000;
  }

  TQVFTP ftp;
  TempDir local;
  static inline std::unique_ptr<TServerProcess> server_;
  static inline std::unique_ptr<TempDir> folder_;
  static inline int port_ = 0;
  static inline std::string failure_;
};

// The same ftp object serves both modes, so the loop has to Disconnect at the end of each pass, or
// the next Connect would find it already connected. The byte count of the last event has to equal
// the file size, and 226 is the FTP reply that ends a transfer.
TEST_F(VsftpdTest, DownloadsInPassiveAndActiveMode) {
  for (const bool passive : {true, false}) {
    SCOPED_TRACE(passive ? "passive" : "active");
    ftp.Passive = passive;
    std::int64_t lastReceived = 0;
    ftp.OnPacketReceived = [&](TQVSocket &s) { lastReceived = s.BytesReceived(); };
    ftp.Connect();
    ftp.Download("data.bin", local.File("data.bin"));
    EXPECT_EQ(ftp.BytesExpected(), static_cast<std::int64_t>(kDataSize));
    EXPECT_EQ(lastReceived, static_cast<std::int64_t>(kDataSize));
    EXPECT_TRUE(local.Read("data.bin") == Files().Data);
    EXPECT_EQ(ftp.LastReplyCode(), 226);
    ftp.Disconnect();
  }
}

TEST_F(VsftpdTest, ResumesAfterACutWithIdenticalBytes) {
  // A cut at an arbitrary byte of a local copy, and a transfer aborted by
  // the user partway; both are completed by a restart that appends.
  const std::string &data = Files().Data;
  {
    SCOPED_TRACE("truncated copy");
    // The local copy stops after 1234567 bytes, so DownloadRestart must append only the remaining
    // kDataSize - 1234567 bytes, and BytesReceived counts only those.
    local.Write("cut.bin", data.substr(0, 1234567));
    ftp.Passive = true;
    ftp.Connect();
    ftp.DownloadRestart("data.bin", local.File("cut.bin"));
    EXPECT_EQ(ftp.BytesReceived(), static_cast<std::int64_t>(kDataSize - 1234567));
    EXPECT_TRUE(local.Read("cut.bin") == data);
    ftp.Disconnect();
  }
  {
    SCOPED_TRACE("aborted transfer");
    ftp.Passive = false;
    // Aborting from inside the event makes Download throw "Connection Canceled" and drops the
    // connection, which leaves a partial file of more than 1000000 bytes.
    ftp.OnPacketReceived = [&](TQVSocket &s) {
      if (s.BytesReceived() > 1000000) ftp.Abort();
    };
    ftp.Connect();
    EXPECT_EQ(ErrorOf([&] { ftp.Download("data.bin", local.File("aborted.bin")); }),
              "Connection Canceled");
    EXPECT_FALSE(ftp.Connected());
    const auto partial = std::filesystem::file_size(local.File("aborted.bin"));
    EXPECT_GT(partial, 1000000u);
    EXPECT_LT(partial, kDataSize);
    // The handler is cleared before reconnecting, or the restart would be aborted again past
    // 1000000 bytes.
    ftp.OnPacketReceived = nullptr;
    ftp.Connect();
    ftp.DownloadRestart("data.bin", local.File("aborted.bin"));
    EXPECT_EQ(ftp.BytesReceived(), static_cast<std::int64_t>(kDataSize - partial));
    EXPECT_TRUE(local.Read("aborted.bin") == data);
    ftp.Disconnect();
  }
}

// OnFailure receives the same text as the exception, and no local file may be left behind.
TEST_F(VsftpdTest, MissingFileFailsWithTheServersReply) {
  std::string failure;
  ftp.OnFailure = [&](TQVFTP &, const std::string &text) { failure = text; };
  ftp.Passive = true;
  ftp.Connect();
  EXPECT_EQ(ErrorOf([&] { ftp.Download("no-such.bin", local.File("x")); }),
            "550 Failed to open file.");
  EXPECT_EQ(failure, "550 Failed to open file.");
  EXPECT_FALSE(std::filesystem::exists(local.File("x")));
}

// ---- HTTP servers: nginx and Python's http.server run the same cases.

enum class THTTPServer { Nginx, Python };

class HTTPServerTest : public ::testing::TestWithParam<THTTPServer> {
protected:
  // Both servers start once for every parameter, each with its own failure message, so only the
  // cases of the server that failed to start are skipped.
  static void SetUpTestSuite() {
    folder_ = std::make_unique<TempDir>();
    nginxPort_ = FreePort();
    nginx_ = std::make_unique<TServerProcess>();
    nginxFailure_ = StartNginx(*nginx_, folder_->Path(), Files().dir.Path(), nginxPort_);
    pythonPort_ = FreePort();
    python_ = std::make_unique<TServerProcess>();
    pythonFailure_ =
        StartPythonHTTP(*python_, Files().dir.Path(), pythonPort_, folder_->File("python.log"));
  }
  static void TearDownTestSuite() {
    nginx_.reset();
    python_.reset();
    folder_.reset();
  }
  void SetUp() override {
    const bool nginx = GetParam() == THTTPServer::Nginx;
    const std::string &failure = nginx ? nginxFailure_ : pythonFailure_;
    if (!failure.empty()) QV_SKIP_OR_FAIL_IN_CI("server could not start: " + failure);
    port = nginx ? nginxPort_ : pythonPort_;
    http.TimeOut = 20000;
  }
  std::string URL(const std::string &path) const {
    return "http://127.0.0.1:" + std::to_string(port) + path;
  }

  int port = 0;
  TQVHTTP http;
  TempDir local;
  static inline std::unique_ptr<TempDir> folder_;
  static inline std::unique_ptr<TServerProcess> nginx_, python_;
  static inline int nginxPort_ = 0, pythonPort_ = 0;
  static inline std::string nginxFailure_, pythonFailure_;
};

// In memory mode Body holds the response. With InputFileMode set, Body is read as the path of the
// target file instead, and the last event has to report the whole size both as received and as
// expected.
TEST_P(HTTPServerTest, GetsToMemoryAndToFile) {
  http.Get(URL("/hello.txt"));
  EXPECT_EQ(http.Body, Files().Hello);
  EXPECT_EQ(http.StatusCode(), 200);

  http.InputFileMode = true;
  http.Body = local.File("data.bin");
  std::int64_t received = 0, expected = 0;
  http.OnPacketReceived = [&](TQVSocket &s) {
    received = s.BytesReceived();
    expected = s.BytesExpected();
  };
  http.Get(URL("/data.bin"));
  EXPECT_EQ(received, static_cast<std::int64_t>(kDataSize));
  EXPECT_EQ(expected, static_cast<std::int64_t>(kDataSize));
  EXPECT_TRUE(local.Read("data.bin") == Files().Data);
}

// HEAD must fill BytesExpected from the reply headers and leave Body empty.
TEST_P(HTTPServerTest, HeadGivesTheSizeWithoutTheBody) {
  http.Head(URL("/data.bin"));
  EXPECT_EQ(http.StatusCode(), 200);
  EXPECT_EQ(http.BytesExpected(), static_cast<std::int64_t>(kDataSize));
  EXPECT_EQ(http.Body, "");
}

// Only the start of the message (rfind with position 0 works as a prefix test) and " 404 " are
// checked, so both servers pass whatever reason text they send.
TEST_P(HTTPServerTest, MissingFileIs404) {
  int failures = 0;
  http.OnFailure = [&](TQVHTTP &, const std::string &) { ++failures; };
  const std::string error = ErrorOf([&] { http.Get(URL("/no-such-file")); });
  EXPECT_EQ(error.rfind("HTTP Error: HTTP/1.", 0), 0u) << error;
  EXPECT_NE(error.find(" 404 "), std::string::npos) << error;
  EXPECT_EQ(http.StatusCode(), 404);
  EXPECT_EQ(failures, 1);
}

TEST_P(HTTPServerTest, LargeFileArrivesWhole) {
  http.InputFileMode = true;
  http.Body = local.File("large.bin");
  http.Get(URL("/large.bin"));
  EXPECT_EQ(std::filesystem::file_size(local.File("large.bin")), kLargeSize);
  EXPECT_TRUE(ReadAll(local.File("large.bin")) == ReadAll(Files().dir.File("large.bin")));
}

// The third argument names each case after its server, for example ".../nginx".
INSTANTIATE_TEST_SUITE_P(Servers, HTTPServerTest,
                         ::testing::Values(THTTPServer::Nginx, THTTPServer::Python),
                         [](const auto &p) {
                           return p.param == THTTPServer::Nginx ? "nginx" : "python";
                         });

// Redirects need a server that sends them: nginx.
class NginxRedirectTest : public HTTPServerTest {};

// A path may redirect more than once; the last URL that OnRedirect reports must be the full URL of
// /hello.txt. The handler leaves its bool argument untouched.
TEST_P(NginxRedirectTest, FollowsRedirectsIncludingBareNames) {
  for (const char *path : {"/moved", "/moved-bare", "/chain"}) {
    SCOPED_TRACE(path);
    std::vector<std::string> redirects;
    http.OnRedirect = [&](TQVHTTP &, const std::string &url, bool &) { redirects.push_back(url); };
    http.Get(URL(path));
    EXPECT_EQ(http.Body, Files().Hello);
    ASSERT_FALSE(redirects.empty());
    EXPECT_EQ(redirects.back(), URL("/hello.txt"));
  }
}

// Reuses HTTPServerTest's suite setup but runs only with nginx.
INSTANTIATE_TEST_SUITE_P(Servers, NginxRedirectTest, ::testing::Values(THTTPServer::Nginx),
                         [](const auto &) { return "nginx"; });

// ---- tinyproxy in front of nginx

class TinyproxyTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    folder_ = std::make_unique<TempDir>();
    nginxPort_ = FreePort();
    nginx_ = std::make_unique<TServerProcess>();
    // nginx has to start first; if it fails, tinyproxy is not started and failure_ keeps nginx's
    // message.
    failure_ = StartNginx(*nginx_, folder_->Path(), Files().dir.Path(), nginxPort_);
    if (!failure_.empty()) return;
    proxyPort_ = FreePort();
    proxy_ = std::make_unique<TServerProcess>();
    failure_ = StartTinyproxy(*proxy_, folder_->Path(), proxyPort_);
  }
  static void TearDownTestSuite() {
    // The proxy is stopped before the server it forwards to, and both before their folder is
    // removed.
    proxy_.reset();
    nginx_.reset();
    folder_.reset();
  }
  void SetUp() override {
    if (!failure_.empty()) QV_SKIP_OR_FAIL_IN_CI("server could not start: " + failure_);
  }
  static inline std::unique_ptr<TempDir> folder_;
  static inline std::unique_ptr<TServerProcess> nginx_, proxy_;
  static inline int nginxPort_ = 0, proxyPort_ = 0;
  static inline std::string failure_;
};

TEST_F(TinyproxyTest, GetsThroughTheProxy) {
  TempDir local;
  TQVHTTP http;
  http.TimeOut = 20000;
  http.ProxyHost = "127.0.0.1";
  http.ProxyPort = proxyPort_;
  const std::string url = "http://127.0.0.1:" + std::to_string(nginxPort_) + "/data.bin";
  http.InputFileMode = true;
  http.Body = local.File("data.bin");
  http.Get(url);
  EXPECT_TRUE(local.Read("data.bin") == Files().Data);
  // Through a proxy the request line must carry the absolute URL; the proxy's log must show that
  // same request.
  EXPECT_EQ(http.RequestHeader.front(), "GET " + url + " HTTP/1.0");
  // The proxy's own log shows it carried the request.
  EXPECT_NE(ReadAll(folder_->File("tinyproxy.log")).find("GET " + url), std::string::npos);
}

// ---- the qvfetch tool

#ifdef QVFETCH_PATH
namespace {
// Runs the tool through the shell with --quiet and stderr discarded. It returns the exit status,
// or -1 if the tool did not exit normally.
int RunQvfetch(const std::string &arguments) {
  const std::string command = std::string(QVFETCH_PATH) + " " + arguments + " --quiet 2>/dev/null";
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
} // namespace

// Exit status 0 comes with a complete file. A 404 and the --resume run both have to end with exit
// status 1.
TEST_P(HTTPServerTest, QvfetchSucceedsOnlyWhenTheWholeFileArrived) {
  EXPECT_EQ(RunQvfetch(URL("/data.bin") + " -o " + local.File("d.bin")), 0);
  EXPECT_TRUE(local.Read("d.bin") == Files().Data);
  EXPECT_EQ(RunQvfetch(URL("/no-such") + " -o " + local.File("n.bin")), 1);
  EXPECT_EQ(RunQvfetch(URL("/data.bin") + " -o " + local.File("r.bin") + " --resume"), 1);
}

TEST_F(VsftpdTest, QvfetchResumesAnFtpDownload) {
  // The local copy holds the first 999 bytes. The first run resumes it in passive mode; the second
  // run, without --passive, downloads in active mode.
  local.Write("d.bin", Files().Data.substr(0, 999));
  const std::string url = "ftp://127.0.0.1:" + std::to_string(port_) + "/data.bin";
  EXPECT_EQ(RunQvfetch(url + " -o " + local.File("d.bin") + " --resume --passive"), 0);
  EXPECT_TRUE(local.Read("d.bin") == Files().Data);
  EXPECT_EQ(RunQvfetch(url + " -o " + local.File("a.bin")), 0); // active mode
  EXPECT_TRUE(local.Read("a.bin") == Files().Data);
}
#endif
