// Fuzz target: the data-file cipher. The first byte gives the password length,
// the password follows, the rest is the file.
#include "notebook/NbCrypt.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t passwordLength = std::min<std::size_t>(data[0], size - 1);
  const std::string password(reinterpret_cast<const char *>(data + 1), passwordLength);
  const std::string file(reinterpret_cast<const char *>(data + 1 + passwordLength),
                         size - 1 - passwordLength);
  std::string text;
  try {
    text = NbDecipher(file, password);
  } catch (const ENbDataCrypt &) {
    return 0;
  }
  if (text.size() > file.size() || text.find('\0') != std::string::npos) std::abort();

  // Enciphered again, the text comes back, unless its cipher text happens to
  // begin like a plain file (the format cannot tell those apart).
  const std::string again = NbEncipher(text, password);
  if (again.size() % 7 != 0 && !NbCipherKey(password).empty()) std::abort();
  const bool looksPlain = again.substr(0, 10).find("<!--*NB") != std::string::npos;
  if (!looksPlain && NbDecipher(again, password) != text) std::abort();
  return 0;
}
