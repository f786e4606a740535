// Fuzz target: catalogue item records as they come from the network, and
// their integrity sections; what reads must write back to the same item.
#include "setup/catalogue/QVDlContents.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char *>(data), size);
  TQVDlContents item;
  try {
    item = ReadItemRecord(input);
  } catch (const EQVDlContentsError &) {
    return 0;
  }
  const std::string written = WriteItemRecord(item);
  // The record is a prefix of the input (trailing bytes are ignored), and
  // reads back to the same bytes.
  if (input.substr(0, written.size()) != written) std::abort();
  if (WriteItemRecord(ReadItemRecord(written)) != written) std::abort();
  try {
    const TQVDlIntegrity integrity = item.Integrity();
    if (!integrity.SHA256.empty() && integrity.SHA256.size() != 32) std::abort();
    TQVDlContents copy = item;
    copy.SetIntegrity(integrity);
    const TQVDlIntegrity again = copy.Integrity();
    if (again.Size != integrity.Size || again.SHA256 != integrity.SHA256) std::abort();
  } catch (const EQVDlContentsError &) {
  }
  (void)item.Param();
  return 0;
}
