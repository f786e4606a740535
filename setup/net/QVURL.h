// TQVURL: percent-encoding of URL parts and the split of http://, https:// and ftp://
// URLs into scheme, credentials, host, port and path.
#pragma once

#include <string>
#include <string_view>

struct TQVURLParts {
  std::string Scheme;             // "http", "https" or "ftp", lower case
  std::string UserName, Password; // from "user:password@", percent-decoded
  std::string Host;
  int Port = 0;     // the scheme's default when the URL names none
  std::string Path; // "/" at least; the query stays part of it
};

class TQVURL {
public:
  // Percent-encodes every byte except letters, digits and "-._~"; keep lists
  // further bytes that stay as they are (for instance "/" for a path).
  static std::string Encode(std::string_view text, std::string_view keep = {});
  // "%hh" sequences become their byte; malformed ones stay as they are.
  static std::string Decode(std::string_view text);

  // Splits url; a URL without a scheme is taken as http. Raises EQVSocketError
  // with "Empty URL", "Unsupported protocol", "Invalid character in URL" (control bytes such as CR
  // and LF, spaces), "Invalid host in URL" or "Invalid port in URL".
  static TQVURLParts Split(std::string_view url);
  // "scheme://host[:port]path" without credentials; the port only when it is
  // not the scheme's default.
  static std::string Join(const TQVURLParts &parts);
  static int DefaultPort(std::string_view scheme);
};
