// Fuzz target: strong data files. The first byte gives the password length;
// the second byte's low bit makes the header check match again after the
// mutations (as someone changing a file on purpose would), with a cost in
// the limits brought down to the cheapest, so the fuzzer reaches the key
// check and the chunks instead of stopping at the header check, and never
// waits for an expensive key. The password follows, the rest is the file.
#include "notebook/NbCrypt.h"
#include "notebook/NbStrongCipher.h"
#include "platform/ByteCursor.h"

#include <sodium.h>

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

// New files (the round trip below) take the cheapest cost too.
const bool kCheap = [] {
  NbSetStrongCipherCostForTests({1, 8});
  return true;
}();

void PutLE32(std::string &file, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i)
    file[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

// Costs within the readers' limits become 1-2 passes over 8-64 KiB; those
// beyond stay, to be refused.
void Reseal(std::string &file) {
  const auto *bytes = reinterpret_cast<const unsigned char *>(file.data());
  const std::uint32_t passes = qvos::LoadLE32(bytes + 12), memory = qvos::LoadLE32(bytes + 16);
  if (passes >= 1 && passes <= 10) PutLE32(file, 12, 1 + passes % 2);
  if (memory >= 8 && memory <= 1024 * 1024) PutLE32(file, 16, 8 + memory % 57);
  unsigned char check[16];
  crypto_generichash(check, sizeof check, bytes, 92, nullptr, 0);
  file.replace(92, 16, reinterpret_cast<const char *>(check), sizeof check);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  if (size < 2 || !kCheap) return 0;
  const std::size_t passwordLength = std::min<std::size_t>(data[0], size - 2);
  const bool reseal = data[1] & 1;
  const std::string password(reinterpret_cast<const char *>(data + 2), passwordLength);
  std::string file(reinterpret_cast<const char *>(data + 2 + passwordLength),
                   size - 2 - passwordLength);
  if (reseal && file.size() >= 108) Reseal(file);
  if (!NbIsStrongFile(file.data(), file.size())) return 0; // the nbdecipher target's inputs

  std::string text;
  try {
    text = NbDecipher(file, password);
  } catch (const ENbDataCrypt &) {
    return 0;
  }
  // A text only from a whole file: its header and at least one chunk.
  if (password.empty() || text.size() + 108 + 21 > file.size()) std::abort();
  const std::string again = NbEncipher(text, password, TNbCipher::Strong);
  if (!NbIsStrongFile(again.data(), again.size()) || NbDecipher(again, password) != text)
    std::abort();
  return 0;
}
