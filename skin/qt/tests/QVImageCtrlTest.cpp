// Tests of the bevel, banner, clock face and clock timer, with the time
// injected.
#include "skin/qt/QVImageCtrl.h"

#include "foundation/QVClock.h"
#include "foundation/QVLimits.h"
#include "foundation/QVRStream.h"
#include "foundation/QVStream.h"
#include "foundation/qt/QVQtConvert.h"
#include "skin/QVStripStream.h"
#include "skin/tests/SkinFileMaker.h"
#include "testsupport/WidgetSupport.h"

#include <gtest/gtest.h>

namespace {
// Builds an RGB32 image of the given size, filled with one colour.
TQVBitmap Solid(int w, int h, QColor c) {
  TQVBitmap b;
  b.Image = QImage(w, h, QImage::Format_RGB32);
  b.Image.fill(c);
  return b;
}
} // namespace

TEST(QVClock, TwelveAndTwentyFourHours) {
  struct Case {
    const char *name;
    int hour, minute;
    bool hours24;
    std::vector<int> images; // digit d is image d + 3
  };
  // 12-hour mode shows hour 0 as 12 and hour 13 as 01, keeping the leading zero. So 13:07 gives
  // the digits 0 1 0 7, which are images 3 4 3 10.
  const Case cases[] = {
      {"midnight, 12-hour", 0, 5, false, {1 + 3, 2 + 3, 0 + 3, 5 + 3}},
      {"afternoon, 12-hour", 13, 7, false, {0 + 3, 1 + 3, 0 + 3, 7 + 3}},
      {"noon, 12-hour", 12, 30, false, {1 + 3, 2 + 3, 3 + 3, 0 + 3}},
      {"afternoon, 24-hour", 13, 7, true, {1 + 3, 3 + 3, 0 + 3, 7 + 3}},
      {"midnight, 24-hour", 0, 0, true, {3, 3, 3, 3}},
  };
  // The clock reads the time from the injected manual clock, so each case sets the exact moment it
  // shows.
  TQVManualClock now;
  TClock clock;
  clock.Clock = &now;
  // 24-hour mode is the default until a case sets it.
  EXPECT_TRUE(clock.Hours24());
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    clock.SetHours24(c.hours24);
    now.Set(QDateTimeToDateTime(QDateTime(QDate(2024, 5, 14), QTime(c.hour, c.minute))));
    EXPECT_EQ(clock.TimeImages(), c.images);
  }
  // Tuesday 14 May: weekday 3 (Sunday 1) is image 15, May image 24, day 14 image 45.
  EXPECT_EQ(clock.DateImages(), (std::vector<int>{15, 24, 45}));
  now.Set(QDateTimeToDateTime(QDateTime(QDate(2023, 12, 31), QTime(0, 0)))); // a Sunday
  // Weekday w is image 12 + w, month m is image 19 + m and day d is image 31 + d. Sunday 31
  // December therefore gives 13, 31 and 62.
  EXPECT_EQ(clock.DateImages(), (std::vector<int>{13, 31, 62}));
}

TEST(QVClock, LoadsItsFaceFromTheContainerAndBlinks) {
  TSkinMaker m;
  // Resource 5 is the 197 by 44 face.
  m.Set(5, TSkinMaker::Bitmap(197, 44, 0xEEEEEE), 1);
  for (int k = 1; k < 63; ++k)
    m.Set(5 + k, TSkinMaker::Bitmap(k == 1 || k == 2 ? 8 : 24, 40, 0x101010 * (k % 8)), 1);
  TMemoryStream s;
  s.SetData(m.Build());
  TQVResReader reader;
  reader.Stream = &s;
  // The header must be read before any resource is loaded through the reader.
  ASSERT_TRUE(reader.ReadHeader());
  QWidget window;
  auto *clock = new TClock(&window);
  clock->LoadFromQVRes(reader, 5);
  // 63 images, matching resources 5 to 67; the control takes the face's size.
  EXPECT_EQ(clock->Count(), 63);
  EXPECT_EQ(clock->size(), QSize(197, 44));
  window.show();
  // The separator phase starts on, and each DrawSeparator flips it.
  EXPECT_TRUE(clock->SeparatorPhase());
  clock->DrawSeparator();
  EXPECT_FALSE(clock->SeparatorPhase());
  // The small face: 13 images and a fixed size.
  auto *small = new TClock(&window);
  // Small mode is set before loading. It then keeps 13 images and a fixed 72 by 28 size, whatever
  // the face bitmap measures.
  small->SetSmall(true);
  small->LoadFromQVRes(reader, 5);
  EXPECT_EQ(small->Count(), 13);
  EXPECT_EQ(small->size(), QSize(72, 28));
}

TEST(QVClockTimer, MinuteAndDayEventsOnlyWhenTheMinuteChanges) {
  // The timer starts at 23:58:59, so the first step, at that same moment, raises nothing: the
  // start minute counts as already seen.
  TQVManualClock now(QDateTimeToDateTime(QDateTime(QDate(2024, 5, 14), QTime(23, 58, 59))));
  TClockTimer timer(nullptr, &now);
  QStringList log;
  QObject::connect(&timer, &TClockTimer::OnMinute, [&] { log << "minute"; });
  QObject::connect(&timer, &TClockTimer::OnDay, [&] { log << "day"; });
  QWidget window;
  auto *clock = new TClock(&window);
  window.show();
  // Gives the timer the clock whose separator it blinks on each tick.
  timer.SetDisplay(clock);
  struct Step {
    QDateTime at;
    QStringList expected;
  };
  // Crossing midnight raises the day event before the minute event in a single tick. Ticks within
  // the same minute raise neither.
  const Step steps[] = {
      {QDateTime(QDate(2024, 5, 14), QTime(23, 58, 59)), {}},
      {QDateTime(QDate(2024, 5, 14), QTime(23, 59, 0)), {"minute"}},
      {QDateTime(QDate(2024, 5, 14), QTime(23, 59, 30)), {}},
      {QDateTime(QDate(2024, 5, 15), QTime(0, 0, 1)), {"day", "minute"}},
      {QDateTime(QDate(2024, 5, 15), QTime(0, 0, 2)), {}},
  };
  bool phase = clock->SeparatorPhase();
  for (const Step &s : steps) {
    SCOPED_TRACE(s.at.toString().toStdString());
    now.Set(QDateTimeToDateTime(s.at));
    log.clear();
    // Ticker is called directly in place of the one-second timer, so each step sees exactly the
    // time set before it.
    timer.Ticker();
    EXPECT_EQ(log, s.expected);
    EXPECT_NE(clock->SeparatorPhase(), phase); // blinks on every tick
    phase = clock->SeparatorPhase();
  }
  EXPECT_EQ(timer.Timer().interval(), 1000);
}

TEST(QVBanner, CyclesAndReportsClicks) {
  QWidget window;
  auto *banner = new TQVBanner(&window);
  for (QColor c : {QColor(Qt::red), QColor(Qt::green), QColor(Qt::blue)})
    banner->Add(Solid(10, 10, c));
  window.show();
  QTimer timer;
  banner->SetTimer(&timer);
  std::vector<int> shown;
  for (int k = 0; k < 4; ++k) {
    shown.push_back(banner->Index());
    // Emits the timer's timeout directly, so each call moves the banner on one image without
    // waiting. The third call wraps from 2 back to 0.
    QMetaObject::invokeMethod(&timer, "timeout", Qt::DirectConnection);
  }
  EXPECT_EQ(shown, (std::vector<int>{0, 1, 2, 0}));
  // After four moves the index is 1, so green is showing.
  EXPECT_EQ(QColor(PixelAt(banner, {5, 5})), QColor(Qt::green));
  std::vector<int> clicks;
  QObject::connect(banner, &TQVBanner::OnBannerClick,
                   [&](QObject *, int i) { clicks.push_back(i); });
  Click(banner, {5, 5});
  // A click reports the index of the image on show.
  EXPECT_EQ(clicks, (std::vector<int>{1}));
  banner->SetIndex(7); // out of range: painting starts again at 0
  EXPECT_EQ(QColor(PixelAt(banner, {5, 5})), QColor(Qt::red));
}

TEST(QVImageBevel, CornersEdgesAndTiledCentre) {
  QWidget window;
  auto *bevel = new TQVImageBevel(&window);
  const QColor colors[9] = {Qt::red,    Qt::green,   Qt::blue,      Qt::cyan, Qt::magenta,
                            Qt::yellow, Qt::darkRed, Qt::darkGreen, Qt::white};
  for (int k = 0; k < 9; ++k)
    bevel->Add(Solid(k == 8 ? 3 : 4, 4, colors[k]));
  EXPECT_EQ(bevel->size(), QSize(100, 100)); // AutoSize is off
  bevel->resize(40, 30);
  window.show();
  const QImage img = bevel->grab().toImage();
  EXPECT_EQ(QColor(img.pixel(0, 0)), QColor(Qt::red));         // top-left corner
  EXPECT_EQ(QColor(img.pixel(20, 1)), QColor(Qt::green));      // top edge, stretched
  EXPECT_EQ(QColor(img.pixel(39, 0)), QColor(Qt::blue));       // top-right corner
  EXPECT_EQ(QColor(img.pixel(1, 15)), QColor(Qt::cyan));       // left edge
  EXPECT_EQ(QColor(img.pixel(38, 15)), QColor(Qt::magenta));   // right edge
  EXPECT_EQ(QColor(img.pixel(0, 29)), QColor(Qt::yellow));     // bottom-left
  EXPECT_EQ(QColor(img.pixel(20, 28)), QColor(Qt::darkRed));   // bottom edge
  EXPECT_EQ(QColor(img.pixel(39, 29)), QColor(Qt::darkGreen)); // bottom-right
  EXPECT_EQ(QColor(img.pixel(20, 15)), QColor(Qt::white));     // centre
  bevel->BgColor = true;
  bevel->Color = 0x000080; // dark red as 0x00BBGGRR
  const QImage flat = bevel->grab().toImage();
  // With BgColor on, the centre is a flat fill of Color instead of the tiled image 8.
  EXPECT_EQ(QColor(flat.pixel(20, 15)), QColor(0x80, 0, 0));
}

TEST(QVImageBevel, StripsWithHostileSizesNeverReachPainting) {
  // Width and height lists as a skin file may carry them: the strip refuses
  // them, so the bevel paints with what it has, an empty strip.
  struct Case {
    const char *name;
    const char *widths, *heights;
    int count;
  };
  // In the last case, 2000000000 + 2000000000 = 4000000000, which is more than the int maximum of
  // 2147483647.
  const Case cases[] = {
      {"sign-bit width of the top-right corner", "4,4,$80000000,4,4,4,4,4,4,", "4,4,4,4,4,4,4,4,4,",
       9},
      {"sign-bit heights of the bottom row", "4,4,4,4,4,4,4,4,4,",
       "4,4,4,4,4,-2147483648,-2147483648,-2147483648,4,", 9},
      {"widths that overflow when added", "2000000000,2000000000,4,", "4,4,4,", 3},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    TQVStripData strip;
    strip.WidthS = c.widths;
    strip.HeightS = c.heights;
    strip.Count = c.count;
    TQVImageBevel bevel;
    bevel.resize(40, 30);
    bevel.Add(Solid(4, 4, Qt::red));
    // The refused strip also drops the image added before it, so Count is 0.
    EXPECT_THROW(bevel.Strip.LoadFromData(strip), EQVStripError);
    EXPECT_EQ(bevel.Count(), 0);
    QImage canvas(40, 30, QImage::Format_RGB32);
    canvas.fill(Qt::black);
    bevel.render(&canvas);
    EXPECT_EQ(QColor(canvas.pixel(39, 0)), QColor(Qt::black)); // nothing drawn
  }
}

TEST(QVImageBevel, WidestImagesInTheWidestControls) {
  // Images of the largest side in controls far wider than a screen: every
  // edge the bevel computes stays inside int (a sanitizer build checks it).
  struct Case {
    const char *name;
    QSize size;
    bool bgColor; // a flat background instead of the tiled image 8
  };
  const Case cases[] = {
      {"tiled centre wider than 32767", {40000, 6}, false},
      {"as wide as a widget may be", {QWIDGETSIZE_MAX, 6}, true},
  };
  const QColor colors[9] = {Qt::red,    Qt::green,   Qt::blue,      Qt::cyan, Qt::magenta,
                            Qt::yellow, Qt::darkRed, Qt::darkGreen, Qt::white};
  TQVImageBevel bevel;
  for (int k = 0; k < 9; ++k)
    bevel.Add(Solid(kQVMaxPictureSide, 2, colors[k]));
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    bevel.BgColor = c.bgColor;
    bevel.resize(c.size);
    ASSERT_EQ(bevel.size(), c.size);
    // Only the bottom-right corner is rendered; a grab of the whole would not fit.
    const QRect corner(c.size.width() - 8, c.size.height() - 2, 8, 2);
    QImage canvas(corner.size(), QImage::Format_RGB32);
    canvas.fill(Qt::black);
    // Rendering only this region maps the corner's top-left to the canvas origin. Canvas pixel (7,
    // 1) is then the control's last pixel, inside the bottom-right piece.
    bevel.render(&canvas, QPoint(), QRegion(corner));
    EXPECT_EQ(QColor(canvas.pixel(7, 1)), QColor(Qt::darkGreen));
  }
}
