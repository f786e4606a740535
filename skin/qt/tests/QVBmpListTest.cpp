// Tests of bitmap strips: adding, replacing, loading, masks and drawing.
#include "skin/qt/QVBmpList.h"

#include "foundation/QVLimits.h"
#include "foundation/QVStream.h"
#include "skin/QVDib.h"
#include "skin/QVStripStream.h"
#include "skin/tests/SkinFileMaker.h"

#include <QPainter>
#include <gtest/gtest.h>

namespace {
// An opaque RGB32 image of one colour, so pixel checks show which image landed where.
TQVBitmap Solid(int w, int h, QColor c) {
  TQVBitmap b;
  b.Image = QImage(w, h, QImage::Format_RGB32);
  b.Image.fill(c);
  return b;
}

std::string Repeat(const std::string &text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i)
    out += text;
  return out;
}
} // namespace

// Images sit left to right in one picture. Each image's left edge is the sum of the widths before
// it: image 2 starts at 10+0 = 10 and ends at 15. The picture's height is the tallest image, 8.
TEST(QVBmpList, AddAndReplace) {
  TQVBitmapList list;
  list.Add(Solid(10, 4, Qt::red));
  list.Add(TQVBitmap()); // an empty image keeps its place
  list.Add(Solid(5, 8, Qt::blue));
  EXPECT_EQ(list.Count(), 3);
  EXPECT_EQ(list.WidthS(), "10,0,5,");
  EXPECT_EQ(list.HeightS(), "4,0,8,");
  EXPECT_EQ(list.ImageRect(2), (TRect{10, 0, 15, 8}));
  EXPECT_EQ(list.Picture.Width(), 15);
  EXPECT_EQ(list.Picture.Height(), 8);
  // Replacing image 0 with a 3-wide one shifts the later images left. Blue now spans x 3..8, so
  // pixel (4,4) is blue.
  list.Replace(0, Solid(3, 3, Qt::green));
  EXPECT_EQ(list.WidthS(), "3,0,5,");
  EXPECT_EQ(list.ImageRect(2), (TRect{3, 0, 8, 8}));
  EXPECT_EQ(QColor(list.Picture.Image.pixel(4, 4)), QColor(Qt::blue));
  EXPECT_EQ(QColor(list.Picture.Image.pixel(0, 0)), QColor(Qt::green));
  list.Replace(9, Solid(2, 2, Qt::red)); // out of range: appended
  EXPECT_EQ(list.Count(), 4);
  TQVBitmap got;
  list.GetImage(2, got);
  EXPECT_EQ(got.Width(), 5);
  // An invalid index leaves got untouched, so it keeps the 5 width from image 2.
  list.GetImage(7, got); // invalid: unchanged size
  EXPECT_EQ(got.Width(), 5);
  list.Clear();
  EXPECT_EQ(list.Count(), 0);
  EXPECT_TRUE(list.Picture.Empty());
}

TEST(QVBmpList, LoadFromStreamWithMask) {
  TMemoryStream s;
  s.SetData(
      MakeStrip({{4, 2}, {4, 2}}, {0xFF00FF, 0x00FF00}, 0x00FF00FF)); // magenta is transparent
  TQVBitmapList list;
  list.LoadFromStream(s);
  EXPECT_EQ(list.Count(), 2);
  ASSERT_FALSE(list.Mask.Empty());
  // In the mask, pixels of the transparent colour are white. Pixel (5,0) lies in the second, green
  // image, so it is black.
  EXPECT_EQ(list.Mask.Image.pixel(0, 0), 0xFFFFFFFFu); // transparent: white
  EXPECT_EQ(list.Mask.Image.pixel(5, 0), 0xFF000000u);
  QImage canvas(4, 2, QImage::Format_RGB32);
  canvas.fill(Qt::blue);
  QPainter p(&canvas);
  // Image 0 is all transparent colour, so drawing it leaves the blue canvas as it was.
  list.DrawTransparent(p, 0, 0, 0);
  p.end();
  EXPECT_EQ(QColor(canvas.pixel(1, 1)), QColor(Qt::blue));
  TQVBitmapList copy;
  copy.Assign(list);
  EXPECT_EQ(copy.WidthS(), "4,4,");
  EXPECT_EQ(copy.TransparentColor(), 0x00FF00FFu);
}

TEST(QVBmpList, CountBeyondTheListsIsCappedAndBadPicturesRaise) {
  TQVStripData d;
  d.WidthS = "2,";
  d.HeightS = "2,";
  // The count is capped at the number of listed sizes, one here.
  d.Count = 1000000;
  TMemoryStream s;
  WriteStripStream(s, d);
  TQVBitmapList list;
  list.LoadFromStream(s);
  EXPECT_EQ(list.Count(), 1);
  // A picture that cannot be decoded raises EQVDibError from loading, not a strip error.
  d.Picture = "BMgarbage";
  TMemoryStream bad;
  WriteStripStream(bad, d);
  EXPECT_THROW(list.LoadFromStream(bad), EQVDibError);
}

TEST(QVBmpList, DrawPartNeverReachesIntoTheNextImage) {
  TQVBitmapList list;
  list.Add(Solid(4, 4, Qt::red));
  list.Add(Solid(4, 4, Qt::green));
  QImage canvas(8, 4, QImage::Format_RGB32);
  canvas.fill(Qt::black);
  QPainter p(&canvas);
  // The target and source rects are 8 wide, yet only image 0's 4 columns are drawn. Pixel 5 stays
  // black.
  list.DrawPart(p, TRect{0, 0, 8, 4}, 0, TRect{0, 0, 8, 4});
  list.Draw(p, 0, 0, 5); // out of range: nothing
  p.end();
  EXPECT_EQ(QColor(canvas.pixel(3, 0)), QColor(Qt::red));
  EXPECT_EQ(QColor(canvas.pixel(5, 0)), QColor(Qt::black));
}

TEST(QVBmpList, HostileSizesAreRefusedWhole) {
  // Sizes in a skin file are any 32-bit value; each row is a list the loader
  // must refuse before anything adds it up.
  struct Case {
    const char *name;
    std::string widths, heights;
    int count;
    const char *error; // part of the message
  };
  // Each case must raise EQVStripError with the given fragment in its message. The last case is
  // 513 × 32767 = 16809471, above the 16777216 limit. "$" marks a hex number read as a signed
  // 32-bit value.
  const Case cases[] = {
      {"two widths that overflow an int", "2000000000,2000000000,", "1,1,", 2,
       "width 2000000000, outside 0..32767"},
      {"hex width of the sign bit", "$80000000,", "1,", 1, "image 0 has width -2147483648"},
      {"negative width", "4,-1,", "1,1,", 2, "image 1 has width -1"},
      {"negative height", "4,", "-7,", 1, "image 0 has height -7"},
      {"hex height of all bits", "4,", "$FFFFFFFF,", 1, "height -1"},
      {"width one beyond a picture side", "32768,", "1,", 1, "width 32768"},
      {"sides within bounds whose sum is absurd", Repeat("32767,", 513), "", 513,
       "add up to 16809471 pixels wide, more than 16777216"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    TQVStripData d;
    d.WidthS = c.widths;
    d.HeightS = c.heights;
    d.Count = c.count;
    TMemoryStream s;
    WriteStripStream(s, d);
    TQVBitmapList list;
    list.Add(Solid(3, 3, Qt::red)); // what was there before goes either way
    try {
      list.LoadFromStream(s);
      ADD_FAILURE() << "loaded";
    } catch (const EQVStripError &e) {
      EXPECT_NE(std::string(e.what()).find(c.error), std::string::npos) << e.what();
    }
    // A refused load still empties the list, including the 3x3 image added before.
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.WidthS(), "");
    EXPECT_EQ(list.ImageRect(0), TRect{});
  }
}

TEST(QVBmpList, SizesAtTheirBoundsLoadAndNumbersBeyondTheCountAreDropped) {
  struct Case {
    const char *name;
    const char *widths, *heights;
    int count;
    const char *keptWidths, *keptHeights;
    TRect lastRect;
  };
  // Numbers past the count are dropped unchecked, even hostile ones. Missing or non-numeric sizes
  // become 0. In the second case, image 1 spans 5..11 with height 2.
  const Case cases[] = {
      {"largest side", "32767,0,", "32767,0,", 2, "32767,0,", "32767,0,", {32767, 0, 32767, 0}},
      {"numbers past the count, hostile ones too",
       "5,6,$80000000,",
       "1,2,-1,",
       2,
       "5,6,",
       "1,2,",
       {5, 0, 11, 2}},
      {"fewer heights than images, bad numbers as 0",
       "5,x,",
       "9,",
       2,
       "5,0,",
       "9,0,",
       {5, 0, 5, 0}},
      {"a count beyond the lists", "5,", "9,", 1000, "5,", "9,", {0, 0, 5, 9}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    TQVStripData d;
    d.WidthS = c.widths;
    d.HeightS = c.heights;
    d.Count = c.count;
    TQVBitmapList list;
    list.LoadFromData(d);
    EXPECT_EQ(list.WidthS(), c.keptWidths);
    EXPECT_EQ(list.HeightS(), c.keptHeights);
    EXPECT_EQ(list.ImageRect(list.Count() - 1), c.lastRect);
    // An index equal to Count() is past the images and gives width 0.
    EXPECT_EQ(list.ImageWidth(list.Count()), 0); // beyond the images
    // An image added afterwards takes the next place in both lists.
    list.Add(Solid(2, 3, Qt::red));
    // The new image starts at the last image's right edge and takes its own height.
    EXPECT_EQ(list.ImageRect(list.Count() - 1),
              (TRect{c.lastRect.Right, 0, c.lastRect.Right + 2, 3}));
  }
}

TEST(QVBmpList, AddAndReplaceRefuseWhatWouldPassTheBounds) {
  TQVBitmapList list;
  // A side over kQVMaxPictureSide is refused before anything changes: Add leaves the list empty,
  // and Replace leaves both size lists as they were.
  EXPECT_THROW(list.Add(Solid(kQVMaxPictureSide + 1, 1, Qt::red)), EQVStripError);
  EXPECT_EQ(list.Count(), 0);
  list.Add(Solid(2, 2, Qt::red));
  EXPECT_THROW(list.Replace(0, Solid(1, kQVMaxPictureSide + 1, Qt::red)), EQVStripError);
  EXPECT_EQ(list.WidthS(), "2,");
  EXPECT_EQ(list.HeightS(), "2,");
}
