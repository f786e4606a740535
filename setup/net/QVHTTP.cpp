// TQVHTTP: HTTP/1.0 GET and HEAD on TQVSocket, with proxy, Basic
// authentication, cookies carried into redirects and the reply body written to
// a file or kept in memory; TQVHTTPReplyParser reads the reply header.
#include "setup/net/QVHTTP.h"

#include "platform/UniqueFd.h"
#include "setup/net/QVBase64.h"
#include "setup/net/QVChunked.h"
#include "setup/net/QVURL.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {
std::string Upper(std::string_view text) {
  std::string out(text);
  for (char &c : out)
    c = char(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

std::string_view TrimView(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
    text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
    text.remove_suffix(1);
  return text;
}

bool StartsWithUpper(std::string_view line, std::string_view name) {
  return line.size() >= name.size() && Upper(line.substr(0, name.size())) == name;
}

std::string HostPort(const TQVURLParts &parts) {
  std::string host =
      parts.Host.find(':') != std::string::npos ? "[" + parts.Host + "]" : parts.Host;
  if (parts.Port != TQVURL::DefaultPort(parts.Scheme)) host += ":" + std::to_string(parts.Port);
  return host;
}

} // namespace

// ---- TQVHTTPReplyParser

bool TQVHTTPReplyParser::Feed(std::string_view line) {
  if (complete_) return true;
  bytes_ += line.size() + 2;
  if (bytes_ > kMaxHeaderBytes || Lines.size() >= kMaxHeaderLines)
    throw EQVSocketError(kQVHeaderTooLarge);
  if (Lines.empty()) {
    // "HTTP/1.x ddd reason"; the code is the second space-separated field.
    if (!StartsWithUpper(line, "HTTP/")) throw EQVSocketError(kQVInvalidReply);
    const auto space = line.find(' ');
    if (space == std::string_view::npos) throw EQVSocketError(kQVInvalidReply);
    std::string_view rest = line.substr(space + 1);
    while (!rest.empty() && rest.front() == ' ')
      rest.remove_prefix(1);
    const std::string_view code = rest.substr(0, rest.find(' '));
    if (code.size() != 3 || !std::isdigit(static_cast<unsigned char>(code[0])) ||
        !std::isdigit(static_cast<unsigned char>(code[1])) ||
        !std::isdigit(static_cast<unsigned char>(code[2])))
      throw EQVSocketError(kQVInvalidReply);
    StatusCode = (code[0] - '0') * 100 + (code[1] - '0') * 10 + (code[2] - '0');
    StatusLine = std::string(line);
    Lines.emplace_back(line);
    return false;
  }
  if (line.empty()) {
    complete_ = true;
    return true;
  }
  Lines.emplace_back(line);
  if (StartsWithUpper(line, "SET-COOKIE:")) {
    // Only "name=value" goes back; the attributes (path, expiry) are for the
    // client's own bookkeeping.
    const std::string_view value = TrimView(line.substr(11));
    Cookie = std::string(TrimView(value.substr(0, value.find(';'))));
  } else if (StartsWithUpper(line, "LOCATION:")) {
    Location = std::string(TrimView(line.substr(9)));
  } else if (StartsWithUpper(line, "TRANSFER-ENCODING:")) {
    std::string value(TrimView(line.substr(18)));
    for (char &c : value)
      c = char(std::tolower(static_cast<unsigned char>(c)));
    TransferEncoding += (TransferEncoding.empty() ? "" : ", ") + value;
  } else if (StartsWithUpper(line, "CONTENT-LENGTH:")) {
    const std::string_view digits = TrimView(line.substr(15));
    // 18 digits always fit in 63 bits; anything else (a sign, a 20-digit
    // number, garbage) is a broken or hostile server.
    if (digits.empty() || digits.size() > 18) throw EQVSocketError(kQVInvalidContentLength);
    std::int64_t value = 0;
    for (const char c : digits) {
      if (c < '0' || c > '9') throw EQVSocketError(kQVInvalidContentLength);
      value = value * 10 + (c - '0');
    }
    // Two different lengths leave the body's end open to interpretation.
    if (ContentLength >= 0 && ContentLength != value) throw EQVSocketError(kQVInvalidContentLength);
    ContentLength = value;
  }
  return false;
}

// ---- TQVHTTP

TQVHTTP::TQVHTTP() {
  Port = 80;
}

void TQVHTTP::Get(const std::string &url) {
  Method = "GET";
  Transact(url);
}

void TQVHTTP::Head(const std::string &url) {
  Method = "HEAD";
  Transact(url);
}

std::vector<std::string> TQVHTTP::BuildRequest(const std::string &url) const {
  const TQVURLParts parts = TQVURL::Split(url);
  if (parts.Scheme != "http" && parts.Scheme != "https")
    throw EQVSocketError(kQVUnsupportedProtocol);
  for (const std::string *field : {&Cookie, &Referer, &UserName, &Password, &Method})
    if (field->find_first_of("\r\n") != std::string::npos) throw EQVSocketError(kQVInvalidCommand);

  // An https request goes through the proxy's tunnel straight to the
  // server, so it names only the path, as to the server itself.
  const bool viaProxy = !ProxyHost.empty() && parts.Scheme == "http";
  TQVURLParts target = parts;
  target.UserName.clear();
  target.Password.clear();
  std::vector<std::string> lines;
  lines.push_back(Method + " " + (viaProxy ? TQVURL::Join(target) : parts.Path) + " HTTP/1.0");
  if (viaProxy) lines.push_back("Proxy-Connection: Keep-Alive");
  lines.push_back("Host: " + HostPort(parts));
  lines.push_back("Accept: www/source, text/html, video/mpeg, image/jpeg, image/x-tiff");
  lines.push_back("Accept: image/x-rgb, image/x-xbm, image/gif, */*, application/postscript");
  const std::string &cookie = redirectCookie_.empty() ? Cookie : redirectCookie_;
  if (!cookie.empty()) lines.push_back("Cookie: " + cookie);
  if (!Referer.empty()) lines.push_back("Referer: " + Referer);
  const std::string &user = UserName.empty() ? parts.UserName : UserName;
  const std::string &password = UserName.empty() ? parts.Password : Password;
  if (!user.empty() && !password.empty())
    lines.push_back("Authorization: Basic " + TQVBase64::Encode(user + ":" + password));
  return lines;
}

namespace {
// RFC 3986's remove_dot_segments on an absolute path.
std::string RemoveDotSegments(const std::string &path) {
  std::vector<std::string> out;
  std::size_t at = 1; // after the leading "/"
  bool endsInFolder = false;
  while (at <= path.size()) {
    const std::size_t slash = std::min(path.find('/', at), path.size());
    const std::string segment = path.substr(at, slash - at);
    endsInFolder = segment == "." || segment == "..";
    if (segment == "..") {
      if (!out.empty()) out.pop_back();
    } else if (segment != ".") {
      out.push_back(segment);
    }
    at = slash + 1;
  }
  std::string result;
  for (const std::string &segment : out)
    result += "/" + segment;
  if (endsInFolder || result.empty()) result += "/";
  return result;
}
} // namespace

namespace {
// Whether a Location is an absolute URL: it starts with a scheme (a letter,
// then letters, digits, "+", "-" or ".") and ":". "://" further on, in a
// query ("/f?from=http://x/"), makes no URL absolute.
bool HasScheme(const std::string &location) {
  const std::size_t colon = location.find(':');
  if (colon == std::string::npos || colon == 0 ||
      !std::isalpha(static_cast<unsigned char>(location[0])))
    return false;
  for (std::size_t i = 1; i < colon; ++i) {
    const unsigned char c = static_cast<unsigned char>(location[i]);
    if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') return false;
  }
  return true;
}
} // namespace

std::string TQVHTTP::ResolveLocation(const std::string &location, const std::string &fromURL) {
  if (HasScheme(location)) return location;
  const TQVURLParts from = TQVURL::Split(fromURL);
  if (location.rfind("//", 0) == 0) return from.Scheme + ":" + location;
  const std::string base = from.Scheme + "://" + HostPort(from);
  // The requested path without its query, as RFC 3986 resolves against it.
  const std::string path = from.Path.substr(0, from.Path.find('?'));
  if (location.empty()) return base + from.Path;
  if (location[0] == '?') return base + path + location;
  if (location[0] == '#') return base + from.Path;
  const std::size_t queryAt = location.find('?');
  const std::string locationPath = location.substr(0, queryAt);
  const std::string query = queryAt == std::string::npos ? "" : location.substr(queryAt);
  // An absolute path replaces the requested one; a relative one ("x.bin",
  // "sub/x.bin", "../y.zip") continues from the requested path's folder.
  const std::string merged =
      location[0] == '/' ? locationPath : path.substr(0, path.rfind('/') + 1) + locationPath;
  return base + RemoveDotSegments(merged) + query;
}

void TQVHTTP::Transact(const std::string &url) {
  BeginOperation();
  URL = url;
  statusCode_ = 0;
  location_.clear();
  replyHeader_.clear();
  redirectCookie_.clear();
  const std::string savedUser = UserName, savedPassword = Password;
  int redirects = 0, repeats = 0;
  std::string current = url;
  const bool toFile = InputFileMode;
  const std::string bodyFile = Body;
  try {
    for (;;) {
      URL = current;
      const TQVURLParts parts = TQVURL::Split(current);
      Host = parts.Host;
      Port = parts.Port;
      RequestHeader = BuildRequest(current);
      if (OnAboutToSend) OnAboutToSend(*this);
      std::string request;
      for (const std::string &line : RequestHeader) {
        if (line.find_first_of("\r\n") != std::string::npos)
          throw EQVSocketError(kQVInvalidCommand);
        request += line + "\r\n";
      }
      request += "\r\n";

      if (Connected()) TQVSocket::Disconnect();
      Connect();
      if (parts.Scheme == "https") {
        if (!ProxyHost.empty()) OpenTunnel(parts);
        StartTLS(parts.Host);
      }
      SendText(request);
      Status("Waiting for reply");

      TQVHTTPReplyParser reply;
      std::string line;
      while (!reply.Complete()) {
        if (!ReadLine(line)) throw EQVSocketError(kQVIncompleteReply);
        reply.Feed(line);
      }
      statusCode_ = reply.StatusCode;
      location_ = reply.Location;
      replyHeader_ = reply.Lines;
      // A transfer coding frames the body itself and overrides any length
      // (HTTP/1.1); chunked is the one a server may send to any client.
      const bool chunked = reply.TransferEncoding == "chunked";
      if (!reply.TransferEncoding.empty() && !chunked)
        throw EQVSocketError(kQVUnsupportedTransferEncoding + reply.TransferEncoding);
      const std::int64_t contentLength = chunked ? -1 : reply.ContentLength;
      SetBytesExpected(contentLength);
      if (HeaderFileMode) {
        std::ofstream out(Header, std::ios::binary | std::ios::trunc);
        for (const std::string &headerLine : replyHeader_)
          out << headerLine << "\r\n";
        if (!out) throw EQVSocketError("Cannot write " + Header);
      }

      const int code = reply.StatusCode;
      if (code <= 298) {
        const bool noBody = Method == "HEAD" || code < 200 || code == 204;
        if (noBody) {
          if (!toFile) Body.clear();
        } else {
          Body = bodyFile;
          ReceiveBody(contentLength, chunked);
        }
        TQVSocket::Disconnect();
        Status("Transaction Completed");
        if (OnSuccess) OnSuccess(*this);
        return;
      }
      TQVSocket::Disconnect();
      if (code >= 400) {
        if (code == 401 && OnAuthenticationNeeded) OnAuthenticationNeeded(*this);
        throw EQVSocketError("HTTP Error: " + reply.StatusLine);
      }
      // 303 (see other), 307 and 308 (the same request elsewhere) come from
      // HTTP/1.1 servers; for GET and HEAD they mean what 301 and 302 mean.
      if ((code >= 300 && code <= 303) || code == 307 || code == 308) {
        if (++redirects > kMaxRedirects) throw EQVSocketError(kQVTooManyRedirects);
        if (reply.Location.empty()) throw EQVSocketError(kQVRedirectWithoutLocation);
        const std::string next = ResolveLocation(reply.Location, current);
        const TQVURLParts nextParts = TQVURL::Split(next);
        // What was asked for over TLS must not come back in the clear.
        if (parts.Scheme == "https" && nextParts.Scheme != "https")
          throw EQVSocketError(kQVInsecureRedirect + TQVURL::Join(nextParts));
        const bool sameServer = nextParts.Scheme == parts.Scheme && nextParts.Host == parts.Host &&
                                nextParts.Port == parts.Port;
        // Cookies and credentials stay with the server that asked for them.
        redirectCookie_ = sameServer ? reply.Cookie : std::string();
        if (!sameServer) {
          UserName.clear(), Password.clear();
        } else if (UserName.empty() && !parts.UserName.empty()) {
          // Credentials given in the URL go on to the same server's new URL.
          UserName = parts.UserName, Password = parts.Password;
        }
        bool cancel = false;
        if (OnRedirect) OnRedirect(*this, next, cancel);
        if (cancel) {
          UserName = savedUser, Password = savedPassword;
          return;
        }
        current = next;
        repeats = 0;
        continue;
      }
      // 299, 304 to 306 and 309 to 399 are neither success nor failure nor a
      // redirect we follow: ask again, a few times only.
      if (++repeats >= kMaxRepeats) throw EQVSocketError(kQVUnhandledReply + std::to_string(code));
    }
  } catch (const EQVSocketError &error) {
    TQVSocket::Disconnect();
    UserName = savedUser, Password = savedPassword;
    redirectCookie_.clear();
    Body = bodyFile;
    if (OnFailure) OnFailure(*this, error.what());
    throw;
  }
}

void TQVHTTP::OpenTunnel(const TQVURLParts &parts) {
  std::string authority =
      parts.Host.find(':') != std::string::npos ? "[" + parts.Host + "]" : parts.Host;
  authority += ":" + std::to_string(parts.Port);
  Status("Opening a tunnel to " + authority);
  SendText("CONNECT " + authority + " HTTP/1.0\r\nHost: " + authority + "\r\n\r\n");
  TQVHTTPReplyParser reply;
  std::string line;
  while (!reply.Complete()) {
    if (!ReadLine(line)) throw EQVSocketError(kQVIncompleteReply);
    reply.Feed(line);
  }
  if (reply.StatusCode < 200 || reply.StatusCode > 299)
    throw EQVSocketError(kQVProxyTunnelFailed + reply.StatusLine);
}

void TQVHTTP::ReceiveBody(std::int64_t contentLength, bool chunked) {
  SetBytesReceived(0);
  Status("Receiving");
  if (!InputFileMode) {
    if (contentLength > MaxBodyInMemory) throw EQVSocketError(kQVBodyTooLarge);
    std::string text;
    const auto keep = [&](const char *bytes, std::size_t count) {
      if (static_cast<std::int64_t>(text.size() + count) > MaxBodyInMemory)
        throw EQVSocketError(kQVBodyTooLarge);
      text.append(bytes, count);
    };
    if (chunked)
      CaptureChunked(keep);
    else
      Capture(keep, contentLength);
    if (contentLength >= 0 && BytesReceived() < contentLength)
      throw EQVSocketError(std::string(kQVTransferIncomplete) + " (" +
                           std::to_string(BytesReceived()) + " of " +
                           std::to_string(contentLength) + " bytes)");
    Body = std::move(text);
    return;
  }
  const std::string file = Body;
  // A device or pipe (such as /dev/null) is written as it is. A file is
  // received into a temporary file beside it that replaces it only when the
  // whole body arrived, so a failed download leaves the old file untouched.
  struct stat st {};
  const bool special = ::stat(file.c_str(), &st) == 0 && !S_ISREG(st.st_mode);
  std::string target = file;
  qvos::TUniqueFd fd;
  if (special) {
    fd.Reset(::open(file.c_str(), O_WRONLY | O_CLOEXEC));
  } else {
    for (int attempt = 0; attempt < 100 && !fd.Valid(); ++attempt) {
      target = file + ".part" + std::to_string(::getpid()) + "-" + std::to_string(attempt);
      fd.Reset(::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
      if (!fd.Valid() && errno != EEXIST) break;
    }
  }
  if (!fd.Valid()) throw EQVSocketError("Cannot create " + file + ": " + std::strerror(errno));
  try {
    if (chunked)
      CaptureChunked(
          [&](const char *bytes, std::size_t count) { WriteToFile(fd.Get(), bytes, count, file); });
    else
      CaptureToFile(fd.Get(), file, contentLength);
    if (contentLength >= 0 && BytesReceived() < contentLength)
      throw EQVSocketError(std::string(kQVTransferIncomplete) + " (" +
                           std::to_string(BytesReceived()) + " of " +
                           std::to_string(contentLength) + " bytes)");
    if (const int error = fd.Close())
      throw EQVSocketError("Cannot write " + file + ": " + std::strerror(error));
    if (!special && ::rename(target.c_str(), file.c_str()) != 0)
      throw EQVSocketError("Cannot write " + file + ": " + std::strerror(errno));
  } catch (...) {
    // A cut-off body must not pass for the file; HTTP has no resume.
    fd.Reset();
    if (!special) ::unlink(target.c_str());
    throw;
  }
}

void TQVHTTP::CaptureChunked(const std::function<void(const char *, std::size_t)> &sink) {
  TQVChunkedDecoder decoder;
  Capture([&](const char *bytes, std::size_t count) { decoder.Feed(bytes, count, sink); },
          [&] { return decoder.Done(); });
  // The stream closed before the zero-size chunk: the body is cut short.
  if (!decoder.Done()) throw EQVSocketError(kQVTransferIncomplete);
}
