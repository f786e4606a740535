// TQVBase64: Base64 (RFC 4648 alphabet, with padding), used for Basic
// authentication.
#pragma once

#include <optional>
#include <string>
#include <string_view>

class TQVBase64 {
public:
  static std::string Encode(std::string_view bytes);
  // The decoded bytes, or nothing when text is not padded Base64.
  static std::optional<std::string> Decode(std::string_view text);
};
