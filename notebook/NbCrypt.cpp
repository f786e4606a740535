// The legacy data-file cipher, the choice between the ciphers and the
// plain-text check.
#include "notebook/NbCrypt.h"

#include "foundation/QVFiles.h"
#include "foundation/QVInputFile.h"
#include "foundation/QVRes.h"
#include "notebook/NbStrongCipher.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

// The key's pad: NbCipherKey interleaves its characters with the password's, so its 223 characters
// also cap how many password characters count.
constexpr char kPad[] = "CRFBXj8W9rUWnxCmF4qh832FIjgONiuYvUVPP2M17WZkB3XwXzCGu9axphjbWmTX"
                        "hZKx0YKra6AN33kJfOw5nT3cUGWIs0xyum2o5kr8RkcH9uOFRkCIe94ktv9oP2Sa"
                        "dDxpOes5JgzsErFoNTOM1pIDEm2uUOB5OERz2qxxf6feXFA9PjKsYcd0ppsqYJJJ"
                        "OuyDIIHRY420pM141Biq2izQYt9fLSA";
static_assert(sizeof kPad - 1 == 223);

constexpr std::string_view kMarker = "<!--*NB";
constexpr std::size_t kBlockSize = 7;

// Only the first ten bytes are searched, so the marker must start within them; a shorter input is
// searched whole.
bool LooksPlain(const char *bytes, std::size_t count) {
  return std::string_view(bytes, std::min<std::size_t>(count, 10)).find(kMarker) !=
         std::string_view::npos;
}

} // namespace

std::string_view NbCipherPad() {
  return {kPad, sizeof kPad - 1};
}

// For password "ab" the key is kPad[0], 'a', kPad[1], 'b': twice the used length. An empty
// password gives an empty key.
std::string NbCipherKey(std::string_view password) {
  const std::size_t n = std::min(password.size(), NbCipherPad().size());
  std::string key;
  key.reserve(2 * n);
  for (std::size_t i = 0; i < n; ++i) {
    key += kPad[i];
    key += password[i];
  }
  return key;
}

// Byte i gets key[(offset + i) % keyLength] XORed in; being its own inverse, the same call
// enciphers and deciphers.
void NbXorInPlace(char *bytes, std::size_t count, std::string_view key, std::size_t offset) {
  if (key.empty() || count == 0) return;
  const std::size_t keyLength = key.size();
  offset %= keyLength;
  // The key repeated into a stripe whose length is a multiple of both the key
  // and 8 bytes, so the main loop XORs whole words and the compiler can widen
  // it; a stripe of about 4 KiB stays in the first-level cache.
  const std::size_t unit = keyLength * 8;
  // For a 4-byte key, unit is 32 and the stripe 4096 bytes; for a 600-byte key, unit 4800 exceeds
  // 4096 and max keeps one unit.
  const std::size_t stripeLength = unit * std::max<std::size_t>(1, 4096 / unit);
  std::string stripe(stripeLength + keyLength, '\0');
  for (std::size_t i = 0; i < stripe.size(); ++i)
    stripe[i] = key[(offset + i) % keyLength];

  std::size_t done = 0;
  // The stripe length is a multiple of the key length, so every stripe starts at the same key
  // phase and the stripe can be reused from its start.
  while (count - done >= stripeLength) {
    char *out = bytes + done;
    for (std::size_t w = 0; w < stripeLength; w += 8) {
      std::uint64_t a, b;
      std::memcpy(&a, out + w, 8);
      std::memcpy(&b, stripe.data() + w, 8);
      a ^= b;
      std::memcpy(out + w, &a, 8);
    }
    done += stripeLength;
  }
  // The tail is shorter than a stripe, and done sits on a key boundary, so stripe[i] is still the
  // right key byte.
  for (std::size_t i = 0; done + i < count; ++i)
    bytes[done + i] ^= stripe[i];
}

// Legacy text is padded with NULs to a multiple of 7 before XOR: 10 bytes become 14.
std::string NbEncipher(std::string text, std::string_view password, TNbCipher cipher) {
  if (password.empty()) return text;
  if (cipher == TNbCipher::Strong) return NbStrongEncipher(text, password);
  const std::string key = NbCipherKey(password);
  text.resize((text.size() + kBlockSize - 1) / kBlockSize * kBlockSize, '\0');
  NbXorInPlace(text.data(), text.size(), key);
  return text;
}

// Only the first line is checked for the marker; empty text passes.
void NbCheckDataText(std::string_view text) {
  if (text.empty()) return;
  const std::size_t end = text.find_first_of("\r\n");
  if (text.substr(0, end).find(kMarker) == std::string_view::npos)
    throw ENbDataCrypt(RS(RSInvalidPWdCrypted));
}

// Plain files are recognised first, so they are never XORed.
std::size_t NbRemoveCipherInPlace(char *bytes, std::size_t count, std::string_view password) {
  if (LooksPlain(bytes, count)) return count;
  if (NbIsStrongFile(bytes, count)) return NbStrongDecipherInPlace(bytes, count, password);
  if (!password.empty()) NbXorInPlace(bytes, count, NbCipherKey(password));
  return count;
}

std::size_t NbDecipherInPlace(char *bytes, std::size_t count, std::string_view password) {
  count = NbRemoveCipherInPlace(bytes, count, password);
  // The text ends at its first NUL, which drops the legacy padding.
  const void *nul = std::memchr(bytes, '\0', count);
  const std::size_t length =
      nul ? static_cast<std::size_t>(static_cast<const char *>(nul) - bytes) : count;
  NbCheckDataText(std::string_view(bytes, length));
  return length;
}

std::string NbDecipher(std::string bytes, std::string_view password) {
  bytes.resize(NbDecipherInPlace(bytes.data(), bytes.size(), password));
  return bytes;
}

void RecryptDataFile(const std::string &path, std::string_view from, std::string_view to,
                     TNbCipher toCipher) {
  const std::string text = NbDecipher(ReadWholeFile(path, kNbMaxDataFileSize), from);
  WriteFileSafely(path, NbEncipher(text, to, toCipher));
}
