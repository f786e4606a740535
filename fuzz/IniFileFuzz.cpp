// Fuzz target: profile (INI) files from arbitrary bytes, read, changed and
// written back. What a reader finds in the written text is what was written:
// a value written is read back, a key deleted is gone, an erased section too.
#include "fuzz/FuzzFile.h"
#include "setup/engine/QVIniFile.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {
// The first name in the text that is a section header, or a fixed one.
std::string SomeSection(const std::string &text) {
  const auto open = text.find('[');
  const auto close = text.find(']', open == std::string::npos ? 0 : open);
  if (open == std::string::npos || close == std::string::npos || close - open > 40)
    return "Options";
  return text.substr(open + 1, close - open - 1);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char *>(data), size);
  const TFuzzFile file(bytes);
  TQVIniFile ini(file.Path());
  const std::string section = SomeSection(bytes);
  (void)ini.SectionExists(section);
  const std::vector<std::string> lines = ini.ReadSection(section);
  for (const std::string &line : lines) {
    const auto equals = line.find('=');
    if (equals != std::string::npos) (void)ini.ReadString(section, line.substr(0, equals), "");
  }

  // Writing and reading back, in the file's own section and a new one.
  ini.WriteString(section, "FuzzKey", "value one");
  ini.WriteString("Fuzz Added", "Other", "value two");
  const std::string text = ini.Text();
  TQVIniFile back(TFuzzFile(text).Path());
  // (The temporary file is gone once read: the constructor reads it whole.)
  if (section.find_first_of("\r\n") == std::string::npos &&
      back.ReadString(section, "FuzzKey", "missing") != "value one")
    std::abort();
  if (back.ReadString("Fuzz Added", "Other", "missing") != "value two") std::abort();

  ini.DeleteKey("Fuzz Added", "Other");
  if (ini.ReadString("Fuzz Added", "Other", "gone") != "gone") std::abort();
  ini.EraseSection("Fuzz Added");
  if (ini.SectionExists("Fuzz Added")) std::abort();
  ini.WriteSection(section, lines);
  return 0;
}
