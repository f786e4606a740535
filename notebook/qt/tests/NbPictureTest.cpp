// Pictures for the viewer and thumbnails through the ".thn" cache, from real
// files that ImageMagick makes: JPEG with orientation, PNG, GIF and BMP, and
// files that are not pictures or claim sizes no one should decode.
#include "notebook/qt/NbPicture.h"

#include "notebook/NbThumbnail.h"
#include "notebook/tests/PhotoMaker.h"
#include "testsupport/QtTestApp.h"
#include "testsupport/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <zlib.h>

namespace {

using namespace phototest;

const QSize kThumb(80, 80);
const QColor kWhite(Qt::white);

std::string ColourName(QRgb pixel) {
  const int r = qRed(pixel), g = qGreen(pixel), b = qBlue(pixel);
  if (r > 180 && g < 80 && b < 80) return "red";
  if (g > 180 && r < 80 && b < 80) return "green";
  if (b > 180 && r < 80 && g < 80) return "blue";
  if (r > 240 && g > 240 && b > 240) return "white";
  return "other";
}

// Where the image differs from the background, as "WxH at X,Y".
std::string DrawnArea(const QImage &image, QColor background) {
  int left = image.width(), top = image.height(), right = -1, bottom = -1;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      if (image.pixelColor(x, y) == background) continue;
      left = std::min(left, x), right = std::max(right, x);
      top = std::min(top, y), bottom = std::max(bottom, y);
    }
  if (right < 0) return "nothing";
  return std::to_string(right - left + 1) + "x" + std::to_string(bottom - top + 1) + " at " +
         std::to_string(left) + "," + std::to_string(top);
}

QString Q(const std::string &path) {
  return QString::fromStdString(path);
}

std::uint64_t FileSize(const std::string &path) {
  std::error_code error;
  const auto size = std::filesystem::file_size(path, error);
  return error ? 0 : size;
}

class NbPictureTest : public ::testing::Test {
protected:
  void SetUp() override {
    if (!HaveImageMagick()) QV_SKIP_OR_FAIL_IN_CI("ImageMagick's convert is not installed");
  }
  PhotoFolder photos;
};

TEST_F(NbPictureTest, AJpegThumbnailIsCachedBesideItAndMadeAgainWhenNeeded) {
  const std::string picture = photos.Make("beach.jpg", "-size 400x100 xc:red");
  const std::string thn = picture + ".thn";
  const std::uint64_t thnSize = 54 + 240 * 80;

  const TNbThumbnailResult made = NbThumbnailOf(Q(picture), kThumb, kWhite);
  ASSERT_FALSE(made.Image.isNull());
  EXPECT_EQ(made.Image.size(), kThumb);
  EXPECT_EQ(made.Image.format(), QImage::Format_RGB888);
  EXPECT_FALSE(made.FromFile);
  EXPECT_FALSE(made.SaveFailed);
  EXPECT_EQ(DrawnArea(made.Image, kWhite), "80x20 at 0,30");
  EXPECT_EQ(ColourName(made.Image.pixel(40, 40)), "red");
  EXPECT_EQ(FileSize(thn), thnSize);

  const TNbThumbnailResult again = NbThumbnailOf(Q(picture), kThumb, kWhite);
  EXPECT_TRUE(again.FromFile);
  EXPECT_EQ(again.Image, made.Image);

  // A deleted thumbnail file is made again.
  std::filesystem::remove(thn);
  EXPECT_FALSE(NbThumbnailOf(Q(picture), kThumb, kWhite).FromFile);
  EXPECT_EQ(FileSize(thn), thnSize);

  // A damaged one too, and it is whole afterwards.
  std::filesystem::resize_file(thn, thnSize - 1);
  EXPECT_FALSE(NbThumbnailOf(Q(picture), kThumb, kWhite).FromFile);
  EXPECT_EQ(FileSize(thn), thnSize);

  // One of another size is not taken: the size asked for is made.
  const TNbThumbnailResult larger = NbThumbnailOf(Q(picture), QSize(100, 100), kWhite);
  EXPECT_FALSE(larger.FromFile);
  EXPECT_EQ(larger.Image.size(), QSize(100, 100));
  EXPECT_EQ(DrawnArea(larger.Image, kWhite), "100x25 at 0,37");
  EXPECT_EQ(FileSize(thn), 54u + 300 * 100);

  // Remake ignores a valid file and writes over it.
  TNbPicture blue;
  blue.Width = blue.FullWidth = blue.Height = blue.FullHeight = 80;
  for (int i = 0; i < 80 * 80; ++i)
    blue.Rgb.insert(blue.Rgb.end(), {0, 0, 255});
  NbWriteThn(thn, blue);
  EXPECT_EQ(ColourName(NbThumbnailOf(Q(picture), kThumb, kWhite).Image.pixel(0, 0)), "blue");
  const TNbThumbnailResult remade = NbThumbnailOf(Q(picture), kThumb, kWhite, TNbThnCache::Remake);
  EXPECT_FALSE(remade.FromFile);
  EXPECT_EQ(DrawnArea(remade.Image, kWhite), "80x20 at 0,30");
  EXPECT_EQ(NbThumbnailOf(Q(picture), kThumb, kWhite).Image, remade.Image);
}

TEST_F(NbPictureTest, AFailedThumbnailWriteIsReportedAndTheThumbnailStillComes) {
  const std::string picture = photos.Make("beach.jpg", "-size 40x40 xc:red");
  std::filesystem::create_directory(picture + ".thn"); // the name is taken by a folder
  const TNbThumbnailResult result = NbThumbnailOf(Q(picture), kThumb, kWhite);
  EXPECT_TRUE(result.SaveFailed);
  EXPECT_FALSE(result.FromFile);
  EXPECT_EQ(DrawnArea(result.Image, kWhite), "40x40 at 20,20");
}

TEST_F(NbPictureTest, TheThumbnailShowsTheJpegUpright) {
  // Stored 64x32, shown turned a quarter clockwise: 32x64, centred unscaled,
  // the red square at its top right and the green one at its bottom right.
  const std::string picture = photos.Oriented("turned.jpg", "RightTop");
  const QImage thumbnail = NbThumbnailOf(Q(picture), kThumb, kWhite).Image;
  EXPECT_EQ(DrawnArea(thumbnail, kWhite), "32x64 at 24,8");
  EXPECT_EQ(ColourName(thumbnail.pixel(24 + 25, 8 + 6)), "red");
  EXPECT_EQ(ColourName(thumbnail.pixel(24 + 25, 8 + 57)), "green");
  EXPECT_EQ(ColourName(thumbnail.pixel(24 + 6, 8 + 6)), "blue");
}

struct FormatCase {
  const char *name;
  const char *file;
  const char *format; // convert's prefix for the output file, when its name does not say
  const char *arguments;
  const char *drawn;
  int x, y;           // a point inside the drawn area
  const char *colour; // there
};

TEST_F(NbPictureTest, OtherFormatsComeThroughQt) {
  const QColor background(1, 2, 3);
  const FormatCase cases[] = {
      {"PNG wide, 1 bit", "wide.png", "", "-size 400x100 xc:red", "80x20 at 0,30", 40, 40, "red"},
      {"PNG true colour, read scaled", "true.png", "",
       "-size 800x200 xc:red -fill blue -draw 'rectangle 400,0 799,199' -type TrueColor",
       "80x20 at 0,30", 60, 40, "blue"},
      {"GIF tall", "tall.gif", "", "-size 100x400 xc:blue", "20x80 at 30,0", 40, 40, "blue"},
      {"BMP small", "small.bmp", "", "-size 30x20 xc:lime -type TrueColor", "30x20 at 25,30", 40,
       40, "green"},
      {"PNG named .jpg", "png.jpg", "PNG:", "-size 160x160 xc:red", "80x80 at 0,0", 40, 40, "red"},
      {"PNG with its right half transparent", "half.png", "",
       "-size 40x40 xc:none -fill red -draw 'rectangle 0,0 19,39'", "20x40 at 20,20", 30, 40,
       "red"},
  };
  for (const FormatCase &c : cases) {
    const std::string path = photos.Dir.File(c.file);
    ASSERT_TRUE(Convert(std::string(c.arguments) + " " + Quoted(c.format + path))) << c.name;
    const TNbThumbnailResult result = NbThumbnailOf(Q(path), kThumb, background);
    ASSERT_FALSE(result.Image.isNull()) << c.name;
    EXPECT_EQ(result.Image.size(), kThumb) << c.name;
    EXPECT_EQ(DrawnArea(result.Image, background), c.drawn) << c.name;
    EXPECT_EQ(ColourName(result.Image.pixel(c.x, c.y)), c.colour)
        << c.name << ": " << QColor(result.Image.pixel(c.x, c.y)).name().toStdString();
    EXPECT_EQ(FileSize(path + ".thn"), 54u + 240 * 80) << c.name;
    EXPECT_TRUE(NbThumbnailOf(Q(path), kThumb, background).FromFile) << c.name;
  }
}

// A PNG whose header claims another size, with its checksum made right.
std::string PngWithDeclaredSize(std::string png, std::uint32_t width, std::uint32_t height) {
  // Signature (8), then IHDR: length (4), "IHDR", width (4), height (4), 5
  // more bytes, CRC (4) over the type and the data.
  auto put = [&](std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
      png[at + i] = char((v >> (24 - 8 * i)) & 0xFF);
  };
  put(16, width);
  put(20, height);
  put(29, std::uint32_t(crc32(0, reinterpret_cast<const Bytef *>(png.data() + 12), 17)));
  return png;
}

TEST_F(NbPictureTest, WhatCannotBeReadGivesANullImageAndNoThumbnailFile) {
  const std::string png = photos.Bytes(photos.Make("real.png", "-size 64x64 xc:red"));
  const std::string jpeg = photos.Bytes(photos.Marked("real.jpg"));
  TempDir &dir = photos.Dir;
  const struct {
    const char *name;
    std::string path;
  } cases[] = {
      {"missing", dir.File("missing.jpg")},
      {"a folder", dir.File("")},
      {"empty", dir.Write("empty.jpg", "")},
      {"text", dir.Write("notes.txt", "Dear diary,\r\n")},
      {"JPEG start then garbage", dir.Write("garbage.jpg", std::string("\xFF\xD8\xFF\x01", 4))},
      {"JPEG header cut", dir.Write("cut.jpg", jpeg.substr(0, 100))},
      {"PNG cut in its header", dir.Write("cut.png", png.substr(0, 30))},
      {"PNG claiming 60000 x 60000", dir.Write("huge.png", PngWithDeclaredSize(png, 60000, 60000))},
      {"PNG needing 900 MB", dir.Write("large.png", PngWithDeclaredSize(png, 15000, 15000))},
      {"JPEG claiming 60000 x 60000", dir.Write("huge.jpg", WithDeclaredSize(jpeg, 60000, 60000))},
  };
  for (const auto &c : cases) {
    const TNbThumbnailResult result = NbThumbnailOf(Q(c.path), kThumb, kWhite);
    EXPECT_TRUE(result.Image.isNull()) << c.name;
    EXPECT_FALSE(result.FromFile) << c.name;
    EXPECT_FALSE(std::filesystem::exists(c.path + ".thn")) << c.name;
    EXPECT_TRUE(NbLoadPicture(Q(c.path)).isNull()) << c.name;
  }
  // Sizes that no thumbnail has.
  EXPECT_TRUE(NbThumbnailOf(Q(dir.File("real.png")), QSize(0, 80), kWhite).Image.isNull());
  EXPECT_TRUE(NbThumbnailOf(Q(dir.File("real.png")), QSize(), kWhite).Image.isNull());
}

TEST_F(NbPictureTest, LoadsPicturesForTheViewerUpright) {
  QSize full;
  const QImage turned =
      NbLoadPicture(Q(photos.Oriented("turned.jpg", "LeftBottom")), QSize(), &full);
  ASSERT_EQ(turned.size(), QSize(32, 64));
  EXPECT_EQ(full, QSize(32, 64));
  EXPECT_EQ(ColourName(turned.pixel(6, 57)), "red"); // shown turned anticlockwise
  EXPECT_EQ(ColourName(turned.pixel(6, 6)), "green");

  // With a box, a large JPEG comes reduced but still covering its fitted size.
  const std::string large = photos.Make("large.jpg", "-size 1600x1200 xc:teal");
  const QImage reduced = NbLoadPicture(Q(large), QSize(300, 300), &full);
  EXPECT_EQ(reduced.size(), QSize(400, 300)); // 1/4 covers 300x225
  EXPECT_EQ(full, QSize(1600, 1200));
  EXPECT_EQ(NbLoadPicture(Q(large)).size(), QSize(1600, 1200));

  const QImage png =
      NbLoadPicture(Q(photos.Make("wide.png", "-size 400x100 xc:red")), QSize(), &full);
  EXPECT_EQ(png.size(), QSize(400, 100));
  EXPECT_EQ(full, QSize(400, 100));
  EXPECT_EQ(ColourName(png.pixel(200, 50)), "red");
}

} // namespace
