// Bitmap strip stream reading and writing, and the number lists.
#include "skin/QVStripStream.h"

#include "foundation/QVStream.h"
#include "foundation/QVStrings.h"
#include "platform/ByteCursor.h"

#include <algorithm>
#include <cstring>

namespace {
// Decodes four bytes as little-endian, so the stream layout does not depend on the host's byte
// order.
std::int32_t ReadI32(TStream &s) {
  unsigned char b[4];
  s.ReadBuffer(b, 4);
  return std::int32_t(qvos::LoadLE32(b));
}
// Writes the least significant byte first, mirroring ReadI32; for example 0x01020304 goes out as
// 04 03 02 01.
void WriteI32(TStream &s, std::uint32_t v) {
  const std::uint8_t b[4] = {std::uint8_t(v), std::uint8_t(v >> 8), std::uint8_t(v >> 16),
                             std::uint8_t(v >> 24)};
  s.WriteBuffer(b, 4);
}
} // namespace

// The header holds four 32-bit little-endian values: the width-list length, the height-list
// length, the count and the transparent colour. The width text and the height text follow, and the
// picture takes every byte that remains. The stream is rewound first, so the result never depends
// on where the caller left it.
TQVStripData ReadStripStream(TStream &stream) {
  stream.SetPosition(0);
  const std::int64_t size = stream.Size();
  if (size < 16)
    throw EQVStripError("Strip stream has " + std::to_string(size) +
                        " bytes, fewer than its 16-byte header");
  TQVStripData d;
  const std::int32_t wLen = ReadI32(stream), hLen = ReadI32(stream);
  d.Count = ReadI32(stream);
  d.TransparentColor = TColor(ReadI32(stream));
  // The sum is taken in 64 bits so that two lengths near 2^31 cannot wrap. For example, a 100-byte
  // stream leaves 84 bytes after the header, so wLen 50 with hLen 40 (90 in all) is refused.
  if (wLen < 0 || hLen < 0 || std::int64_t(wLen) + hLen > size - 16)
    throw EQVStripError("Strip text lengths " + std::to_string(wLen) + " and " +
                        std::to_string(hLen) + " do not fit in " + std::to_string(size) + " bytes");
  if (d.Count < 0) throw EQVStripError("Strip count " + std::to_string(d.Count) + " is negative");
  d.WidthS.resize(std::size_t(wLen));
  d.HeightS.resize(std::size_t(hLen));
  if (wLen) stream.ReadBuffer(d.WidthS.data(), std::size_t(wLen));
  if (hLen) stream.ReadBuffer(d.HeightS.data(), std::size_t(hLen));
  // The position is now 16 + wLen + hLen, which the check above keeps at or below size, so the
  // picture length is never negative; no remaining bytes gives an empty picture.
  d.Picture.resize(std::size_t(size - stream.Position()));
  if (!d.Picture.empty()) stream.ReadBuffer(d.Picture.data(), d.Picture.size());
  return d;
}

// Writes the same layout ReadStripStream reads, starting at the stream's current position; the two
// lengths come from the strings themselves, so the header always matches the texts.
void WriteStripStream(TStream &stream, const TQVStripData &data) {
  WriteI32(stream, std::uint32_t(data.WidthS.size()));
  WriteI32(stream, std::uint32_t(data.HeightS.size()));
  WriteI32(stream, std::uint32_t(data.Count));
  WriteI32(stream, data.TransparentColor);
  stream.WriteString(data.WidthS);
  stream.WriteString(data.HeightS);
  stream.WriteString(data.Picture);
}

// Each comma closes one number, so "24,24,30," gives 3, while "24,30" gives 1 because its last
// number has no comma.
int StripNumberCount(std::string_view list) {
  return int(std::count(list.begin(), list.end(), ','));
}

// Skips k commas and then needs one more comma to close the k-th number. For "24,30," with k=1,
// reading starts at offset 3 and yields "30"; with k=2 no closing comma is found, so the result is
// 0. A text StrToIntDef cannot parse also yields 0.
int StripNumber(std::string_view list, int k) {
  if (k < 0) return 0;
  std::size_t start = 0;
  for (int i = 0; i < k; ++i) {
    const std::size_t comma = list.find(',', start);
    if (comma == std::string_view::npos) return 0;
    start = comma + 1;
  }
  const std::size_t comma = list.find(',', start);
  if (comma == std::string_view::npos) return 0;
  return StrToIntDef(list.substr(start, comma - start), 0);
}

// Joins the text before the k-th number, the new value, and everything from that number's closing
// comma on; for example "24,30,12," with k=1 and value 8 gives "24,8,12,". The count check ensures
// k+1 commas exist, so every find below succeeds.
std::string ReplaceStripNumber(std::string_view list, int k, int value) {
  if (k < 0 || k >= StripNumberCount(list)) return std::string(list);
  std::size_t start = 0;
  for (int i = 0; i < k; ++i)
    start = list.find(',', start) + 1;
  const std::size_t comma = list.find(',', start);
  return std::string(list.substr(0, start)) + std::to_string(value) +
         std::string(list.substr(comma));
}
