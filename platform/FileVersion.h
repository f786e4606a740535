// File version records. Our programs carry one in an ELF note (section
// ".note.quorvane", owner "Quorvane", type 1, four 32-bit numbers: major,
// minor, release, build) that the build writes from the project version.
#pragma once

#include <cstdint>
#include <string>

namespace qvos {

struct FileVersionRecord {
  std::uint16_t major = 0, minor = 0, release = 0, build = 0;
};

// False when the file cannot be read, is no ELF file or carries no record.
bool ReadFileVersion(const std::string &file, FileVersionRecord &version);

} // namespace qvos
