// The data-file ciphers: the legacy one (a key from the pad and the password,
// XOR over the text padded to a multiple of 7) and the strong one
// (NbStrongCipher.h); plain files recognised by their record marker. Readers
// tell the three kinds apart by the bytes themselves (docs/data-cipher.md).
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

// A strong file that is damaged, cut short, extended or was changed, or whose
// header asks for more than a reader allows; the message names what was wrong.
class ENbDataDamaged : public ENbDataCrypt {
public:
  using ENbDataCrypt::ENbDataCrypt;
};

// How files are written under a password. Legacy files are what older copies
// of the program read; strong ones are authenticated, with a slow password hash.
enum class TNbCipher { Legacy, Strong };

// The 223 letters and digits every key is built from.
std::string_view NbCipherPad();

// Pad character i, then password character i, for i below min(password length,
// 223): 2 bytes per password character, at most 446. Empty for no password.
std::string NbCipherKey(std::string_view password);

// XORs bytes in place with key byte (offset + i) mod key length. An empty key
// leaves the bytes as they are.
void NbXorInPlace(char *bytes, std::size_t count, std::string_view key, std::size_t offset = 0);

// The file bytes for a text: the text itself without a password; else, legacy,
// the text extended with NUL bytes to a multiple of 7 and enciphered, or a
// strong file.
std::string NbEncipher(std::string text, std::string_view password,
                       TNbCipher cipher = TNbCipher::Legacy);

// Takes off whatever cipher file bytes carry, in place, and returns the length
// of the result: bytes whose first 10 hold "<!--*NB" are plain; a strong file
// is deciphered (see NbStrongCipher.h for its errors; without a password it
// raises ENbDataCrypt); other bytes are XORed under a non-empty password and
// left as they are without one. The caller still cuts at the first NUL and
// checks the first line.
std::size_t NbRemoveCipherInPlace(char *bytes, std::size_t count, std::string_view password);

// The text of file bytes: NbRemoveCipherInPlace, then cut at the first NUL
// byte. Raises ENbDataCrypt when the text has a first line without "<!--*NB".
std::string NbDecipher(std::string bytes, std::string_view password);

// The in-place form of NbDecipher: deciphers bytes[0..count) where needed and
// returns the length of the text (up to the first NUL), after the check.
std::size_t NbDecipherInPlace(char *bytes, std::size_t count, std::string_view password);

// Raises ENbDataCrypt unless the text is empty or its first line (up to CR or
// LF) contains "<!--*NB".
void NbCheckDataText(std::string_view text);

// Rewrites a data file enciphered under the password `to` with toCipher
// (empty: plain) after reading it, of whatever kind, under `from`, through a
// temporary file and a rename, so the old file stays whole until the new one
// is complete. The text is kept byte for byte. Raises ENbDataCrypt for a wrong
// `from` or a damaged file (the file is then untouched), EFOpenError for a
// missing file, and the write errors of SaveFileSafely.
void RecryptDataFile(const std::string &path, std::string_view from, std::string_view to,
                     TNbCipher toCipher = TNbCipher::Legacy);

// Wipes the strong cipher's cache of keys derived from passwords (the program
// calls it when the password changes). Safe from any thread.
void NbForgetDerivedKeys();

// The largest data file the store reads.
inline constexpr std::size_t kNbMaxDataFileSize = kQVMaxDataFileSize;
