// The Download Assistant's registry values: proxy settings checked and
// applied, the catalogue server's address, the reminder options.
#include "setup/catalogue/QVDlSettings.h"

#include "foundation/QVDates.h"
#include "foundation/QVRegistry.h"
#include "setup/net/QVFTP.h"
#include "setup/net/QVHTTP.h"
#include "testsupport/TestSupport.h"

#include <gtest/gtest.h>

TEST(QVDlSettingsTest, ProxySettingsRoundTripAndApply) {
  PrivateHome home;
  TQVProxySettings proxy;
  // With nothing stored, Load still succeeds and leaves the proxy disabled; it returns false only
  // for a stored value it cannot read.
  EXPECT_TRUE(proxy.Load());
  EXPECT_FALSE(proxy.Enabled);
  proxy.Enabled = true;
  proxy.HTTPHost = "proxy.lan";
  proxy.HTTPPort = 3128;
  proxy.FTPHost = "ftpgate";
  proxy.FTPPort = 2121;
  proxy.Save();
  TQVProxySettings loaded;
  ASSERT_TRUE(loaded.Load());
  EXPECT_TRUE(loaded.Enabled);
  EXPECT_EQ(loaded.HTTPHost, "proxy.lan");
  EXPECT_EQ(loaded.FTPPort, 2121);
  TQVHTTP http, counter;
  TQVFTP ftp;
  // The HTTP proxy goes to both TQVHTTP clients, and the FTP proxy goes to the FTP client.
  loaded.Apply(http, counter, ftp);
  EXPECT_EQ(http.ProxyHost + ":" + std::to_string(http.ProxyPort), "proxy.lan:3128");
  EXPECT_EQ(counter.ProxyHost + ":" + std::to_string(counter.ProxyPort), "proxy.lan:3128");
  EXPECT_EQ(ftp.ProxyHost + ":" + std::to_string(ftp.ProxyPort), "ftpgate:2121");
  loaded.Enabled = false;
  // Applying a disabled proxy clears every host and sets every port to 0, so a proxy applied
  // earlier does not linger.
  loaded.Apply(http, counter, ftp);
  EXPECT_EQ(http.ProxyHost + ftp.ProxyHost, "");
  EXPECT_EQ(http.ProxyPort + counter.ProxyPort + ftp.ProxyPort, 0);

  // A value of the wrong type: the proxy stays disabled.
  TQVRegistry reg;
  reg.OpenKey(kQVAssistantKey, false);
  // A port stored as a string instead of a number makes Load return false and fall back to
  // disabled, although Enabled is still stored as true.
  reg.WriteString("ProxyPortHTTP", "3128");
  EXPECT_FALSE(loaded.Load());
  EXPECT_FALSE(loaded.Enabled);
}

TEST(QVDlSettingsTest, ProxyProblems) {
  struct Case {
    const char *name;
    bool enabled;
    std::string http;
    int httpPort;
    std::string ftp;
    int ftpPort;
    std::string problem;
  } cases[] = {
      {"disabled, anything goes", false, "a b", -1, "", 0, ""},
      {"HTTP only", true, "proxy", 8080, "", 0, ""},
      {"no server", true, "", 0, "", 0, "The proxy is enabled without a server"},
      {"space in host", true, "a b", 80, "", 0, "The HTTP proxy \"a b\" is not a host name"},
      {"a URL, not a host", true, "http://p", 80, "", 0,
       "The HTTP proxy \"http://p\" is not a host name"},
      {"port 0", true, "p", 0, "", 0, "The HTTP proxy port 0 is not 1 to 65535"},
      {"FTP port too high", true, "", 0, "f", 70000, "The FTP proxy port 70000 is not 1 to 65535"},
  };
  // With the proxy disabled nothing is checked. Once enabled, at least one host must be set, and a
  // host may hold no space or scheme. Only a set host's port must lie from 1 to 65535, so an
  // unused FTP port 0 passes.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    TQVProxySettings p;
    p.Enabled = c.enabled;
    p.HTTPHost = c.http;
    p.HTTPPort = c.httpPort;
    p.FTPHost = c.ftp;
    p.FTPPort = c.ftpPort;
    EXPECT_EQ(p.Problem(), c.problem);
  }
}

TEST(QVDlSettingsTest, CatalogueServerAddresses) {
  PrivateHome home;
  // A value that is absent reads as an empty address.
  EXPECT_EQ(ReadCatalogueServer(), "");
  {
    TQVRegistry reg;
    reg.OpenKey(kQVAssistantKey, true);
    reg.WriteString("CatalogueServer", "http://maker:8080");
  }
  EXPECT_EQ(ReadCatalogueServer(), "http://maker:8080");
  struct Case {
    const char *url, *problem;
  } cases[] = {
      {"http://maker:8080", ""},
      {"https://maker/", ""},
      {"", "No catalogue server is set (the value CatalogueServer or --server URL)"},
      {"maker:8080", "The catalogue server \"maker:8080\" is not an http:// or https:// address"},
      {"http://maker/toc", "The catalogue server \"http://maker/toc\" holds a path; give only "
                           "scheme, host and port"},
      {"http://ma ker", "The catalogue server \"http://ma ker\" is not an address: Invalid "
                        "character in URL"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(CatalogueServerProblem(c.url), c.problem) << c.url;
  // Trailing slashes are cut off, however many there are.
  EXPECT_EQ(TrimServer("http://maker//"), "http://maker");
}

TEST(QVDlSettingsTest, ReminderOptions) {
  PrivateHome home;
  const double now = EncodeDate(2024, 11, 15) + 0.5;
  TQVReminderOptions options;
  options.Load(now);
  EXPECT_EQ(options.Started, now); // missing: now, and written back
  EXPECT_EQ(options.StartOptions, 1);
  {
    TQVRegistry reg;
    ASSERT_TRUE(reg.OpenKeyReadOnly(kQVAssistantKey));
    EXPECT_EQ(reg.ReadDateTime("Started"), now);
    EXPECT_EQ(reg.ReadInteger("StartOptions"), 1);
    reg.OpenKey(kQVAssistantKey, false);
    reg.WriteInteger("StartOptions", 7);
  }
  // A later Load keeps the stored start. The out-of-range option 7 is replaced by 1, both in
  // memory and in the registry.
  options.Load(now + 40);
  EXPECT_EQ(options.Started, now);    // kept
  EXPECT_EQ(options.StartOptions, 1); // 7 shown and saved as 1
  {
    TQVRegistry reg;
    ASSERT_TRUE(reg.OpenKeyReadOnly(kQVAssistantKey));
    EXPECT_EQ(reg.ReadInteger("StartOptions"), 1);
  }
  // Counted from a start in month 11, options 0 to 3 put the reminder one, three, six and twelve
  // months later: in month 12, then in months 2, 5 and 11 of the next year. Option 4 means no
  // reminder.
  const std::pair<int, int> months[] = {{0, 12}, {1, 2}, {2, 5}, {3, 11}};
  for (const auto &[option, month] : months) {
    options.StartOptions = option;
    EXPECT_EQ(options.NextReminder(), LongMonthName(month)) << option;
  }
  options.StartOptions = 4;
  EXPECT_EQ(options.NextReminder(), "Never");
}
