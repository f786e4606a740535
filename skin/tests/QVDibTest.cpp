// Tests of device-independent bitmap decoding: every depth, compression and
// the rejection of sizes the data cannot hold.
#include "skin/QVDib.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string LE16(unsigned v) {
  return {char(v & 0xFF), char((v >> 8) & 0xFF)};
}
std::string LE32(std::uint32_t v) {
  return LE16(v & 0xFFFF) + LE16(v >> 16);
}

// A "BM" file: file header, 40-byte info header, palette, pixels.
std::string Bmp(int w, int h, int bits, std::uint32_t compression, const std::string &palette,
                const std::string &pixels, std::uint32_t colorsUsed = 0) {
  const std::uint32_t offset = 14 + 40 + std::uint32_t(palette.size());
  return "BM" + LE32(offset + std::uint32_t(pixels.size())) // file size
         + LE32(0)                                          // reserved
         + LE32(offset)                                     // pixel offset
         + LE32(40)                                         // info header size
         + LE32(std::uint32_t(w)) + LE32(std::uint32_t(h))  // width, height
         + LE16(1) + LE16(unsigned(bits))                   // planes, bit count
         + LE32(compression)                                // compression
         + LE32(std::uint32_t(pixels.size()))               // image size
         + LE32(2835) + LE32(2835)                          // resolution
         + LE32(colorsUsed) + LE32(0)                       // colours used, important
         + palette + pixels;
}

// Palette entries are blue, green, red, reserved.
const std::string kPal2 = std::string("\x00\x00\xFF\x00", 4) + std::string("\xFF\x00\x00\x00", 4);

} // namespace

TEST(QVDib, Depths) {
  struct Case {
    const char *name;
    std::string file;
    std::uint32_t topLeft, topRight, bottomLeft;
  };
  const Case cases[] = {
      // 2 x 2 at 1 bit: rows bottom-up, each padded to 4 bytes. Bottom row "10", top row "01".
      {"1 bit", Bmp(2, 2, 1, 0, kPal2, std::string("\x80\0\0\0\x40\0\0\0", 8)), 0xFFFF0000,
       0xFF0000FF, 0xFF0000FF},
      // 4 bits: one byte holds two pixels, high nibble first.
      {"4 bit", Bmp(2, 2, 4, 0, kPal2, std::string("\x01\0\0\0\x10\0\0\0", 8)), 0xFF0000FF,
       0xFFFF0000, 0xFFFF0000},
      {"8 bit", Bmp(2, 2, 8, 0, kPal2, std::string("\x00\x01\0\0\x01\x00\0\0", 8)), 0xFF0000FF,
       0xFFFF0000, 0xFFFF0000},
      // 16 bits, 5-5-5: 0x7C00 is full red, 0x001F full blue.
      {"16 bit", Bmp(2, 2, 16, 0, "", LE16(0x7C00) + LE16(0x001F) + LE16(0x001F) + LE16(0x7C00)),
       0xFF0000FF, 0xFFFF0000, 0xFFFF0000},
      // 24 bits: blue, green, red; rows padded to 8 bytes.
      // Bottom row blue, black; top row red, green.
      {"24 bit",
       Bmp(2, 2, 24, 0, "",
           std::string("\xFF\0\0"
                       "\0\0\0"
                       "\0\0"
                       "\0\0\xFF"
                       "\0\xFF\0"
                       "\0\0",
                       16)),
       0xFFFF0000, 0xFF00FF00, 0xFF0000FF},
      {"32 bit",
       Bmp(2, 2, 32, 0, "",
           LE32(0x00FF0000) + LE32(0x0000FF00) + LE32(0x000000FF) + LE32(0x00FFFFFF)),
       0xFF0000FF, 0xFFFFFFFF, 0xFFFF0000},
      // RLE8: bottom row a run of 2 of index 1; end of line; top row an
      // absolute run of 3 (0, 1, 1; the third falls beyond the width) padded
      // to an even count; end of bitmap.
      {"RLE8",
       Bmp(2, 2, 8, 1, kPal2, std::string("\x02\x01\x00\x00\x00\x03\x00\x01\x01\x00\x00\x01", 12)),
       0xFFFF0000, 0xFF0000FF, 0xFF0000FF},
      // RLE4: a run of 2 alternating 0 and 1; end of line; two runs of one
      // pixel (high nibbles 1 and 0); end of bitmap.
      {"RLE4", Bmp(2, 2, 4, 2, kPal2, std::string("\x02\x01\x00\x00\x01\x10\x01\x00\x00\x01", 10)),
       0xFF0000FF, 0xFFFF0000, 0xFFFF0000},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const TDibImage img = DecodeDib(c.file);
    ASSERT_EQ(img.Width, 2);
    ASSERT_EQ(img.Height, 2);
    EXPECT_EQ(img.Pixel(0, 0), c.topLeft);
    EXPECT_EQ(img.Pixel(1, 0), c.topRight);
    EXPECT_EQ(img.Pixel(0, 1), c.bottomLeft);
  }
}

TEST(QVDib, TopDownRows) {
  // Height -2: the first row in the file is the top row.
  const std::string f = Bmp(1, -2, 24, 0, "", std::string("\xFF\0\0\0\0\0\xFF\0", 8));
  const TDibImage img = DecodeDib(f);
  EXPECT_EQ(img.Pixel(0, 0), 0xFF0000FFu);
  EXPECT_EQ(img.Pixel(0, 1), 0xFFFF0000u);
}

TEST(QVDib, BadInputIsRejectedWithItsReason) {
  struct Case {
    const char *name;
    std::string file;
    const char *message;
  };
  const Case cases[] = {
      {"no header", "XX", "no \"BM\""},
      {"short info", "BM" + std::string(14, '\0'), "truncated"},
      {"absurd size", Bmp(30000, 30000, 24, 0, "", ""), "too large"},
      {"negative width", Bmp(-5, 2, 24, 0, "", ""), "out of range"},
      {"bad depth", Bmp(2, 2, 7, 0, "", std::string(16, '\0')), "bit count 7"},
      {"RLE on 24 bits", Bmp(2, 2, 24, 1, "", std::string(16, '\0')), "compression 1"},
      {"pixels missing", Bmp(100, 100, 24, 0, "", std::string(100, '\0')), "pixels are truncated"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    try {
      DecodeDib(c.file);
      ADD_FAILURE() << "decoded";
    } catch (const EQVDibError &e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
}

TEST(QVDib, EncodeRoundTripsIndexedAndTrueColour) {
  TDibImage img;
  img.Width = 3;
  img.Height = 2;
  img.Pixels = {0xFF102030, 0xFF405060, 0xFF708090, 0xFFA0B0C0, 0xFFD0E0F0, 0xFF000000};
  for (bool indexed : {true, false}) {
    SCOPED_TRACE(indexed ? "8 bit" : "24 bit");
    const TDibImage back = DecodeDib(EncodeDib(img, indexed));
    EXPECT_EQ(back.BitCount, indexed ? 8 : 24);
    EXPECT_EQ(back.Pixels, img.Pixels);
  }
}
