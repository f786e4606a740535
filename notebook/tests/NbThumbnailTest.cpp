// The fitting rule, thumbnails (placement and area-averaged scaling) and the
// ".thn" bitmap files, also as ImageMagick writes and reads them.
#include "notebook/NbThumbnail.h"

#include "notebook/tests/PhotoMaker.h"
#include "skin/QVDib.h"
#include "testsupport/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

namespace {

using namespace phototest;

// All three bytes are 0xFF, so white reads the same in either byte order.
constexpr TColor kWhite = 0xFFFFFF;

TNbPicture Solid(int width, int height, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  // Held size and full size are the same here; Rgb holds r, g, b for each pixel, rows from top to
  // bottom.
  TNbPicture picture;
  picture.Width = picture.FullWidth = width;
  picture.Height = picture.FullHeight = height;
  for (int i = 0; i < width * height; ++i)
    picture.Rgb.insert(picture.Rgb.end(), {r, g, b});
  return picture;
}

const std::uint8_t *PixelAt(const TNbPicture &picture, int x, int y) {
  // Rows are Width*3 bytes with no padding: x 2, y 1 in an 80-wide picture starts at (80+2)*3 =
  // 246. The product is taken in size_t so it cannot overflow int.
  return &picture.Rgb[(std::size_t(y) * picture.Width + x) * 3];
}

// Where the thumbnail differs from its background, as "WxH at X,Y".
std::string DrawnArea(const TNbPicture &thumbnail, TColor background) {
  // The box starts inverted: left and top sit past the far edges, and right and bottom at -1. The
  // first differing pixel sets all four, and right < 0 means no pixel differed.
  int left = thumbnail.Width, top = thumbnail.Height, right = -1, bottom = -1;
  for (int y = 0; y < thumbnail.Height; ++y) {
    for (int x = 0; x < thumbnail.Width; ++x) {
      const std::uint8_t *p = PixelAt(thumbnail, x, y);
      // The first byte goes low, so a TColor here holds red in its low byte, as the background
      // given to NbMakeThumbnail does.
      const TColor color = p[0] | (p[1] << 8) | (p[2] << 16);
      if (color == background) continue;
      left = std::min(left, x), right = std::max(right, x);
      top = std::min(top, y), bottom = std::max(bottom, y);
    }
  }
  if (right < 0) return "nothing";
  return std::to_string(right - left + 1) + "x" + std::to_string(bottom - top + 1) + " at " +
         std::to_string(left) + "," + std::to_string(top);
}

struct FitCase {
  const char *name;
  // W and H are the picture's sides, w and h the box's.
  int W, H, w, h;
  TNbSize expected;
};

// Worked: 100 by 90 into 80 by 60 first takes the width, giving 80 by 72, which is too tall. It
// then takes the height: 100*60/90 = 66.67, so 67 by 60. Halves round to even: 160 by 5 scales to
// a height of 2.5, giving 2, and 160 by 7 to 3.5, giving 4. A zero width or negative height comes
// back unchanged.
TEST(NbFitSizeTest, FollowsTheRuleIncludingRoundingHalvesToEven) {
  const FitCase cases[] = {
      {"smaller stays", 60, 40, 80, 80, {60, 40}},
      {"exactly the box stays", 80, 80, 80, 80, {80, 80}},
      {"wide picture takes the width", 400, 100, 80, 80, {80, 20}},
      {"tall picture takes the height", 100, 400, 80, 80, {20, 80}},
      {"only the height too big", 50, 100, 80, 80, {40, 80}},
      {"one pixel too wide", 81, 10, 80, 80, {80, 10}},
      {"width first, then the height", 100, 90, 80, 60, {67, 60}},
      {"height 2.5 rounds to 2", 160, 5, 80, 80, {80, 2}},
      {"height 3.5 rounds to 4", 160, 7, 80, 80, {80, 4}},
      {"height 0.5 rounds to 0", 160, 1, 80, 80, {80, 0}},
      {"width 2.5 rounds to 2", 5, 160, 80, 80, {2, 80}},
      {"width 3.5 rounds to 4", 7, 160, 80, 80, {4, 80}},
      {"12 megapixels in 80 by 80", 4000, 3000, 80, 80, {80, 60}},
      {"zero width stays", 0, 100, 80, 80, {0, 100}},
      {"negative height stays", 100, -5, 80, 80, {100, -5}},
      {"huge sides do not overflow", 32767, 32767, 80, 80, {80, 80}},
  };
  for (const FitCase &c : cases)
    EXPECT_EQ(NbFitSize(c.W, c.H, c.w, c.h), c.expected) << c.name;
}

struct PlacementCase {
  const char *name;
  int width, height;
  const char *drawn;
};

// Margins are half of what is left, truncated. A height of 20 leaves 60, so top is 30. For 31 by
// 21, the 49 and 59 left give 24 and 29. Height 4 of 160 by 7 sits at (80-4)/2 = 38.
TEST(NbMakeThumbnailTest, CentresTheFittedPictureOnTheBackground) {
  const PlacementCase cases[] = {
      {"400 by 100 is 80 by 20 at top 30", 400, 100, "80x20 at 0,30"},
      {"100 by 400 is 20 by 80 at left 30", 100, 400, "20x80 at 30,0"},
      {"smaller picture centred unscaled", 30, 20, "30x20 at 25,30"},
      {"odd margins are truncated", 31, 21, "31x21 at 24,29"},
      {"exactly the size fills it", 80, 80, "80x80 at 0,0"},
      {"rounded height 4 of 160 by 7", 160, 7, "80x4 at 0,38"},
      {"height rounding to 0 draws nothing", 160, 1, "nothing"},
  };
  for (const PlacementCase &c : cases) {
    // The picture is red on white, so every drawn pixel differs from the background.
    const TNbPicture thumbnail =
        NbMakeThumbnail(Solid(c.width, c.height, 200, 0, 0), 80, 80, kWhite);
    ASSERT_EQ(thumbnail.Width, 80) << c.name;
    ASSERT_EQ(thumbnail.Height, 80) << c.name;
    ASSERT_EQ(thumbnail.Rgb.size(), 80u * 80 * 3) << c.name;
    EXPECT_EQ(DrawnArea(thumbnail, kWhite), c.drawn) << c.name;
  }
}

TEST(NbMakeThumbnailTest, FillsWithTheBackgroundColourGivenAsBGR) {
  // 0x00C08040 read from its low byte gives red 0x40, green 0x80 and blue 0xC0. The 10 by 10
  // picture sits at (20-10)/2 = 5 each way.
  const TNbPicture thumbnail = NbMakeThumbnail(Solid(10, 10, 0, 0, 0), 20, 20, 0x00C08040);
  const std::uint8_t *corner = PixelAt(thumbnail, 0, 0);
  EXPECT_EQ(corner[0], 0x40); // red
  EXPECT_EQ(corner[1], 0x80); // green
  EXPECT_EQ(corner[2], 0xC0); // blue
  EXPECT_EQ(DrawnArea(thumbnail, 0x00C08040), "10x10 at 5,5");
}

TEST(NbMakeThumbnailTest, KeepsASmallerPicturePixelForPixel) {
  TNbPicture picture = Solid(7, 5, 0, 0, 0);
  // Every byte gets its own value i*7, wrapping at 256, so a shifted or swapped pixel shows.
  for (std::size_t i = 0; i < picture.Rgb.size(); ++i)
    picture.Rgb[i] = std::uint8_t(i * 7);
  const TNbPicture thumbnail = NbMakeThumbnail(picture, 16, 16, kWhite);
  // The offsets 4 and 5 are (16-7)/2 and (16-5)/2, truncated.
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 7; ++x)
      for (int c = 0; c < 3; ++c)
        ASSERT_EQ(PixelAt(thumbnail, 4 + x, 5 + y)[c], PixelAt(picture, x, y)[c]) << x << "," << y;
}

TEST(NbMakeThumbnailTest, AveragesTheAreaInsteadOfPickingPixels) {
  // One-pixel black and white checks: nearest-neighbour scaling would give
  // black or white, averaging gives grey everywhere.
  struct Case {
    const char *name;
    int width, height;
  } cases[] = {{"halved", 160, 160}, {"by 2.5", 200, 200}, {"by 6.25 and 4.7", 500, 376}};
  // Halving makes each thumbnail pixel cover two by two checks, two black and two white, for
  // 127.5. At the other ratios a pixel covers parts of checks, and 6 either side of 128 is
  // allowed.
  for (const Case &c : cases) {
    TNbPicture checks = Solid(c.width, c.height, 0, 0, 0);
    for (int y = 0; y < c.height; ++y)
      for (int x = 0; x < c.width; ++x)
        if ((x + y) % 2) std::fill_n(&checks.Rgb[(std::size_t(y) * c.width + x) * 3], 3, 255);
    const TNbPicture thumbnail = NbMakeThumbnail(checks, 80, 80, kWhite);
    // All three pictures fill the full 80 width (500 by 376 gives 80 by 60), so only the top
    // margin is needed to find the drawn rows.
    const TNbSize fitted = NbFitSize(c.width, c.height, 80, 80);
    const int top = (80 - fitted.Height) / 2;
    for (int y = top; y < top + fitted.Height; ++y)
      for (int x = 0; x < fitted.Width; ++x)
        ASSERT_NEAR(PixelAt(thumbnail, x, y)[0], 128, 6) << c.name << " at " << x << "," << y;
  }
}

TEST(NbMakeThumbnailTest, KeepsAGradientInOrderAndItsEnds) {
  // Column x holds grey level x, from 0 to 255 across 256 columns.
  TNbPicture ramp = Solid(256, 64, 0, 0, 0);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 256; ++x)
      std::fill_n(&ramp.Rgb[(std::size_t(y) * 256 + x) * 3], 3, std::uint8_t(x));
  const TNbPicture thumbnail = NbMakeThumbnail(ramp, 80, 80, kWhite);
  // 256 by 64 fits to 80 by 20, centred at top 30; row 40 lies inside it.
  ASSERT_EQ(DrawnArea(thumbnail, kWhite), "80x20 at 0,30");
  EXPECT_LE(PixelAt(thumbnail, 0, 40)[0], 2);
  EXPECT_GE(PixelAt(thumbnail, 79, 40)[0], 253);
  // Each of the 80 columns must be strictly brighter than the one before, so no averaging step
  // repeats or reverses a level.
  for (int x = 1; x < 80; ++x)
    EXPECT_GT(PixelAt(thumbnail, x, 40)[0], PixelAt(thumbnail, x - 1, 40)[0]) << x;
}

TEST(NbMakeThumbnailTest, UsesThePictureOwnSizeWhenDecodedSmaller) {
  // A 1000 by 30 picture decoded at 1/8 holds 125 by 4 pixels. Its own size
  // fits to 80 by round(2.4) = 2; the pixels held would give round(2.56) = 3.
  TNbPicture reduced = Solid(125, 4, 10, 20, 30);
  reduced.FullWidth = 1000;
  reduced.FullHeight = 30;
  EXPECT_EQ(DrawnArea(NbMakeThumbnail(reduced, 80, 80, kWhite), kWhite), "80x2 at 0,39");
}

TEST(NbMakeThumbnailTest, RefusesBadSizesAndInconsistentPixels) {
  // A zero or negative box side or one of 40000 is refused, as is an Rgb one byte short of
  // Width*Height*3.
  EXPECT_THROW(NbMakeThumbnail(Solid(4, 4, 0, 0, 0), 0, 80, kWhite), ENbPicture);
  EXPECT_THROW(NbMakeThumbnail(Solid(4, 4, 0, 0, 0), 80, -1, kWhite), ENbPicture);
  EXPECT_THROW(NbMakeThumbnail(Solid(4, 4, 0, 0, 0), 40000, 80, kWhite), ENbPicture);
  TNbPicture wrong = Solid(4, 4, 0, 0, 0);
  wrong.Rgb.pop_back();
  EXPECT_THROW(NbMakeThumbnail(wrong, 80, 80, kWhite), ENbPicture);
}

// A thumbnail with a different colour in every pixel, so that a mirrored or
// shifted row shows.
TNbPicture Pattern(int width, int height) {
  TNbPicture picture = Solid(width, height, 0, 0, 0);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      std::uint8_t *p = &picture.Rgb[(std::size_t(y) * width + x) * 3];
      // Red is x*3, green y*3 and blue x^y, each wrapping at 256. At x 2, y 77 that gives 6, 231
      // and 79, the pixel ImageMagick is asked for below.
      p[0] = std::uint8_t(x * 3), p[1] = std::uint8_t(y * 3), p[2] = std::uint8_t(x ^ y);
    }
  return picture;
}

std::uint32_t Le32(const std::string &bytes, std::size_t at) {
  // Each byte is cast to uint8 first so a negative char cannot sign-extend into the upper bits.
  return std::uint32_t(std::uint8_t(bytes[at])) | std::uint32_t(std::uint8_t(bytes[at + 1])) << 8 |
         std::uint32_t(std::uint8_t(bytes[at + 2])) << 16 |
         std::uint32_t(std::uint8_t(bytes[at + 3])) << 24;
}

TEST(NbThnTest, WritesA24BitBottomUpBitmapAndReadsItBack) {
  TempDir dir;
  const TNbPicture thumbnail = Pattern(81, 80); // rows of 243 bytes, padded to 244
  const std::string path = NbThnPath(dir.File("beach.jpg"));
  EXPECT_EQ(path, dir.File("beach.jpg.thn"));
  NbWriteThn(path, thumbnail);

  const std::string bytes = dir.Read("beach.jpg.thn");
  // 14 bytes of file header, 40 of info header and 244*80 of rows make 19574.
  ASSERT_EQ(bytes.size(), 14u + 40 + 244 * 80);
  EXPECT_EQ(bytes.substr(0, 2), "BM");
  EXPECT_EQ(Le32(bytes, 2), bytes.size()); // file size
  EXPECT_EQ(Le32(bytes, 10), 54u);         // pixels start
  EXPECT_EQ(Le32(bytes, 18), 81u);         // width
  EXPECT_EQ(Le32(bytes, 22), 80u);         // height, positive: bottom-up
  EXPECT_EQ(std::uint8_t(bytes[28]), 24);  // bits per pixel
  // The first stored row is the bottom one, blue green red.
  const std::uint8_t *bottomLeft = PixelAt(thumbnail, 0, 79);
  EXPECT_EQ(std::uint8_t(bytes[54]), bottomLeft[2]);
  EXPECT_EQ(std::uint8_t(bytes[55]), bottomLeft[1]);
  EXPECT_EQ(std::uint8_t(bytes[56]), bottomLeft[0]);

  const std::optional<TNbPicture> back = NbReadThn(path, 81, 80);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->Width, 81);
  EXPECT_EQ(back->Height, 80);
  // The exact pixels come back, so the reader undoes the writer's bottom-up row order and
  // blue-green-red bytes and drops the row padding.
  EXPECT_EQ(back->Rgb, thumbnail.Rgb);
  // Written through a temporary file: nothing else is left in the folder.
  int files = 0;
  for (const auto &entry : std::filesystem::directory_iterator(dir.Path())) {
    ++files;
    EXPECT_EQ(entry.path().filename(), "beach.jpg.thn");
  }
  EXPECT_EQ(files, 1);
}

TEST(NbThnTest, ReplacesAnOldFileWhole) {
  TempDir dir;
  const std::string path = dir.File("a.png.thn");
  // The old file is far larger than the new one, so the size checked below shows the file was
  // replaced, not written over its start.
  dir.Write("a.png.thn", std::string(100000, 'x'));
  NbWriteThn(path, Pattern(80, 80));
  // 80 pixels are 240 bytes, already a multiple of 4, so rows carry no padding: 54 + 240*80.
  EXPECT_EQ(dir.Read("a.png.thn").size(), 54u + 240 * 80);
  EXPECT_TRUE(NbReadThn(path, 80, 80));
}

TEST(NbThnTest, AWriteIntoAMissingFolderRaises) {
  TempDir dir;
  // A folder that does not exist makes the write throw rather than fail silently.
  EXPECT_ANY_THROW(NbWriteThn(dir.File("gone/a.jpg.thn"), Pattern(80, 80)));
}

struct RefusalCase {
  const char *name;
  // damage changes a copy of a good file; width and height are the size the reader is asked for.
  std::function<void(std::string &)> damage;
  int width = 80, height = 80;
};

void Put32(std::string &bytes, std::size_t at, std::uint32_t value) {
  // Little-endian, the byte order in which Le32 reads the header fields.
  for (int i = 0; i < 4; ++i)
    bytes[at + i] = char((value >> (8 * i)) & 0xFF);
}

TEST(NbThnTest, RefusesEverythingButAWhole24BitBitmapOfTheSize) {
  TDibImage twoColours;
  twoColours.Width = twoColours.Height = 80;
  // One colour in every pixel lets EncodeDib write an 8-bit file with a palette when allowIndexed
  // is set.
  twoColours.Pixels.assign(80 * 80, 0xFF0000FF);
  const std::string indexed = EncodeDib(twoColours, /*allowIndexed=*/true);
  // Header offsets used: 10 is where the pixels start, 22 the height (negative means top-down
  // rows), 28 the bits per pixel and 30 the compression.
  const RefusalCase cases[] = {
      {"asked for another width", [](std::string &) {}, 79, 80},
      {"asked for another height", [](std::string &) {}, 80, 81},
      {"last byte missing", [](std::string &b) { b.pop_back(); }},
      {"only the headers", [](std::string &b) { b.resize(54); }},
      {"header cut short", [](std::string &b) { b.resize(20); }},
      {"empty file", [](std::string &b) { b.clear(); }},
      {"not BM", [](std::string &b) { b[0] = 'P'; }},
      {"top-down rows", [](std::string &b) { Put32(b, 22, std::uint32_t(-80)); }},
      {"32 bits per pixel", [](std::string &b) { b[28] = 32; }},
      {"compressed", [](std::string &b) { Put32(b, 30, 1); }},
      {"pixels said to start past the end", [](std::string &b) { Put32(b, 10, 1 << 30); }},
      {"pixels said to start inside the header", [](std::string &b) { Put32(b, 10, 20); }},
      {"8 bits with a palette", [&](std::string &b) { b = indexed; }},
  };
  TempDir dir;
  NbWriteThn(dir.File("good.thn"), Pattern(80, 80));
  const std::string good = dir.Read("good.thn");
  // The undamaged file must decode, so each refusal below comes from its damage alone.
  ASSERT_TRUE(NbDecodeThn(good, 80, 80));
  for (const RefusalCase &c : cases) {
    std::string bytes = good;
    c.damage(bytes);
    EXPECT_FALSE(NbDecodeThn(bytes, c.width, c.height)) << c.name;
    dir.Write("damaged.thn", bytes);
    // The same bytes must be refused both from memory and from a file.
    EXPECT_FALSE(NbReadThn(dir.File("damaged.thn"), c.width, c.height)) << c.name;
  }
  EXPECT_FALSE(NbReadThn(dir.File("missing.thn"), 80, 80));
  // A folder passed in place of a file is refused with an empty result, not an exception.
  EXPECT_FALSE(NbReadThn(dir.Path(), 80, 80)) << "a folder";
  // A file far larger than a thumbnail is not read at all.
  dir.Write("large.thn", good + std::string(1 << 20, '\0'));
  EXPECT_FALSE(NbReadThn(dir.File("large.thn"), 80, 80));
}

TEST(NbThnTest, AgreesWithImageMagickBothWays) {
  if (!HaveImageMagick()) QV_SKIP_OR_FAIL_IN_CI("ImageMagick's convert is not installed");
  TempDir dir;
  // Ours, read by ImageMagick: size, depth and a pixel near the bottom left.
  NbWriteThn(dir.File("ours.thn"), Pattern(81, 80));
  const std::string described = Capture("convert " + Quoted("BMP:" + dir.File("ours.thn")) +
                                        " -format '%w %h %[pixel:p{2,77}]' info:");
  // Finding Pattern's pixel at 2, 77 there shows that the bottom-up rows land the right way up.
  EXPECT_EQ(described, "81 80 srgb(6,231,79)");

  // ImageMagick's 24-bit bitmap, read by us.
  ASSERT_TRUE(Convert("-size 80x80 xc:'rgb(10,200,30)' -fill 'rgb(250,5,6)' -draw 'point 0,79' "
                      "-type TrueColor " +
                      Quoted("BMP3:" + dir.File("theirs.thn"))));
  const std::optional<TNbPicture> theirs = NbReadThn(dir.File("theirs.thn"), 80, 80);
  ASSERT_TRUE(theirs);
  EXPECT_EQ(std::vector<int>(PixelAt(*theirs, 40, 40), PixelAt(*theirs, 40, 40) + 3),
            (std::vector<int>{10, 200, 30}));
  // The bottom-left pixel must come back at row 79.
  EXPECT_EQ(std::vector<int>(PixelAt(*theirs, 0, 79), PixelAt(*theirs, 0, 79) + 3),
            (std::vector<int>{250, 5, 6}));
}

} // namespace
