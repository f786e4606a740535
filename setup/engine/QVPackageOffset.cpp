// The package-offset slot of the setup program.
#include "setup/engine/QVPackageOffset.h"

#include <cstring>

namespace {

constexpr std::size_t kMarkSize = 16;
constexpr unsigned char kKey = 0x5A;

// The mark is kept XOR-ed in the code that searches for it, so the only
// plain copy in a program is the slot itself.
constexpr unsigned char kMaskedMark[kMarkSize] = {
    'Q' ^ kKey, 'V' ^ kKey, '-' ^ kKey, 'P' ^ kKey, 'A' ^ kKey, 'C' ^ kKey, 'K' ^ kKey, 'A' ^ kKey,
    'G' ^ kKey, 'E' ^ kKey, '-' ^ kKey, 'S' ^ kKey, 'L' ^ kKey, 'O' ^ kKey, 'T' ^ kKey, '1' ^ kKey};

std::string Mark() {
  volatile unsigned char key = kKey; // keeps the compiler from folding the plain mark
  std::string mark(kMarkSize, '\0');
  for (std::size_t i = 0; i < kMarkSize; ++i)
    mark[i] = static_cast<char>(kMaskedMark[i] ^ key);
  return mark;
}

} // namespace

extern "C" {
// Writable data, so the value is read at run time and never folded into code.
__attribute__((used)) volatile unsigned char qv_package_offset_slot[kMarkSize + 4] = {
    'Q', 'V', '-', 'P', 'A', 'C', 'K',  'A',  'G',  'E',
    '-', 'S', 'L', 'O', 'T', '1', 0xFF, 0xFF, 0xFF, 0xFF};
}

std::uint32_t PackageOffset() {
  std::uint32_t v = 0;
  for (std::size_t i = 4; i-- > 0;)
    v = v << 8 | qv_package_offset_slot[kMarkSize + i];
  return v;
}

bool FindPackageOffsetSlot(const std::string &image, std::size_t &position) {
  const std::string mark = Mark();
  const std::size_t at = image.find(mark);
  if (at == std::string::npos || at + kMarkSize + 4 > image.size()) return false;
  if (image.find(mark, at + 1) != std::string::npos) return false;
  position = at + kMarkSize;
  return true;
}

bool ReadPackageOffset(const std::string &image, std::uint32_t &offset) {
  // The first mark is the program's own; the package after it may by chance
  // hold the same bytes.
  const std::size_t mark = image.find(Mark());
  if (mark == std::string::npos || mark + kMarkSize + 4 > image.size()) return false;
  const std::size_t at = mark + kMarkSize;
  offset = 0;
  for (std::size_t i = 4; i-- > 0;)
    offset = offset << 8 | static_cast<unsigned char>(image[at + i]);
  return true;
}

bool WritePackageOffset(std::string &image, std::uint32_t offset) {
  std::size_t at = 0;
  if (!FindPackageOffsetSlot(image, at)) return false;
  for (std::size_t i = 0; i < 4; ++i)
    image[at + i] = static_cast<char>((offset >> (8 * i)) & 0xFF);
  return true;
}
