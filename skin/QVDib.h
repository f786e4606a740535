// Device-independent bitmaps ("BM" files) decoded to 32-bit pixels and encoded
// back, without any screen library: every bit depth and compression a skin may
// carry, with every size checked against the bytes that are really there.
#pragma once

#include "foundation/QVLimits.h"

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

// A bitmap that cannot be decoded; the message says which field is wrong.
class EQVDibError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// Decoded pixels, top row first, each 0xAARRGGBB (alpha 0xFF for opaque).
struct TDibImage {
  int Width = 0;
  int Height = 0;
  int BitCount = 24;                  // as the file stored it
  std::vector<std::uint32_t> Palette; // 0xFFRRGGBB, for 1, 4 and 8 bits
  std::vector<std::uint32_t> Pixels;
  std::uint32_t Pixel(int x, int y) const { return Pixels[std::size_t(y) * Width + x]; }
};

// The largest picture a skin may hold; a file asking for more is rejected
// before anything is allocated.
inline constexpr std::int64_t kMaxDibPixels = kQVMaxPicturePixels;
inline constexpr int kMaxDibSide = kQVMaxPictureSide;

// Decodes a "BM" file (file header + info header), or with headerless a bare
// info header. Supports 1, 4, 8, 16, 24 and 32 bits, RLE4, RLE8 and bit
// fields, bottom-up and top-down rows, core (OS/2) headers. Raises EQVDibError.
TDibImage DecodeDib(const void *data, std::size_t size, bool headerless = false);
TDibImage DecodeDib(const std::string &bytes);

// A "BM" file of the image: 8 bits with a palette when it has at most 256
// colours and allowIndexed, else 24 bits.
std::string EncodeDib(const TDibImage &image, bool allowIndexed = true);
