// Tests of bitmap strips: adding, replacing, loading, masks and drawing.
#include "skin/qt/QVBmpList.h"

#include "foundation/QVStream.h"
#include "skin/QVDib.h"
#include "skin/QVStripStream.h"
#include "skin/tests/SkinFileMaker.h"

#include <QPainter>
#include <gtest/gtest.h>

namespace {
TQVBitmap Solid(int w, int h, QColor c) {
  TQVBitmap b;
  b.Image = QImage(w, h, QImage::Format_RGB32);
  b.Image.fill(c);
  return b;
}
} // namespace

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
  EXPECT_EQ(list.Mask.Image.pixel(0, 0), 0xFFFFFFFFu); // transparent: white
  EXPECT_EQ(list.Mask.Image.pixel(5, 0), 0xFF000000u);
  QImage canvas(4, 2, QImage::Format_RGB32);
  canvas.fill(Qt::blue);
  QPainter p(&canvas);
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
  d.Count = 1000000;
  TMemoryStream s;
  WriteStripStream(s, d);
  TQVBitmapList list;
  list.LoadFromStream(s);
  EXPECT_EQ(list.Count(), 1);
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
  list.DrawPart(p, TRect{0, 0, 8, 4}, 0, TRect{0, 0, 8, 4});
  list.Draw(p, 0, 0, 5); // out of range: nothing
  p.end();
  EXPECT_EQ(QColor(canvas.pixel(3, 0)), QColor(Qt::red));
  EXPECT_EQ(QColor(canvas.pixel(5, 0)), QColor(Qt::black));
}
