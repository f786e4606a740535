// Fitting, area-averaging scaling, thumbnails and their ".thn" bitmaps.
#include "notebook/NbThumbnail.h"

#include "foundation/QVFiles.h"
#include "foundation/QVLimits.h"
#include "platform/ByteCursor.h"
#include "platform/InputFile.h"
#include "skin/QVDib.h"
#include "skin/QVFit.h"

#include <algorithm>
#include <cstring>

namespace {

// For one axis scaled from `from` pixels to `to`: the source pixels each
// destination pixel covers and how much of each, in units of 1/to of a
// source pixel, so that every destination pixel's weights add up to `from`.
struct TAxisWeights {
  std::vector<int> First;             // first source pixel of destination pixel i
  std::vector<int> Count;             // how many source pixels it covers
  std::vector<std::uint32_t> Weights; // Count[i] weights per destination pixel, in order
  std::vector<std::size_t> WeightsAt; // where destination pixel i's weights start

  TAxisWeights(int from, int to) {
    for (int i = 0; i < to; ++i) {
      const std::int64_t low = std::int64_t(i) * from, high = std::int64_t(i + 1) * from;
      const int first = int(low / to), last = int((high - 1) / to);
      First.push_back(first);
      Count.push_back(last - first + 1);
      WeightsAt.push_back(Weights.size());
      for (int j = first; j <= last; ++j) {
        const std::int64_t overlap =
            std::min(high, std::int64_t(j + 1) * to) - std::max(low, std::int64_t(j) * to);
        Weights.push_back(std::uint32_t(overlap));
      }
    }
  }
};

// Scales src (its rows srcStride bytes apart) into dst of dstWidth by
// dstHeight (rows dstStride apart): each destination pixel is the average of
// the source area it covers, which neither skips pixels when shrinking nor
// leaves blocks when growing a little.
void ScaleArea(const std::uint8_t *src, int srcWidth, int srcHeight, std::size_t srcStride,
               std::uint8_t *dst, int dstWidth, int dstHeight, std::size_t dstStride) {
  const TAxisWeights across(srcWidth, dstWidth), down(srcHeight, dstHeight);
  const std::size_t rowValues = std::size_t(dstWidth) * 3;
  std::vector<std::uint32_t> scaledRow(rowValues); // one source row scaled across
  std::vector<std::uint64_t> sums(rowValues);
  int scaledRowIndex = -1;
  const std::uint64_t total = std::uint64_t(srcWidth) * std::uint64_t(srcHeight);
  for (int y = 0; y < dstHeight; ++y) {
    std::fill(sums.begin(), sums.end(), 0);
    const std::uint32_t *rowWeights = &down.Weights[down.WeightsAt[y]];
    for (int k = 0; k < down.Count[y]; ++k) {
      const int sourceRow = down.First[y] + k;
      if (sourceRow != scaledRowIndex) {
        // Neighbouring destination rows share at most their boundary row
        // when shrinking, so one cached row saves most of the repeats.
        const std::uint8_t *in = src + std::size_t(sourceRow) * srcStride;
        for (int x = 0; x < dstWidth; ++x) {
          std::uint32_t r = 0, g = 0, b = 0;
          const std::uint32_t *w = &across.Weights[across.WeightsAt[x]];
          const std::uint8_t *p = in + std::size_t(across.First[x]) * 3;
          for (int j = 0; j < across.Count[x]; ++j, p += 3) {
            r += p[0] * w[j];
            g += p[1] * w[j];
            b += p[2] * w[j];
          }
          scaledRow[3 * x] = r;
          scaledRow[3 * x + 1] = g;
          scaledRow[3 * x + 2] = b;
        }
        scaledRowIndex = sourceRow;
      }
      const std::uint64_t weight = rowWeights[k];
      for (std::size_t v = 0; v < rowValues; ++v)
        sums[v] += scaledRow[v] * weight;
    }
    std::uint8_t *out = dst + std::size_t(y) * dstStride;
    for (std::size_t v = 0; v < rowValues; ++v)
      out[v] = std::uint8_t((sums[v] + total / 2) / total);
  }
}

std::size_t BitmapStride(int width) {
  return (std::size_t(width) * 3 + 3) & ~std::size_t(3);
}

constexpr std::size_t kBitmapHeadersSize = 14 + 40; // file header + info header

} // namespace

TNbSize NbFitSize(int W, int H, int w, int h) {
  TNbSize size;
  FitIntoBox(W, H, w, h, size.Width, size.Height);
  return size;
}

TNbPicture NbMakeThumbnail(const TNbPicture &picture, int width, int height, TColor background) {
  if (width <= 0 || height <= 0 || width > kQVMaxPictureSide || height > kQVMaxPictureSide ||
      std::int64_t(width) * height > kQVMaxPicturePixels)
    throw ENbPicture("Thumbnail size " + std::to_string(width) + " x " + std::to_string(height) +
                     " is out of range");
  if (picture.Width < 0 || picture.Height < 0 ||
      picture.Rgb.size() != std::size_t(picture.Width) * std::size_t(picture.Height) * 3)
    throw ENbPicture("Picture pixels do not match its size");
  TNbPicture thumbnail;
  thumbnail.Width = thumbnail.FullWidth = width;
  thumbnail.Height = thumbnail.FullHeight = height;
  thumbnail.Rgb.resize(std::size_t(width) * height * 3);
  const std::uint8_t fill[3] = {std::uint8_t(background & 0xFF),
                                std::uint8_t((background >> 8) & 0xFF),
                                std::uint8_t((background >> 16) & 0xFF)};
  for (std::size_t i = 0; i < thumbnail.Rgb.size(); i += 3)
    std::memcpy(&thumbnail.Rgb[i], fill, 3);

  const int fullWidth = picture.FullWidth > 0 ? picture.FullWidth : picture.Width;
  const int fullHeight = picture.FullHeight > 0 ? picture.FullHeight : picture.Height;
  TNbSize fitted = NbFitSize(fullWidth, fullHeight, width, height);
  fitted.Width = std::min(fitted.Width, width);
  fitted.Height = std::min(fitted.Height, height);
  if (fitted.Width <= 0 || fitted.Height <= 0 || picture.Width == 0 || picture.Height == 0)
    return thumbnail;
  const int left = (width - fitted.Width) / 2, top = (height - fitted.Height) / 2;
  const std::size_t stride = std::size_t(width) * 3, pictureStride = std::size_t(picture.Width) * 3;
  std::uint8_t *at = &thumbnail.Rgb[std::size_t(top) * stride + std::size_t(left) * 3];
  if (picture.Width == fitted.Width && picture.Height == fitted.Height) {
    for (int y = 0; y < fitted.Height; ++y)
      std::memcpy(at + y * stride, &picture.Rgb[y * pictureStride], pictureStride);
  } else {
    ScaleArea(picture.Rgb.data(), picture.Width, picture.Height, pictureStride, at, fitted.Width,
              fitted.Height, stride);
  }
  return thumbnail;
}

std::string NbThnPath(const std::string &picturePath) {
  return picturePath + ".thn";
}

void NbWriteThn(const std::string &path, const TNbPicture &thumbnail) {
  TDibImage image;
  image.Width = thumbnail.Width;
  image.Height = thumbnail.Height;
  image.Pixels.reserve(std::size_t(image.Width) * image.Height);
  for (std::size_t i = 0; i + 2 < thumbnail.Rgb.size(); i += 3)
    image.Pixels.push_back(0xFF000000u | (std::uint32_t(thumbnail.Rgb[i]) << 16) |
                           (std::uint32_t(thumbnail.Rgb[i + 1]) << 8) | thumbnail.Rgb[i + 2]);
  WriteFileSafely(path, EncodeDib(image, /*allowIndexed=*/false));
}

std::optional<TNbPicture> NbDecodeThn(const std::string &bytes, int width, int height) {
  if (width <= 0 || height <= 0 || width > kQVMaxPictureSide || height > kQVMaxPictureSide)
    return std::nullopt;
  qvos::ByteCursor header(bytes);
  const std::string_view magic = header.Bytes(2);
  header.Skip(4 + 4); // file size, reserved
  const std::uint32_t pixelsAt = header.U32();
  const std::uint32_t infoSize = header.U32();
  const std::int32_t fileWidth = header.I32();
  const std::int32_t fileHeight = header.I32(); // positive: bottom-up rows
  header.U16();                                 // planes
  const std::uint16_t bitCount = header.U16();
  const std::uint32_t compression = header.U32();
  if (!header.Ok() || magic != "BM" || infoSize < 40 || fileWidth != width ||
      fileHeight != height || bitCount != 24 || compression != 0)
    return std::nullopt;
  const std::size_t stride = BitmapStride(width);
  if (pixelsAt < 14 + std::uint64_t(infoSize) ||
      bytes.size() < std::uint64_t(pixelsAt) + std::uint64_t(stride) * std::uint64_t(height))
    return std::nullopt;

  TNbPicture thumbnail;
  thumbnail.Width = thumbnail.FullWidth = width;
  thumbnail.Height = thumbnail.FullHeight = height;
  thumbnail.Rgb.resize(std::size_t(width) * height * 3);
  const auto *pixels = reinterpret_cast<const std::uint8_t *>(bytes.data()) + pixelsAt;
  for (int y = 0; y < height; ++y) {
    const std::uint8_t *in = pixels + std::size_t(height - 1 - y) * stride;
    std::uint8_t *out = &thumbnail.Rgb[std::size_t(y) * width * 3];
    for (int x = 0; x < width; ++x, in += 3, out += 3) {
      out[0] = in[2]; // stored blue, green, red
      out[1] = in[1];
      out[2] = in[0];
    }
  }
  return thumbnail;
}

std::optional<TNbPicture> NbReadThn(const std::string &path, int width, int height) {
  if (width <= 0 || height <= 0 || width > kQVMaxPictureSide || height > kQVMaxPictureSide)
    return std::nullopt;
  // Room for a larger header than ours; anything bigger is not a thumbnail.
  const std::size_t maxSize = kBitmapHeadersSize + 4096 + BitmapStride(width) * height;
  std::string bytes;
  if (qvos::ReadWholeFile(path, bytes, maxSize) != qvos::TInputStatus::Ok) return std::nullopt;
  return NbDecodeThn(bytes, width, height);
}
