// Fuzz target: install packages from arbitrary bytes, read and dumped as the
// installer and qvpack read them.
#include "foundation/QVStream.h"
#include "setup/engine/QVInstDump.h"
#include "setup/engine/QVInstMacros.h"
#include "setup/engine/QVInstallList.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  TMemoryStream stream;
  stream.SetData(std::string(reinterpret_cast<const char *>(data), size));
  TQVInstallList list;
  try {
    list.LoadFromStream(stream, true);
    DumpPackage(list);
    list.TaggedSection("clean dirs");
    for (const TQVInstallObject &o : list.Items)
      ExpandMacros(o.Lines);
  } catch (const EQVInstFormatError &) {
  }
  return 0;
}
