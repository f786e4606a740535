// Thumbnails of the photo album: the fitting rule, the thumbnail bitmap made
// from a decoded picture, and the ".thn" file that caches it beside the
// picture (a 24-bit Windows bitmap of exactly the thumbnail size).
#pragma once

#include "foundation/QVTypes.h"

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

// A picture that cannot be decoded or is refused; the message says why.
class ENbPicture : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

struct TNbSize {
  int Width = 0;
  int Height = 0;
  friend bool operator==(const TNbSize &, const TNbSize &) = default;
};

// Decoded pixels: rows top first, 3 bytes a pixel (red, green, blue), no
// padding. A picture decoded smaller than its own size (a JPEG at 1/2, 1/4 or
// 1/8) keeps its own size in FullWidth and FullHeight, which the fitting rule
// uses; otherwise they equal Width and Height.
struct TNbPicture {
  int Width = 0;
  int Height = 0;
  int FullWidth = 0;
  int FullHeight = 0;
  std::vector<std::uint8_t> Rgb;
};

// A picture of width W and height H fitted into a box of w by h: unchanged
// when it fits or either side is not positive (never enlarged); else width w
// and height round(w * H / W), and when that is taller than h, height h and
// width round(W * h / H). Rounding is to the nearest, halves to even.
TNbSize NbFitSize(int W, int H, int w, int h);

// A thumbnail of exactly width by height, filled with background (a direct
// colour 0x00BBGGRR), with the picture scaled by area averaging into its
// fitted size and centred at ((width - fitted) / 2, (height - fitted) / 2).
// Raises ENbPicture for a thumbnail size that is not positive or too large.
TNbPicture NbMakeThumbnail(const TNbPicture &picture, int width, int height, TColor background);

// The picture's thumbnail file: its path + ".thn".
std::string NbThnPath(const std::string &picturePath);

// Writes the thumbnail as a 24-bit bottom-up bitmap through a temporary file
// renamed over the old one, so no half-written file is ever there. Raises
// (EFCreateError, EWriteError) when it cannot.
void NbWriteThn(const std::string &path, const TNbPicture &thumbnail);

// The thumbnail in a ".thn" file (or its bytes), or nothing when the file is
// missing, unreadable, not a 24-bit bottom-up bitmap of exactly width by
// height, or shorter than its rows: the caller then makes it again.
std::optional<TNbPicture> NbReadThn(const std::string &path, int width, int height);
std::optional<TNbPicture> NbDecodeThn(const std::string &bytes, int width, int height);
