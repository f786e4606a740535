// The text conversions of spelling, on the C library's iconv: the editors'
// UTF-16 to a dictionary's own encoding (the SET line of a Hunspell .aff, the
// first line of a MyThes index) and back, and UTF-8 for the personal word
// list and the screen's messages.
//
// Encodings are named as dictionaries name them: "UTF-8", "ISO8859-1",
// "ISO8859-15", "KOI8-R", "microsoft-cp1251", "TIS620-2533"; the names iconv
// does not know are mapped to the ones it does.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

// "The encoding <name> of <what> is not supported."
class ESpellEncoding : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

class TSpellCodec {
public:
  // Raises ESpellEncoding when the system cannot convert encoding; what says
  // whose encoding it is in the message.
  explicit TSpellCodec(const std::string &encoding, const std::string &what = "the dictionary");
  ~TSpellCodec();
  TSpellCodec(const TSpellCodec &) = delete;
  TSpellCodec &operator=(const TSpellCodec &) = delete;

  const std::string &Encoding() const { return encoding_; }
  // text in the encoding; false when it holds a character that the encoding
  // lacks (such a word cannot be in the dictionary).
  bool Encode(std::u16string_view text, std::string &out);
  // Bytes of the encoding as UTF-16; a byte that is no character becomes
  // U+FFFD.
  std::u16string Decode(std::string_view bytes);

private:
  std::string encoding_;
  void *toEncoding_;   // iconv_t
  void *fromEncoding_; // iconv_t
};

// UTF-8 and UTF-16; invalid input becomes U+FFFD.
std::string Utf16ToUtf8(std::u16string_view text);
std::u16string Utf8ToUtf16(std::string_view text);
