// End-to-end tests of HTTPS against nginx on 127.0.0.1 with certificates of a
// test authority that the test makes with openssl: a good certificate for
// 127.0.0.1 and localhost, an expired one, one for another host and one of an
// authority the client does not know. Downloads arrive byte for byte; every
// bad certificate is refused with its reason and leaves no file; redirects
// from http to https are followed and back to http refused; tinyproxy's
// CONNECT carries the TLS connection.
#include "setup/net/QVHTTP.h"

#include "testsupport/RealServers.h"
#include "testsupport/TestSupport.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <random>
#include <sys/wait.h>

namespace {
constexpr std::size_t kDataSize = 5 * 1024 * 1024 + 3; // many TLS records, odd length

// Runs a shell command quietly; "" or what failed.
std::string Run(const std::string &command) {
  const int status = std::system((command + " >/dev/null 2>&1").c_str());
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? "" : "failed: " + command;
}

// The test authorities and server certificates, made with openssl in dir.
struct TCertificates {
  std::string Make(const TempDir &dir) {
    const std::string d = dir.Path();
    const std::string ec = " -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes";
    for (const char *ca : {"ca", "other-ca"}) {
      const std::string failure =
          Run("openssl req -x509" + ec + " -keyout " + d + ca + ".key -out " + d + ca +
              ".pem -days 30 -subj '/CN=QV " + ca + "'");
      if (!failure.empty()) return failure;
    }
    const struct {
      const char *Name, *Authority, *Names, *Days;
    } certificates[] = {
        {"good", "ca", "DNS:localhost,IP:127.0.0.1", "30"},
        {"expired", "ca", "DNS:localhost,IP:127.0.0.1", "-1"},
        {"wrong-host", "ca", "DNS:files.example.org,IP:192.0.2.7", "30"},
        {"unknown-ca", "other-ca", "DNS:localhost,IP:127.0.0.1", "30"},
    };
    int serial = 1;
    for (const auto &c : certificates) {
      const std::string name = d + c.Name;
      dir.Write(std::string(c.Name) + ".ext", std::string("subjectAltName=") + c.Names + "\n");
      std::string failure = Run("openssl req -new" + ec + " -keyout " + name + ".key -out " + name +
                                ".csr -subj /CN=test-server");
      if (failure.empty())
        failure =
            Run("openssl x509 -req -in " + name + ".csr -CA " + d + c.Authority + ".pem -CAkey " +
                d + c.Authority + ".key -set_serial " + std::to_string(serial++) + " -days " +
                c.Days + " -extfile " + name + ".ext -out " + name + ".pem");
      if (!failure.empty()) return failure;
    }
    CA = d + "ca.pem";
    return "";
  }
  std::string CA;
};

struct TServed {
  TServed() {
    Data = RandomBytes(kDataSize, 23);
    dir.Write("data.bin", Data);
    dir.Write("hello.txt", "hello over TLS\n");
    std::filesystem::permissions(dir.Path(), std::filesystem::perms::all,
                                 std::filesystem::perm_options::add);
  }
  TempDir dir;
  std::string Data;
};

// The files in folder, by name.
std::vector<std::string> FilesIn(const std::string &folder) {
  std::vector<std::string> names;
  for (const auto &entry : std::filesystem::directory_iterator(folder))
    names.push_back(entry.path().filename().string());
  return names;
}
} // namespace

class HTTPSTest : public ::testing::Test {
protected:
  enum TServer { Good, Expired, WrongHost, UnknownCA, Plain, Count };

  static void SetUpTestSuite() {
    folder_ = std::make_unique<TempDir>();
    served_ = std::make_unique<TServed>();
    failure_ = certificates_.Make(*folder_);
    if (!failure_.empty()) return;
    const char *names[Count] = {"good", "expired", "wrong-host", "unknown-ca", ""};
    for (int i = 0; i < Count; ++i)
      ports_[i] = FreePort();
    for (int i = 0; i < Count && failure_.empty(); ++i) {
      const std::string certificate = names[i];
      const std::string serverFolder = folder_->Path() + "nginx-" + std::to_string(i);
      std::filesystem::create_directories(serverFolder);
      TNginxOptions options;
      if (!certificate.empty()) {
        options.Certificate = folder_->File(certificate + ".pem");
        options.Key = folder_->File(certificate + ".key");
      }
      if (i == Good)
        options.Extra = "  location = /to-plain { return 302 http://127.0.0.1:" +
                        std::to_string(ports_[Plain]) + "/hello.txt; }\n";
      if (i == Plain)
        options.Extra = "  location = /to-secure { return 301 https://localhost:" +
                        std::to_string(ports_[Good]) + "/data.bin; }\n";
      servers_[i] = std::make_unique<TServerProcess>();
      failure_ = StartNginx(*servers_[i], serverFolder, served_->dir.Path(), ports_[i], options);
    }
    if (!failure_.empty()) return;
    proxyPort_ = FreePort();
    proxy_ = std::make_unique<TServerProcess>();
    failure_ = StartTinyproxy(*proxy_, folder_->Path(), proxyPort_);
  }
  static void TearDownTestSuite() {
    proxy_.reset();
    for (auto &server : servers_)
      server.reset();
    served_.reset();
    folder_.reset();
  }
  void SetUp() override {
    if (!failure_.empty()) QV_SKIP_OR_FAIL_IN_CI("servers could not start: " + failure_);
    http.TimeOut = 20000;
    http.CAFile = certificates_.CA;
    http.OnStatus = [this](TQVSocket &, const std::string &text) { statuses.push_back(text); };
  }
  static std::string URL(TServer server, const std::string &path,
                         const std::string &host = "127.0.0.1") {
    return std::string(server == Plain ? "http" : "https") + "://" + host + ":" +
           std::to_string(ports_[server]) + path;
  }
  // Downloads url into local's "out.bin"; "" or the error.
  std::string Download(const std::string &url) {
    http.InputFileMode = true;
    http.Body = local.File("out.bin");
    try {
      http.Get(url);
    } catch (const EQVSocketError &e) {
      return e.what();
    }
    return "";
  }

  TQVHTTP http;
  TempDir local;
  std::vector<std::string> statuses;
  static inline std::unique_ptr<TempDir> folder_;
  static inline std::unique_ptr<TServed> served_;
  static inline TCertificates certificates_;
  static inline std::unique_ptr<TServerProcess> servers_[Count], proxy_;
  static inline int ports_[Count] = {}, proxyPort_ = 0;
  static inline std::string failure_;
};

TEST_F(HTTPSTest, GoodCertificateGivesTheFileByteForByte) {
  for (const char *host : {"127.0.0.1", "localhost"}) {
    SCOPED_TRACE(host);
    ASSERT_EQ(Download(URL(Good, "/data.bin", host)), "");
    EXPECT_TRUE(local.Read("out.bin") == served_->Data);
    EXPECT_EQ(FilesIn(local.Path()), std::vector<std::string>{"out.bin"});
  }
  // To memory as well, and the status line names the protocol agreed on.
  http.InputFileMode = false;
  http.Get(URL(Good, "/hello.txt"));
  EXPECT_EQ(http.Body, "hello over TLS\n");
  EXPECT_EQ(http.RequestHeader.front(), "GET /hello.txt HTTP/1.0");
  EXPECT_NE(
      std::find_if(statuses.begin(), statuses.end(),
                   [](const std::string &s) { return s.rfind("Secured with TLSv1.3", 0) == 0; }),
      statuses.end());
}

TEST_F(HTTPSTest, BadCertificatesAreRefusedWithTheirReasonAndLeaveNoFile) {
  const struct {
    const char *Name;
    TServer Server;
    const char *Host;
    bool WithTestCA;
    const char *Message;
  } table[] = {
      {"expired", Expired, "127.0.0.1", true, "certificate has expired"},
      {"other host by address", WrongHost, "127.0.0.1", true, "IP address mismatch"},
      {"other host by name", WrongHost, "localhost", true, "hostname mismatch"},
      {"unknown authority", UnknownCA, "localhost", true, "unable to get local issuer certificate"},
      {"test authority not trusted", Good, "localhost", false,
       "unable to get local issuer certificate"},
  };
  for (const auto &c : table) {
    SCOPED_TRACE(c.Name);
    http.CAFile = c.WithTestCA ? certificates_.CA : "";
    std::vector<std::string> failures;
    http.OnFailure = [&](TQVHTTP &, const std::string &text) { failures.push_back(text); };
    const std::string expected = std::string("Server certificate rejected: ") + c.Message;
    EXPECT_EQ(Download(URL(c.Server, "/data.bin", c.Host)), expected);
    EXPECT_EQ(failures, std::vector<std::string>{expected});
    EXPECT_TRUE(FilesIn(local.Path()).empty());
  }
}

TEST_F(HTTPSTest, UnreadableCAFileIsAClearError) {
  http.CAFile = local.File("missing.pem");
  EXPECT_EQ(Download(URL(Good, "/data.bin")).rfind("Cannot read CA file " + http.CAFile, 0), 0u);
  EXPECT_TRUE(FilesIn(local.Path()).empty());
}

TEST_F(HTTPSTest, RedirectFromHttpToHttpsIsFollowed) {
  std::vector<std::string> redirects;
  http.OnRedirect = [&](TQVHTTP &, const std::string &url, bool &) { redirects.push_back(url); };
  ASSERT_EQ(Download(URL(Plain, "/to-secure")), "");
  EXPECT_EQ(redirects, std::vector<std::string>{URL(Good, "/data.bin", "localhost")});
  EXPECT_TRUE(local.Read("out.bin") == served_->Data);
}

TEST_F(HTTPSTest, RedirectFromHttpsToHttpIsRefused) {
  EXPECT_EQ(Download(URL(Good, "/to-plain")),
            "Redirect from HTTPS to HTTP refused: " + URL(Plain, "/hello.txt"));
  EXPECT_TRUE(FilesIn(local.Path()).empty());
}

TEST_F(HTTPSTest, TunnelsThroughTheProxyWithConnect) {
  http.ProxyHost = "127.0.0.1";
  http.ProxyPort = proxyPort_;
  ASSERT_EQ(Download(URL(Good, "/data.bin", "localhost")), "");
  EXPECT_TRUE(local.Read("out.bin") == served_->Data);
  // The request inside the tunnel names only the path; the proxy saw CONNECT.
  EXPECT_EQ(http.RequestHeader.front(), "GET /data.bin HTTP/1.0");
  EXPECT_NE(ReadAll(folder_->File("tinyproxy.log"))
                .find("CONNECT localhost:" + std::to_string(ports_[Good])),
            std::string::npos);
  // The certificate is still checked at the far end of the tunnel.
  EXPECT_EQ(Download(URL(Expired, "/data.bin")),
            "Server certificate rejected: certificate has expired");
}

// A body without a length ends with the connection; over TLS only the
// server's end-of-data message tells that end from a cut. A small Python TLS
// server sends 100000 bytes without a length, then ends properly (/clean)
// or drops the TCP connection without that message (/cut).
TEST_F(HTTPSTest, BodyWithoutLengthNeedsTheTLSEnd) {
  const std::string python = FindProgram("python3");
  if (python.empty()) QV_SKIP_OR_FAIL_IN_CI("python3 is not installed");
  const std::string script = local.Write("server.py", R"(import socket, ssl, sys
port, certificate, key = int(sys.argv[1]), sys.argv[2], sys.argv[3]
context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
context.load_cert_chain(certificate, key)
listener = socket.create_server(("127.0.0.1", port))
while True:
    plain, _ = listener.accept()
    try:
        tls = context.wrap_socket(plain, server_side=True)
        request = b""
        while b"\r\n\r\n" not in request:
            request += tls.recv(4096)
        tls.sendall(b"HTTP/1.0 200 OK\r\n\r\n" + b"x" * 100000)
        if b" /clean " in request:
            tls.unwrap()
        tls.close()
    except (OSError, ssl.SSLError):
        pass
)");
  TempDir serverFolder;
  const int port = FreePort();
  TServerProcess server;
  const std::string failure = server.Start(
      {python, script, std::to_string(port), folder_->File("good.pem"), folder_->File("good.key")},
      port, serverFolder.File("server.log"));
  if (!failure.empty()) QV_SKIP_OR_FAIL_IN_CI("python TLS server could not start: " + failure);
  const std::string base = "https://127.0.0.1:" + std::to_string(port);
  ASSERT_EQ(Download(base + "/clean"), "");
  EXPECT_EQ(local.Read("out.bin"), std::string(100000, 'x'));
  std::filesystem::remove(local.File("out.bin"));
  EXPECT_EQ(Download(base + "/cut"), "Secure connection cut off without its end");
  EXPECT_EQ(FilesIn(local.Path()), std::vector<std::string>{"server.py"});
}

#ifdef QVFETCH_PATH
TEST_F(HTTPSTest, QvfetchTakesHttpsURLsAndACAFile) {
  const auto run = [](const std::string &arguments) {
    const int status =
        std::system((std::string(QVFETCH_PATH) + " " + arguments + " --quiet 2>/dev/null").c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  };
  EXPECT_EQ(
      run(URL(Good, "/data.bin") + " -o " + local.File("q.bin") + " --cacert " + certificates_.CA),
      0);
  EXPECT_TRUE(local.Read("q.bin") == served_->Data);
  EXPECT_EQ(run(URL(Good, "/data.bin") + " -o " + local.File("n.bin")), 1); // CA not trusted
  EXPECT_EQ(run(URL(Expired, "/data.bin") + " -o " + local.File("e.bin") + " --cacert " +
                certificates_.CA),
            1);
  EXPECT_EQ(FilesIn(local.Path()), std::vector<std::string>{"q.bin"});
}
#endif
