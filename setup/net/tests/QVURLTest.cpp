// Tests of TQVURL: splitting URLs into their parts, the errors for bad URLs,
// joining and percent-encoding.
#include "setup/net/QVURL.h"

#include "setup/net/QVSocket.h"

#include <gtest/gtest.h>

namespace {
// Joins every part into one string, so each table row checks all six fields in a single
// comparison; an empty user name or password shows as "user=" or "pass=" with nothing after it.
std::string Dump(const TQVURLParts &p) {
  return p.Scheme + " user=" + p.UserName + " pass=" + p.Password + " host=" + p.Host +
         " port=" + std::to_string(p.Port) + " path=" + p.Path;
}

// Returns the message of the EQVSocketError that Split throws, or "no error" if Split accepts the
// URL, so a URL that is wrongly accepted shows up as a plain mismatch. An exception of any other
// type is not caught and fails the test.
std::string SplitError(const std::string &url) {
  try {
    TQVURL::Split(url);
  } catch (const EQVSocketError &e) {
    return e.what();
  }
  return "no error";
}
} // namespace

TEST(QVURLTest, SplitsIntoParts) {
  const struct {
    const char *Name, *URL, *Expected;
  } table[] = {
      {"defaults", "http://example.test", "http user= pass= host=example.test port=80 path=/"},
      {"port and path", "http://127.0.0.1:8080/a/b.zip",
       "http user= pass= host=127.0.0.1 port=8080 path=/a/b.zip"},
      {"no scheme means http", "example.test/x",
       "http user= pass= host=example.test port=80 path=/x"},
      {"scheme in upper case", "HTTP://h/", "http user= pass= host=h port=80 path=/"},
      {"query kept, fragment dropped", "http://h/p?a=1#frag",
       "http user= pass= host=h port=80 path=/p?a=1"},
      {"query without path", "http://h?q", "http user= pass= host=h port=80 path=/?q"},
      {"ftp with credentials", "ftp://bob:s%40cret@h:2121/pub/f",
       "ftp user=bob pass=s@cret host=h port=2121 path=/pub/f"},
      {"ftp default port", "ftp://h/f", "ftp user= pass= host=h port=21 path=/f"},
      {"https default port", "https://h/f", "https user= pass= host=h port=443 path=/f"},
      {"https in upper case", "HTTPS://h:8443/f", "https user= pass= host=h port=8443 path=/f"},
      {"IPv6 literal", "http://[::1]:81/", "http user= pass= host=::1 port=81 path=/"},
  };
  for (const auto &c : table) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(Dump(TQVURL::Split(c.URL)), c.Expected);
  }
}

TEST(QVURLTest, RefusesBadURLsWithTheirMessages) {
  const struct {
    const char *Name;
    // A std::string rather than a char pointer, so the NUL row can keep its embedded byte; that
    // row builds it with an explicit length of 12 because a literal would end at the '\0'.
    std::string URL;
    const char *Message;
  } table[] = {
      {"empty", "", "Empty URL"},
      {"other scheme", "gopher://h/", "Unsupported protocol"},
      {"CR LF smuggling a header", "http://h/a\r\nX-Evil: 1", "Invalid character in URL"},
      {"bare LF", "http://h/a\nb", "Invalid character in URL"},
      {"space", "http://h/a b", "Invalid character in URL"},
      {"NUL byte", std::string("http://h/a\0b", 12), "Invalid character in URL"},
      {"no host", "http:///path", "Invalid host in URL"},
      {"port zero", "http://h:0/", "Invalid port in URL"},
      {"port too large", "http://h:65536/", "Invalid port in URL"},
      {"port not a number", "http://h:8o/", "Invalid port in URL"},
      {"empty port", "http://h:/", "Invalid port in URL"},
      {"negative port", "http://h:-1/", "Invalid port in URL"},
  };
  for (const auto &c : table) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(SplitError(c.URL), c.Message);
  }
}

TEST(QVURLTest, JoinsWithoutDefaultPortOrCredentials) {
  EXPECT_EQ(TQVURL::Join(TQVURL::Split("http://u:p@h:80/x")), "http://h/x");
  EXPECT_EQ(TQVURL::Join(TQVURL::Split("http://h:8080/x?y")), "http://h:8080/x?y");
  EXPECT_EQ(TQVURL::Join(TQVURL::Split("ftp://h:21/f")), "ftp://h/f");
  EXPECT_EQ(TQVURL::Join(TQVURL::Split("https://h:443/f")), "https://h/f");
  EXPECT_EQ(TQVURL::Join(TQVURL::Split("https://h:80/f")), "https://h:80/f");
}

// Encode escapes a space, '/' and bytes above 0x7F with upper-case hex, and keeps '~'. The second
// argument lists characters to leave as they are. Decode accepts lower-case hex ("%2f") and copies
// a cut-off or malformed escape unchanged.
TEST(QVURLTest, PercentEncodesAndDecodes) {
  EXPECT_EQ(TQVURL::Encode("a b/c~d\xE9"), "a%20b%2Fc~d%E9");
  EXPECT_EQ(TQVURL::Encode("a b/c", "/"), "a%20b/c");
  EXPECT_EQ(TQVURL::Decode("a%20b%2fc%E9"), "a b/c\xE9");
  EXPECT_EQ(TQVURL::Decode("100%"), "100%");   // cut-off escape stays
  EXPECT_EQ(TQVURL::Decode("%zz%4"), "%zz%4"); // malformed escapes stay
}
