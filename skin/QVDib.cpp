// Device-independent bitmap decoding and encoding.
#include "skin/QVDib.h"

#include "platform/ByteCursor.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>

namespace {

using qvos::ByteCursor;
using qvos::LoadLE16;
using qvos::LoadLE32;

// Appends the low 16 bits of v as two bytes, least significant first, as every field of the file
// header needs.
void Put16(std::string &s, std::uint32_t v) {
  s += char(v & 0xFF);
  s += char((v >> 8) & 0xFF);
}
// Low half first, so 0x12345678 becomes the bytes 78 56 34 12.
void Put32(std::string &s, std::uint32_t v) {
  Put16(s, v & 0xFFFF);
  Put16(s, v >> 16);
}

// Compared with the info header's compression field; DecodeDib rejects any value above 3.
constexpr std::uint32_t BI_RGB = 0, BI_RLE8 = 1, BI_RLE4 = 2, BI_BITFIELDS = 3;

// Expands a channel of a bit-field pixel to 8 bits.
struct TChannel {
  std::uint32_t Mask = 0;
  int Shift = 0;
  int Bits = 0;
  // Shift is the position of the lowest set bit, and Bits is the length of the run of set bits
  // that starts there: mask 0x03E0 gives Shift 5 and Bits 5. A zero mask leaves both at 0.
  explicit TChannel(std::uint32_t mask = 0) : Mask(mask) {
    if (!mask) return;
    while (!((mask >> Shift) & 1))
      ++Shift;
    while (Shift + Bits < 32 && ((mask >> (Shift + Bits)) & 1))
      ++Bits;
  }
  std::uint32_t Get(std::uint32_t value) const {
    if (!Mask) return 0;
    std::uint32_t v = (value & Mask) >> Shift;
    // With 8 or more bits only the top 8 are kept: a 10-bit value of 1023 gives 1023 >> 2 = 255.
    if (Bits >= 8) return v >> (Bits - 8);
    // Replicate the high bits so that full scale maps to 255.
    std::uint32_t out = 0;
    // With Bits 5 and v 31, out becomes 31 then 1023, and the shift is ((8+4)/5)*5-8 = 2, so 1023
    // >> 2 = 255; v 16 gives 528 >> 2 = 132.
    for (int filled = 0; filled < 8; filled += Bits)
      out = (out << Bits) | v;
    return (out >> (((8 + Bits - 1) / Bits) * Bits - 8)) & 0xFF;
  }
};

// Reads (count, code) byte pairs: a positive count repeats code, and a zero count makes code an
// escape. x and y follow the write position in file order, and bottomUp flips rows when they are
// stored.
void DecodeRle(TDibImage &img, const std::uint8_t *p, std::size_t n, bool four, bool bottomUp) {
  // Pixels not written by the runs stay palette entry 0, as the platform does.
  const std::uint32_t fill = img.Palette.empty() ? 0xFF000000 : img.Palette[0];
  std::fill(img.Pixels.begin(), img.Pixels.end(), fill);
  int x = 0, y = 0; // y counts rows in file order
  // A position outside the image writes nothing but still moves x, so the rest of the run stays in
  // step; an index past the palette gives opaque black.
  auto put = [&](int index) {
    if (x >= img.Width || y >= img.Height) {
      ++x;
      return;
    }
    const int row = bottomUp ? img.Height - 1 - y : y;
    const std::uint32_t c = index < int(img.Palette.size()) ? img.Palette[index] : 0xFF000000;
    img.Pixels[std::size_t(row) * img.Width + x] = c;
    ++x;
  };
  std::size_t i = 0;
  // Each pair needs two bytes, so a lone trailing byte, or data that ends without an end-of-bitmap
  // escape, simply ends decoding.
  while (i + 1 < n) {
    const int count = p[i], code = p[i + 1];
    i += 2;
    if (count > 0) {
      for (int k = 0; k < count; ++k)
        put(four ? ((k & 1) ? code & 0x0F : code >> 4) : code);
      continue;
    }
    if (code == 0) { // end of line
      x = 0;
      ++y;
    } else if (code == 1) { // end of bitmap
      return;
    } else if (code == 2) { // delta
      // A delta whose two bytes are cut off ends decoding; otherwise it moves right by the first
      // byte and on by the second in rows.
      if (i + 1 >= n) return;
      x += p[i];
      y += p[i + 1];
      i += 2;
    } else { // absolute run of code pixels, padded to a 16-bit boundary
      const std::size_t bytes = four ? (code + 1) / 2 : code;
      if (i + bytes > n) throw EQVDibError("Bitmap run goes beyond the data");
      for (int k = 0; k < code; ++k)
        put(four ? ((k & 1) ? p[i + k / 2] & 0x0F : p[i + k / 2] >> 4) : p[i + k]);
      // (bytes + 1) & ~1 rounds up to an even count: 3 gives 4, 4 stays 4.
      i += (bytes + 1) & ~std::size_t(1);
    }
    // Once y has passed the last row, the remaining data is ignored.
    if (y >= img.Height) return;
  }
}

} // namespace

TDibImage DecodeDib(const std::string &bytes) {
  return DecodeDib(bytes.data(), bytes.size());
}

// The optional 14-byte file header supplies the pixel offset; without it bitsOffset stays -1 and
// the pixels are taken right after the masks and palette.
TDibImage DecodeDib(const void *data, std::size_t size, bool headerless) {
  const auto *base = static_cast<const std::uint8_t *>(data);
  std::size_t infoAt = 0;
  std::int64_t bitsOffset = -1;
  // After "BM" come the file size and a reserved field, which are skipped; the pixel offset sits
  // at byte 10.
  if (!headerless) {
    if (size < 14 || base[0] != 'B' || base[1] != 'M')
      throw EQVDibError("Bitmap has no \"BM\" file header");
    ByteCursor file(base, 14);
    file.Skip(2 + 4 + 4); // "BM", file size, reserved
    bitsOffset = file.U32();
    infoAt = 14;
  }
  if (size < infoAt + 12) throw EQVDibError("Bitmap header is truncated");
  ByteCursor header(base + infoAt, size - infoAt);
  const std::uint32_t infoSize = header.U32();
  // 12 selects the core header with 16-bit fields; any other size must lie between 16 and 4096.
  if (infoSize != 12 && (infoSize < 16 || infoSize > 4096))
    throw EQVDibError("Bitmap header size " + std::to_string(infoSize) + " is not supported");
  if (size < infoAt + infoSize) throw EQVDibError("Bitmap header is truncated");

  // The fields of the info header, each read only when the header is long enough
  // to hold it (checked just above), so the cursor cannot fail here.
  std::int64_t width, height;
  std::uint32_t bitCount, compression = BI_RGB, colorsUsed = 0;
  const bool core = infoSize == 12;
  if (core) {
    width = header.U16();
    height = header.I16();
    header.U16(); // planes
    bitCount = header.U16();
  } else {
    width = header.I32();
    height = header.I32();
    header.U16(); // planes
    bitCount = header.U16();
    if (infoSize >= 20) compression = header.U32();
    if (infoSize >= 36) {
      header.Skip(4 + 4 + 4); // image size, horizontal and vertical resolution
      colorsUsed = header.U32();
    }
  }
  // A positive height means the rows are stored bottom-up, a negative one top-down: -20 gives 20
  // rows, top row first.
  const bool bottomUp = height > 0;
  if (height < 0) height = -height;
  if (width < 0 || width > kMaxDibSide || height > kMaxDibSide)
    throw EQVDibError("Bitmap size " + std::to_string(width) + " x " + std::to_string(height) +
                      " is out of range");
  if (width * height > kMaxDibPixels)
    throw EQVDibError("Bitmap of " + std::to_string(width) + " x " + std::to_string(height) +
                      " pixels is too large");
  switch (bitCount) {
  case 1:
  case 4:
  case 8:
  case 16:
  case 24:
  case 32:
    break;
  default:
    throw EQVDibError("Bitmap bit count " + std::to_string(bitCount) + " is not supported");
  }
  const bool rle8 = compression == BI_RLE8, rle4 = compression == BI_RLE4;
  // Each compression must match its depth, and BI_RGB is allowed at every supported depth.
  if ((rle8 && bitCount != 8) || (rle4 && bitCount != 4) ||
      (compression == BI_BITFIELDS && bitCount != 16 && bitCount != 32) || compression > 3)
    throw EQVDibError("Bitmap compression " + std::to_string(compression) +
                      " does not fit its bit count " + std::to_string(bitCount));

  TDibImage img;
  img.Width = int(width);
  img.Height = int(height);
  img.BitCount = int(bitCount);

  std::size_t pos = infoAt + infoSize;
  // Bit-field masks follow a 40-byte header; larger headers hold them inside.
  std::uint32_t masks[3] = {0x7C00, 0x03E0, 0x001F};
  if (bitCount == 32) masks[0] = 0xFF0000, masks[1] = 0xFF00, masks[2] = 0xFF;
  if (compression == BI_BITFIELDS) {
    ByteCursor m(base, size);
    m.Seek(infoSize >= 52 ? infoAt + 40 : pos);
    if (infoSize < 52) {
      if (size < pos + 12) throw EQVDibError("Bitmap colour masks are truncated");
      pos += 12;
    }
    for (int k = 0; k < 3; ++k)
      masks[k] = m.U32();
  }
  if (bitCount <= 8) {
    // The colour count is colorsUsed, or 2^bitCount when it is 0, capped at 2^bitCount: 8 bits
    // with colorsUsed 0 gives 256.
    std::uint32_t colors = colorsUsed ? colorsUsed : (1u << bitCount);
    if (colors > (1u << bitCount)) colors = 1u << bitCount;
    const std::size_t entry = core ? 3 : 4;
    // Some writers give fewer palette entries than the depth allows; take
    // what is there before the pixels.
    std::size_t end = bitsOffset > 0 ? std::size_t(std::min<std::int64_t>(bitsOffset, size)) : size;
    if (end < pos) end = pos;
    const std::size_t avail = (end - pos) / entry;
    if (avail < colors && bitsOffset > 0) colors = std::uint32_t(avail);
    if (size < pos + colors * entry) throw EQVDibError("Bitmap palette is truncated");
    ByteCursor palette(base + pos, colors * entry);
    for (std::uint32_t k = 0; k < colors; ++k) {
      // Entries are stored blue, green, red; core entries take 3 bytes and others 4. Alpha is
      // forced to opaque.
      const std::uint32_t blue = palette.U8(), green = palette.U8(), red = palette.U8();
      palette.Skip(entry - 3); // the reserved byte of a 4-byte entry
      img.Palette.push_back(0xFF000000u | (red << 16) | (green << 8) | blue);
    }
    pos += colors * entry;
  }
  // A positive offset from the file header overrides the computed pos; 0 counts as no offset.
  if (bitsOffset > 0) {
    if (std::uint64_t(bitsOffset) > size)
      throw EQVDibError("Bitmap pixel offset is beyond the data");
    pos = std::size_t(bitsOffset);
  }
  img.Pixels.assign(std::size_t(img.Width) * img.Height, 0xFF000000u);
  if (img.Width == 0 || img.Height == 0) return img;

  if (rle8 || rle4) {
    DecodeRle(img, base + pos, size - pos, rle4, bottomUp);
    return img;
  }
  // Each row is padded to a multiple of 4 bytes: width 5 at 24 bits takes 15 bytes, so stride is
  // 16.
  const std::uint64_t stride = ((std::uint64_t(img.Width) * bitCount + 31) / 32) * 4;
  // The last row need not be padded: some writers stop at its last pixel.
  const std::uint64_t lastRow = (std::uint64_t(img.Width) * bitCount + 7) / 8;
  // 5 x 3 at 24 bits needs 16*2 + 15 = 47 bytes. pos never exceeds size here, so the subtraction
  // cannot wrap.
  if (size - pos < stride * (img.Height - 1) + lastRow)
    throw EQVDibError("Bitmap pixels are truncated: " + std::to_string(size - pos) + " bytes for " +
                      std::to_string(img.Width) + " x " + std::to_string(img.Height) + " at " +
                      std::to_string(bitCount) + " bits");
  const TChannel r(masks[0]), g(masks[1]), b(masks[2]);
  const std::size_t palSize = img.Palette.size();
  for (int row = 0; row < img.Height; ++row) {
    const std::uint8_t *src = base + pos + stride * row;
    std::uint32_t *dst =
        &img.Pixels[std::size_t(bottomUp ? img.Height - 1 - row : row) * img.Width];
    for (int x = 0; x < img.Width; ++x) {
      std::uint32_t c;
      switch (bitCount) {
      case 1:
      case 4:
      case 8: {
        // Indexes are packed from the most significant bit: at 4 bits, x 3 gives bitPos 12, byte 1
        // and shift 0, which is the low nibble.
        const int bitPos = x * int(bitCount);
        const int index =
            (src[bitPos / 8] >> (8 - int(bitCount) - bitPos % 8)) & ((1 << bitCount) - 1);
        c = std::size_t(index) < palSize ? img.Palette[index] : 0xFF000000u;
        break;
      }
      case 16: {
        const std::uint32_t v = LoadLE16(src + 2 * x);
        c = 0xFF000000u | (r.Get(v) << 16) | (g.Get(v) << 8) | b.Get(v);
        break;
      }
      case 24:
        // Stored blue, green, red.
        c = 0xFF000000u | (src[3 * x + 2] << 16) | (src[3 * x + 1] << 8) | src[3 * x];
        break;
      default: {
        const std::uint32_t v = LoadLE32(src + 4 * x);
        c = 0xFF000000u | (r.Get(v) << 16) | (g.Get(v) << 8) | b.Get(v);
      }
      }
      dst[x] = c;
    }
  }
  return img;
}

// Distinct RGB colours, alpha ignored, are collected in first-seen order. The scan stops at the
// 257th colour, which rules out 8 bits.
std::string EncodeDib(const TDibImage &image, bool allowIndexed) {
  std::vector<std::uint32_t> palette;
  std::unordered_map<std::uint32_t, int> index;
  if (allowIndexed) {
    for (std::uint32_t p : image.Pixels) {
      const std::uint32_t c = p & 0xFFFFFF;
      // emplace succeeds only for a new colour, which takes the next palette index.
      if (index.emplace(c, int(palette.size())).second) {
        palette.push_back(c);
        if (palette.size() > 256) break;
      }
    }
  }
  const bool indexed = allowIndexed && palette.size() <= 256;
  if (!indexed) palette.clear();
  const int bits = indexed ? 8 : 24;
  // Width 5 at 8 bits gives 5 bytes, padded to 8.
  const std::uint32_t stride = ((std::uint32_t(image.Width) * bits + 31) / 32) * 4;
  const std::uint32_t palBytes = indexed ? std::uint32_t(palette.size()) * 4 : 0;
  // 14-byte file header, 40-byte info header, then 4 bytes for each palette colour.
  const std::uint32_t offset = 14 + 40 + palBytes;
  const std::uint32_t total = offset + stride * image.Height;
  std::string s;
  s.reserve(total);
  s += "BM";
  Put32(s, total);        // file size
  Put32(s, 0);            // reserved
  Put32(s, offset);       // pixels start
  Put32(s, 40);           // info header size
  Put32(s, image.Width);  // width
  Put32(s, image.Height); // height, positive: bottom-up rows
  Put16(s, 1);            // planes
  Put16(s, bits);         // bits per pixel
  Put32(s, 0);            // BI_RGB
  Put32(s, stride * image.Height);
  Put32(s, 2835); // 72 dpi
  Put32(s, 2835);
  Put32(s, indexed ? std::uint32_t(palette.size()) : 0); // colours used
  Put32(s, 0);                                           // colours important
  // Written as 0x00RRGGBB in little-endian order, so the bytes come out blue, green, red, 0, as
  // DecodeDib reads them.
  for (std::uint32_t c : palette)
    Put32(s, c & 0xFFFFFF);
  // The bottom image row is written first, which matches the positive height.
  for (int row = image.Height - 1; row >= 0; --row) {
    const std::size_t start = s.size();
    for (int x = 0; x < image.Width; ++x) {
      const std::uint32_t p = image.Pixel(x, row);
      if (indexed) {
        // When indexed, the scan ran over every pixel without stopping, so at() always finds the
        // colour.
        s += char(index.at(p & 0xFFFFFF));
      } else {
        s += char(p & 0xFF);
        s += char((p >> 8) & 0xFF);
        s += char((p >> 16) & 0xFF);
      }
    }
    // Pads each row with zero bytes up to the stride.
    s.append(stride - (s.size() - start), '\0');
  }
  return s;
}
