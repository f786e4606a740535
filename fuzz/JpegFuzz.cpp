// Fuzz target: JPEG pictures and their EXIF segments, decoded at full size
// and for a box picked by the last byte, then made into a thumbnail.
#include "notebook/NbJpeg.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char *>(data), size);
  // The bytes as an APP1 payload: any answer but 1 to 8 is a fault.
  const int orientation = NbExifOrientation(bytes);
  if (orientation < 1 || orientation > 8) std::abort();

  const int box = size > 0 ? 1 + data[size - 1] % 96 : 0; // 1/8 for most inputs
  for (const int side : {0, box}) {
    try {
      const TNbPicture picture = NbDecodeJpeg(bytes, side, side);
      if (picture.Width <= 0 || picture.Height <= 0 ||
          picture.Rgb.size() != std::size_t(picture.Width) * picture.Height * 3)
        std::abort();
      // Never larger than the picture itself, and covering the fitted size.
      if (picture.Width > picture.FullWidth || picture.Height > picture.FullHeight) std::abort();
      if (side > 0) {
        const TNbSize fitted = NbFitSize(picture.FullWidth, picture.FullHeight, side, side);
        if (picture.Width < fitted.Width || picture.Height < fitted.Height) std::abort();
        const TNbPicture thumbnail = NbMakeThumbnail(picture, side, side, 0xFFFFFF);
        if (thumbnail.Rgb.size() != std::size_t(side) * side * 3) std::abort();
      }
    } catch (const ENbPicture &) {
    }
  }
  return 0;
}
