// The program's three cursors are real pictures with their hot spots; the
// other numbers map to the system's shapes.
#include "skin/qt/QVCursors.h"

#include <QBitmap>
#include <QImage>
#include <QPixmap>
#include <gtest/gtest.h>

namespace {
int Opaque(const QImage &img, const QRect &r) {
  int n = 0;
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x)
      n += qAlpha(img.pixel(x, y)) > 128;
  return n;
}
} // namespace

TEST(QVCursors, TheThreeCursorsArePicturesWithTheirHotSpots) {
  struct Case {
    const char *name;
    int number;
    QPoint hotSpot;
  };
  const Case cases[] = {
      {"moving hand", crHMove, {16, 16}},
      {"pointing hand", crHPoint, {9, 1}},
      {"pick", crPick, {1, 31}},
  };
  QImage pictures[3];
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const QCursor cursor = QVCursor(c.number);
    EXPECT_EQ(cursor.shape(), Qt::BitmapCursor);
    EXPECT_EQ(cursor.hotSpot(), c.hotSpot);
    const QImage img = cursor.pixmap().toImage().convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(img.size(), QSize(32, 32));
    const int opaque = Opaque(img, img.rect());
    EXPECT_GT(opaque, 60);  // a drawn shape ...
    EXPECT_LT(opaque, 700); // ... on a transparent ground
    EXPECT_EQ(qAlpha(img.pixel(0, 0)), 0);
    // The hot spot is on or next to the drawing, where the shape points.
    EXPECT_GT(Opaque(img, QRect(c.hotSpot - QPoint(2, 2), QSize(5, 5)).intersected(img.rect())), 0);
    pictures[c.number - 1] = img;
    EXPECT_EQ(QVCursorPixmap(c.number).toImage().convertToFormat(QImage::Format_ARGB32), img);
  }
  EXPECT_NE(pictures[0], pictures[1]);
  EXPECT_NE(pictures[1], pictures[2]);
}

TEST(QVCursors, OtherNumbersAreSystemShapes) {
  EXPECT_EQ(QVCursor(0).shape(), Qt::ArrowCursor);
  EXPECT_EQ(QVCursor(-21).shape(), Qt::PointingHandCursor);
  EXPECT_EQ(QVCursor(-11).shape(), Qt::WaitCursor);
  EXPECT_EQ(QVCursor(99).shape(), Qt::ArrowCursor);
  EXPECT_TRUE(QVCursorPixmap(0).isNull());
}
