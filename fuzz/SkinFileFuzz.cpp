// Fuzz target: skin files from arbitrary bytes, read as both window loads
// read them (raw entries, bitmaps, cover areas, the application skin stream).
#include "foundation/QVRStream.h"
#include "foundation/QVStream.h"
#include "skin/QVDib.h"
#include "skin/QVSkinFile.h"

#include <cstdint>
#include <exception>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  TMemoryStream stream;
  stream.SetData(std::string(reinterpret_cast<const char *>(data), size));
  TQVSkinFile skin;
  if (!skin.Open(stream)) return 0;
  const int b = skin.Base();
  // The bitmaps and raw entries of the tables, as far as the file has them.
  for (int index : {0, b + 1, b + 2, b + 3, b + 58, b + 59, b + 68, b + 131}) {
    try {
      const std::string bytes = skin.ReadEntry(index);
      if (index == b + 131)
        (void)skin.ReadInt32(index);
      else
        (void)DecodeDib(bytes);
    } catch (const std::exception &) {
    }
  }
  try {
    // Carried files would go under a folder that cannot be created.
    const TSkinCoverAreas areas = ReadCoverAreas(skin, "/nonexistent-qv-fuzz/", "fuzz.pwr");
    (void)areas;
    const int app = skin.AppSkinIndex();
    if (app >= 0) {
      TMemoryStream nested;
      skin.Reader().ReadToStream(app, nested);
      const TAppSkinStreamData d = ReadAppSkinStream(nested);
      for (const TQVStripData &strip : d.ImageLists)
        if (!strip.Picture.empty()) (void)DecodeDib(strip.Picture);
    }
  } catch (const std::exception &) {
  }
  return 0;
}
