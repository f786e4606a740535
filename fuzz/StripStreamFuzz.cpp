// Fuzz target: bitmap strip streams and the bitmaps inside them.
#include "foundation/QVStream.h"
#include "skin/QVDib.h"
#include "skin/QVStripStream.h"

#include <cstdint>
#include <exception>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  TMemoryStream stream;
  stream.SetData(std::string(reinterpret_cast<const char *>(data), size));
  try {
    const TQVStripData d = ReadStripStream(stream);
    const int n = StripNumberCount(d.WidthS);
    // Each number is any 32-bit value: widen before adding.
    long long total = 0;
    for (int k = 0; k < n && k < 4096; ++k)
      total += static_cast<long long>(StripNumber(d.WidthS, k)) + StripNumber(d.HeightS, k);
    (void)total;
    (void)ReplaceStripNumber(d.WidthS, n / 2, 7);
    if (!d.Picture.empty()) (void)DecodeDib(d.Picture);
  } catch (const std::exception &) {
  }
  // The same bytes as a bitmap on their own, with and without the file header.
  try {
    (void)DecodeDib(data, size, false);
  } catch (const std::exception &) {
  }
  try {
    (void)DecodeDib(data, size, true);
  } catch (const std::exception &) {
  }
  return 0;
}
