// Fuzz target: the file of kept texts for finding ("notes.dat.find"), as it
// comes and sealed with the check value it lacks, so that damaged indexes and
// text sizes reach the parser and not only a failed check. Every text a
// lookup returns lies inside the file's bytes.
#include "notebook/NbFindCache.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {
void Check(const std::string &bytes) {
  const TNbFindCache cache(bytes);
  if (cache.Count() > bytes.size() / 16) std::abort();
  // Look up a content that the bytes may name: the first record's size and
  // hash, read where an index would hold them.
  if (bytes.size() < 28) return;
  std::uint64_t size = 0, hash = 0;
  for (int i = 3; i >= 0; --i)
    size = size << 8 | static_cast<unsigned char>(bytes[12 + i]);
  for (int i = 7; i >= 0; --i)
    hash = hash << 8 | static_cast<unsigned char>(bytes[16 + i]);
  if (const auto text = cache.Find(size, hash, 0)) {
    const auto *owner = static_cast<const std::string *>(cache.Owner().get());
    if (text->data() < owner->data() || text->data() + text->size() > owner->data() + owner->size())
      std::abort();
  }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char *>(data), size);
  Check(bytes);
  std::string sealed = bytes;
  const std::uint64_t check = NbContentHash(bytes);
  for (int i = 0; i < 8; ++i)
    sealed += static_cast<char>((check >> (8 * i)) & 0xFF);
  Check(sealed);
  return 0;
}
