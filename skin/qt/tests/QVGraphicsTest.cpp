// Tests of the fit and centre operations and the rectangle helpers.
#include "skin/qt/QVGraphics.h"

#include <gtest/gtest.h>

TEST(QVGraphics, FitSize) {
  struct Case {
    const char *name;
    int w, h, maxW, maxH, outW, outH;
  };
  const Case cases[] = {
      {"wide into square", 400, 300, 100, 100, 100, 75},
      {"already fits", 50, 40, 100, 100, 50, 40},
      {"tall into square", 100, 300, 100, 100, 33, 100},
      {"zero width kept", 0, 300, 100, 100, 0, 300},
      {"negative kept", -5, 10, 1, 1, -5, 10},
      // 3 x 5 into 2 wide: height 3.333 rounds to 3.
      {"round down", 3, 5, 2, 100, 2, 3},
      // 4 x 5 into 2 wide: height 2.5 goes to the even 2; 4 x 3 into 2 wide: 1.5 goes to 2.
      {"half to even down", 4, 5, 2, 100, 2, 2},
      {"half to even up", 4, 3, 2, 100, 2, 2},
      {"exact box", 200, 100, 200, 100, 200, 100},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    int w = c.w, h = c.h;
    FitSize(w, h, c.maxW, c.maxH);
    EXPECT_EQ(w, c.outW);
    EXPECT_EQ(h, c.outH);
  }
}

TEST(QVGraphics, Rectangles) {
  TRect r;
  EXPECT_TRUE(ClipArea(r, TRect{0, 0, 10, 10}, TRect{5, 5, 20, 20}));
  EXPECT_EQ(r, (TRect{5, 5, 10, 10}));
  // Zero width still counts as not empty here.
  EXPECT_TRUE(ClipArea(r, TRect{0, 0, 10, 10}, TRect{10, 0, 20, 10}));
  EXPECT_EQ(r, (TRect{10, 0, 10, 10}));
  EXPECT_FALSE(ClipArea(r, TRect{0, 0, 10, 10}, TRect{11, 0, 20, 10}));
  EXPECT_EQ(r, (TRect{0, 0, 0, 0}));
  EXPECT_TRUE(RectEmpty(TRect{10, 10, 10, 40}));
  EXPECT_FALSE(RectEmpty(TRect{10, 10, 11, 11}));
  EXPECT_TRUE(PointInRect(TRect{0, 0, 2, 2}, TPoint{0, 0}));
  EXPECT_FALSE(PointInRect(TRect{0, 0, 2, 2}, TPoint{2, 1}));
  EXPECT_FALSE(PointInRect(TRect{0, 0, 2, 2}, TPoint{1, 2}));
}

TEST(QVGraphics, FitAndCenter) {
  QImage red(400, 300, QImage::Format_RGB32);
  red.fill(Qt::red);
  TQVBitmap fit;
  fit.FitFrom(&red, 100, 100);
  EXPECT_EQ(fit.Width(), 100);
  EXPECT_EQ(fit.Height(), 75);
  fit.FitFrom(nullptr, 100, 100);
  EXPECT_TRUE(fit.Empty());
  TQVBitmap centre;
  centre.Brush = Qt::blue;
  centre.CenterFrom(&red, 101, 101);
  ASSERT_EQ(centre.Width(), 101);
  // Fitted 101 x 76 (75.75 rounds to 76), top (101 - 76) div 2 = 12.
  EXPECT_EQ(QColor(centre.Image.pixel(50, 11)), QColor(Qt::blue));
  EXPECT_EQ(QColor(centre.Image.pixel(50, 12)), QColor(Qt::red));
  EXPECT_EQ(QColor(centre.Image.pixel(50, 87)), QColor(Qt::red));
  EXPECT_EQ(QColor(centre.Image.pixel(50, 88)), QColor(Qt::blue));
}
