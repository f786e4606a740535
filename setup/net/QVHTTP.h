// TQVHTTP: HTTP/1.0 GET and HEAD on TQVSocket, over TLS for https:// URLs
// (through a proxy by CONNECT), with proxy, Basic
// authentication, cookies carried into redirects and the reply body written to
// a file or kept in memory; TQVHTTPReplyParser reads the reply header.
#pragma once

#include "foundation/QVLimits.h"

#include "setup/net/QVSocket.h"
#include "setup/net/QVURL.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// Reads a reply header line by line: the status line, then header lines up to
// the empty line. Malformed or oversized input raises EQVSocketError.
class TQVHTTPReplyParser {
public:
  static constexpr std::size_t kMaxHeaderBytes = kQVMaxHTTPHeaderBytes;
  static constexpr std::size_t kMaxHeaderLines = kQVMaxHTTPHeaderLines;

  // True once the empty line that ends the header has been fed.
  bool Feed(std::string_view line);
  bool Complete() const { return complete_; }

  std::string StatusLine;
  int StatusCode = 0;
  std::string Location;
  std::string Cookie;              // of the last Set-Cookie, without its attributes
  std::int64_t ContentLength = -1; // -1: none given
  std::string TransferEncoding;    // lower case, the header lines joined by ", "
  std::vector<std::string> Lines;  // the whole header, status line first

private:
  std::size_t bytes_ = 0;
  bool complete_ = false;
};

class TQVHTTP : public TQVSocket {
public:
  using TNotify = std::function<void(TQVHTTP &)>;
  using TFailure = std::function<void(TQVHTTP &, const std::string &)>;
  using TRedirect = std::function<void(TQVHTTP &, const std::string &url, bool &cancel)>;

  static constexpr int kMaxRedirects = 10;
  // Replies 299, 304 to 306 and 309 to 399 repeat the request this many
  // times in all.
  static constexpr int kMaxRepeats = 3;

  TQVHTTP();

  std::string URL;
  std::string Method = "GET";
  std::vector<std::string> RequestHeader; // built for each request; OnAboutToSend may edit it
  std::string Cookie, Referer, UserName, Password;
  // With InputFileMode the file the reply body is written to; otherwise,
  // after a transaction, the reply body itself.
  std::string Body = "Default.htm";
  std::string Header = "Head.txt"; // written with HeaderFileMode
  bool InputFileMode = false;
  bool HeaderFileMode = false;
  std::int64_t MaxBodyInMemory = 64 * 1024 * 1024;

  int StatusCode() const { return statusCode_; }
  const std::string &Location() const { return location_; }
  const std::vector<std::string> &ReplyHeader() const { return replyHeader_; }

  TNotify OnSuccess, OnAuthenticationNeeded, OnAboutToSend;
  TFailure OnFailure;
  TRedirect OnRedirect;

  // One complete transaction, following redirects. Every failure (no
  // connection, a bad reply, status 400 and above, a short body) fires
  // OnFailure and is raised as EQVSocketError.
  void Get(const std::string &url);
  void Head(const std::string &url);

  // The request lines for url as they would be sent now (without the final
  // empty line); raises the URL errors of TQVURL::Split.
  std::vector<std::string> BuildRequest(const std::string &url) const;
  // The URL a Location value leads to from the URL currently requested.
  static std::string ResolveLocation(const std::string &location, const std::string &fromURL);

private:
  void Transact(const std::string &url);
  // Asks the proxy (connected) for a tunnel to the URL's server; a refusal
  // raises "Proxy refused the tunnel: " + its status line.
  void OpenTunnel(const TQVURLParts &parts);
  void ReceiveBody(std::int64_t contentLength, bool chunked);
  void CaptureChunked(const std::function<void(const char *, std::size_t)> &sink);

  int statusCode_ = 0;
  std::string location_;
  std::vector<std::string> replyHeader_;
  std::string redirectCookie_; // from the last reply, for a redirect to the same server
};
