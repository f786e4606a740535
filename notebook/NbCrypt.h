// The data-file cipher: a key from the pad and the password, XOR over the text
// padded to a multiple of 7, plain files recognised by their record marker.
#pragma once

#include "foundation/QVLimits.h"

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>

// A data file whose text does not begin with a record: a wrong password or
// damaged bytes. The message is the language text RSInvalidPWdCrypted.
class ENbDataCrypt : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// The 223 letters and digits every key is built from.
std::string_view NbCipherPad();

// Pad character i, then password character i, for i below min(password length,
// 223): 2 bytes per password character, at most 446. Empty for no password.
std::string NbCipherKey(std::string_view password);

// XORs bytes in place with key byte (offset + i) mod key length. An empty key
// leaves the bytes as they are.
void NbXorInPlace(char *bytes, std::size_t count, std::string_view key, std::size_t offset = 0);

// The file bytes for a text: the text itself without a password, else the text
// extended with NUL bytes to a multiple of 7 and enciphered.
std::string NbEncipher(std::string text, std::string_view password);

// The text of file bytes: plain when there is no password or when the first 10
// bytes hold "<!--*NB", else deciphered; in both cases cut at the first NUL
// byte. Raises ENbDataCrypt when the text has a first line without "<!--*NB".
std::string NbDecipher(std::string bytes, std::string_view password);

// The in-place form of NbDecipher: deciphers bytes[0..count) where needed and
// returns the length of the text (up to the first NUL), after the check.
std::size_t NbDecipherInPlace(char *bytes, std::size_t count, std::string_view password);

// Raises ENbDataCrypt unless the text is empty or its first line (up to CR or
// LF) contains "<!--*NB".
void NbCheckDataText(std::string_view text);

// Rewrites a data file enciphered under the password `to` (empty: plain) after
// reading it under `from`, through a temporary file and a rename, so the old
// file stays whole until the new one is complete. The text is kept byte for
// byte. Raises ENbDataCrypt for a wrong `from` (the file is then untouched),
// EFOpenError for a missing file, and the write errors of SaveFileSafely.
void RecryptDataFile(const std::string &path, std::string_view from, std::string_view to);

// The largest data file the store reads.
inline constexpr std::size_t kNbMaxDataFileSize = kQVMaxDataFileSize;
