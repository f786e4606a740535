// Fuzz target: ".thn" thumbnail bitmaps, read at the size their header
// claims (within reason) and at the photo album's 80 by 80.
#include "notebook/NbThumbnail.h"

#include "platform/ByteCursor.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char *>(data), size);
  qvos::ByteCursor header(bytes);
  header.Seek(18); // width and height of the info header
  const int claimedWidth = header.I32(), claimedHeight = header.I32();
  const int sizes[][2] = {{80, 80}, {claimedWidth % 512, claimedHeight % 512}};
  for (const auto &[width, height] : sizes) {
    const auto thumbnail = NbDecodeThn(bytes, width, height);
    if (!thumbnail) continue;
    if (thumbnail->Width != width || thumbnail->Height != height ||
        thumbnail->Rgb.size() != std::size_t(width) * height * 3)
      std::abort();
  }
  return 0;
}
