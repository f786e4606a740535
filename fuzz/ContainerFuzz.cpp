// Fuzz target: resource containers and stored streams from arbitrary bytes.
#include "foundation/QVRStream.h"
#include "foundation/QVStoredStream.h"
#include "foundation/QVStream.h"
#include "foundation/QVZlib.h"

#include <cstdint>
#include <exception>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char *>(data), size);
  TMemoryStream stream;
  stream.SetData(bytes);
  // Containers may start anywhere; let the first byte choose a small offset.
  const std::int32_t offset = size > 0 ? data[0] % 16 : 0;
  TQVResReader reader(offset);
  reader.Stream = &stream;
  reader.MaxInflatedSize = 16 << 20;
  if (reader.ReadHeader()) {
    const int count = reader.Count() < 64 ? reader.Count() : 64;
    for (int i = 0; i < count; ++i) {
      try {
        TMemoryStream out;
        reader.ReadToStream(i, out);
        char record[64];
        reader.ReadBuffer(i, record, sizeof record);
      } catch (const EQVResError &) {
      } catch (const EZlibError &) {
      } catch (const EStreamError &) {
      }
    }
  }
  TQVStoredStream stored;
  stored.ReadStoredProperty("CData", bytes);
  return 0;
}
