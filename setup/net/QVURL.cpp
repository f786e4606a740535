// TQVURL: percent-encoding of URL parts and the split of http:// and ftp://
// URLs into scheme, credentials, host, port and path.
#include "setup/net/QVURL.h"

#include "setup/net/QVSocket.h"

#include <algorithm>
#include <cctype>

namespace {
// Maps one hex digit of either case to 0 to 15, and anything else to -1, which Decode reads as a
// malformed escape.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Goes through unsigned char because std::tolower on a negative char value is undefined, and bytes
// above 0x7F are negative where char is signed.
std::string Lower(std::string_view text) {
  std::string out(text);
  for (char &c : out)
    c = char(std::tolower(static_cast<unsigned char>(c)));
  return out;
}
} // namespace

// Uses upper-case hex digits: a space becomes "%20", and the byte 0xE9 becomes "%E9" (high nibble
// 14 gives 'E', low nibble 9 gives '9'). The reserve is only a minimum, since each escaped byte
// takes three characters.
std::string TQVURL::Encode(std::string_view text, std::string_view keep) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    const auto b = static_cast<unsigned char>(c);
    if (std::isalnum(b) || c == '-' || c == '.' || c == '_' || c == '~' ||
        keep.find(c) != std::string_view::npos) {
      out += c;
    } else {
      out += '%';
      out += kHex[b >> 4];
      out += kHex[b & 15];
    }
  }
  return out;
}

std::string TQVURL::Decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // An escape needs two more characters. So "%41" gives "A", while a trailing "%4", or "%zz", is
    // copied byte by byte as it stands.
    if (text[i] == '%' && i + 2 < text.size()) {
      const int high = HexValue(text[i + 1]), low = HexValue(text[i + 2]);
      if (high >= 0 && low >= 0) {
        out += char(high * 16 + low);
        i += 2;
        continue;
      }
    }
    out += text[i];
  }
  return out;
}

// Any scheme other than "ftp" and "https" gets 80, http included.
int TQVURL::DefaultPort(std::string_view scheme) {
  if (scheme == "ftp") return 21;
  if (scheme == "https") return 443;
  return 80;
}

TQVURLParts TQVURL::Split(std::string_view url) {
  if (url.empty()) throw EQVSocketError(kQVEmptyURL);
  // Control bytes would let a caller's URL smuggle extra request or command
  // lines; a space would end the request line early.
  for (const char c : url)
    if (static_cast<unsigned char>(c) < 0x21 || c == 0x7F)
      throw EQVSocketError(kQVInvalidURLCharacter);

  TQVURLParts parts;
  std::string_view rest = url;
  const auto schemeEnd = rest.find("://");
  if (schemeEnd != std::string_view::npos) {
    parts.Scheme = Lower(rest.substr(0, schemeEnd));
    rest.remove_prefix(schemeEnd + 3);
  } else {
    parts.Scheme = "http";
  }
  if (parts.Scheme != "http" && parts.Scheme != "https" && parts.Scheme != "ftp")
    throw EQVSocketError(kQVUnsupportedProtocol);

  // The authority ends at the first "/", "?" or "#", so "host?x=1" gets the path "/?x=1" and
  // "host#f" gets the path "/".
  const auto pathStart = rest.find_first_of("/?#");
  std::string_view authority = rest.substr(0, pathStart);
  parts.Path = pathStart == std::string_view::npos ? "/" : std::string(rest.substr(pathStart));
  if (parts.Path[0] != '/') parts.Path.insert(0, "/");
  // A fragment is never sent to the server.
  if (const auto hash = parts.Path.find('#'); hash != std::string::npos) parts.Path.resize(hash);

  // The last "@" ends the credentials, and the first ":" in them ends the user name, so a password
  // may hold ":". Without a ":" the password stays empty.
  if (const auto at = authority.rfind('@'); at != std::string_view::npos) {
    const std::string_view credentials = authority.substr(0, at);
    const auto colon = credentials.find(':');
    parts.UserName = Decode(credentials.substr(0, colon));
    if (colon != std::string_view::npos) parts.Password = Decode(credentials.substr(colon + 1));
    authority.remove_prefix(at + 1);
  }

  std::string_view portText;
  // Brackets keep the colons of an IPv6 address from being read as the port separator. "[]" leaves
  // an empty host, which is refused below.
  if (!authority.empty() && authority[0] == '[') { // an IPv6 literal
    const auto close = authority.find(']');
    if (close == std::string_view::npos) throw EQVSocketError(kQVInvalidHost);
    parts.Host = std::string(authority.substr(1, close - 1));
    const std::string_view after = authority.substr(close + 1);
    if (!after.empty()) {
      if (after[0] != ':') throw EQVSocketError(kQVInvalidHost);
      portText = after.substr(1);
      if (portText.empty()) throw EQVSocketError(kQVInvalidPort);
    }
  } else {
    // Without brackets the first colon splits, so a bare "::1" gives an empty host and raises.
    const auto colon = authority.find(':');
    parts.Host = std::string(authority.substr(0, colon));
    if (colon != std::string_view::npos) {
      portText = authority.substr(colon + 1);
      if (portText.empty()) throw EQVSocketError(kQVInvalidPort);
    }
  }
  if (parts.Host.empty()) throw EQVSocketError(kQVInvalidHost);
  parts.Port = DefaultPort(parts.Scheme);
  if (!portText.empty()) {
    // Allowing at most five digits keeps std::stoi from overflowing. "99999" still fails the range
    // check and "0" fails the lower bound, while "00080" passes as 80.
    if (portText.size() > 5 ||
        !std::all_of(portText.begin(), portText.end(), [](char c) { return c >= '0' && c <= '9'; }))
      throw EQVSocketError(kQVInvalidPort);
    parts.Port = std::stoi(std::string(portText));
    if (parts.Port < 1 || parts.Port > 65535) throw EQVSocketError(kQVInvalidPort);
  }
  return parts;
}

std::string TQVURL::Join(const TQVURLParts &parts) {
  std::string out = parts.Scheme + "://";
  out += parts.Host.find(':') != std::string::npos ? "[" + parts.Host + "]" : parts.Host;
  if (parts.Port != DefaultPort(parts.Scheme)) out += ":" + std::to_string(parts.Port);
  return out + parts.Path;
}
