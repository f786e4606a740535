// Fuzz target: the package objects that carry files embedded in entries,
// read and written back.
#include "richedit/QVPackageObject.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  const std::string input(reinterpret_cast<const char *>(data), size);
  std::string label, bytes;
  if (ReadPackageObjectData(input, label, bytes)) {
    // What was read must survive being written again: a label never holds a
    // NUL, and the bytes are kept as they are.
    std::string label2, bytes2;
    if (!ReadPackageObjectData(MakePackageObjectData(label, "a/b.txt", bytes), label2, bytes2) ||
        label2 != label || bytes2 != bytes)
      std::abort();
  }
  // The same bytes as a file to embed, cut at its first two NULs into label,
  // path and contents.
  const std::size_t first = input.find('\0');
  const std::size_t second = first == std::string::npos ? first : input.find('\0', first + 1);
  if (second != std::string::npos) {
    const std::string l = input.substr(0, first), p = input.substr(first + 1, second - first - 1),
                      b = input.substr(second + 1);
    std::string label2, bytes2;
    if (!ReadPackageObjectData(MakePackageObjectData(l, p, b), label2, bytes2) || label2 != l ||
        bytes2 != b)
      std::abort();
  }
  return 0;
}
