// The organizer's data folder: the program directory or a per-user folder.
#include "organizer/core/DataFolder.h"

#include "foundation/QVFiles.h"
#include "foundation/QVStrings.h"
#include "platform/Folders.h"

#include <cstdint>
#include <cstring>

namespace {

// Names longer than kLongestName bytes are cut back to kCutName bytes plus a hash suffix, so the
// result is at most 200 + 1 + 16 = 217 bytes.
constexpr std::size_t kLongestName = 240; // NAME_MAX is 255
constexpr std::size_t kCutName = 200;

bool KeptAsItIs(unsigned char c) {
  // The c != 0 test is needed because strchr also finds the string's closing NUL, which would
  // otherwise keep a zero byte as it is.
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c >= 128 ||
         (c != 0 && std::strchr(" !#+,-.=@", c) != nullptr);
}

std::uint64_t Fnv1a64(const std::string &text) {
  // Each byte of the whole path is xored into the hash, which is then multiplied by the prime.
  std::uint64_t hash = 14695981039346656037ull;
  for (const char c : text) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 1099511628211ull;
  }
  return hash;
}

std::string Hex(std::uint64_t value, int digits) {
  static const char kDigits[] = "0123456789ABCDEF";
  // Fixed width, upper case and zero padded: Hex(0x5F, 2) is "5F".
  std::string text(static_cast<std::size_t>(digits), '0');
  for (int i = digits - 1; i >= 0; --i, value >>= 4)
    text[static_cast<std::size_t>(i)] = kDigits[value & 15];
  return text;
}

} // namespace

std::string DataFolderName(const std::string &programDir) {
  const std::string path = IncludeDelimiter(programDir);
  std::string name;
  std::size_t cut = 0; // the end of the last whole character written within kCutName
  for (const char c : path) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '/')
      name += '_';
    else if (KeptAsItIs(byte))
      name += c;
    else
      name += "%" + Hex(byte, 2);
    // cut moves only after a whole output character or a whole "%XX" escape, so cutting never
    // splits an escape.
    if (name.size() <= kCutName) cut = name.size();
  }
  // The hash covers the whole path, so two long paths that share their first 200 output bytes
  // still get different names unless their hashes collide.
  if (name.size() > kLongestName) name = name.substr(0, cut) + "~" + Hex(Fnv1a64(path), 16);
  return name;
}

std::string PerUserDataFolder(const std::string &programDir) {
  return qvos::DataHome() + "quorvane/PenwickLite35/" + DataFolderName(programDir) + "/";
}

std::string OrganizerDataFolder(const std::string &programDir, const TPwWritableProbe &isWritable) {
  const std::string program = IncludeDelimiter(programDir);
  const bool writable = isWritable ? isWritable(program) : IsDirectoryWritable(program);
  if (writable) return program;
  // With no data home there is no per-user folder, so the program folder is used.
  if (qvos::DataHome().empty()) return program; // no home to keep a folder in
  const std::string perUser = PerUserDataFolder(programDir);
  return ForceDirectories(perUser) ? perUser : program;
}

std::string AlarmSoundPath(const std::string &dataDir, const std::string &programDir,
                           const std::string &soundFile) {
  if (soundFile.empty()) return {};
  const auto in = [&](const std::string &dir) {
    return dir.empty() ? soundFile : IncludeDelimiter(dir) + soundFile;
  };
  const std::string data = in(dataDir);
  // The data folder wins when the file is there, or when no program folder is given.
  if (FileOrDirectoryExists(data) || programDir.empty()) return data;
  const std::string program = in(programDir);
  return FileOrDirectoryExists(program) ? program : data;
}

std::vector<std::string> NotebookDataFiles(const std::string &dataDir) {
  std::vector<std::string> paths;
  for (const char *name : {kDiaryFile, kNotesFile, kAddressFile, kPhotoFile})
    paths.push_back(dataDir + name);
  return paths;
}
