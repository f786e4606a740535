// Fuzz target: uninstall logs from arbitrary bytes, read and dumped as the
// uninstaller and qvpack read them.
#include "foundation/QVStream.h"
#include "setup/engine/QVInstDump.h"
#include "setup/engine/QVUndoList.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  TMemoryStream stream;
  stream.SetData(std::string(reinterpret_cast<const char *>(data), size));
  TQVUndoList log;
  try {
    log.LoadFromStream(stream, true);
    DumpLog(log);
    log.TaggedSection("clean dirs");
  } catch (const EQVInstFormatError &) {
  }
  return 0;
}
