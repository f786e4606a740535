// Fuzz target: the version record of arbitrary bytes read as a program file
// (ELF headers, section table, notes). Whatever the bytes, the reader answers
// and never reads outside the file; it answers the same twice.
#include "fuzz/FuzzFile.h"
#include "platform/FileVersion.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  const TFuzzFile file(std::string_view(reinterpret_cast<const char *>(data), size));
  qvos::FileVersionRecord first, second;
  const bool found = qvos::ReadFileVersion(file.Path(), first);
  if (found != qvos::ReadFileVersion(file.Path(), second)) std::abort();
  if (found && (first.major != second.major || first.minor != second.minor ||
                first.release != second.release || first.build != second.build))
    std::abort();
  return 0;
}
