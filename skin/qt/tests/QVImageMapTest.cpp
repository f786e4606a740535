// Tests of the image maps under real mouse events: area states, the order of
// the map events, hover and pressed looks, overlapping areas, capture and
// the control's own events, toggling, disabling, and the var map's cells.
#include "skin/qt/QVImageMap.h"

#include "testsupport/WidgetSupport.h"

#include <QPainter>
#include <gtest/gtest.h>

namespace {

TQVBitmap Solid(int w, int h, QColor c) {
  TQVBitmap b;
  if (w > 0 && h > 0) {
    b.Image = QImage(w, h, QImage::Format_RGB32);
    b.Image.fill(c);
  }
  return b;
}

// A 100 x 50 map; images by state: 0 grey, 1 red (on), 2 green (over),
// 3 black (disabled), 4 blue (clicked); a colour may be left out (empty).
struct TMapFixture : ::testing::Test {
  QWidget window;
  TQVImageMap *map = nullptr;
  QStringList log;
  void Build(std::vector<QColor> colors) {
    map = new TQVImageMap(&window);
    for (const QColor &c : colors)
      map->Add(c.isValid() ? Solid(100, 50, c) : Solid(0, 0, c));
    map->AddArea("a", TRect{0, 0, 40, 50}, 2, "Area A");
    map->AddArea("b", TRect{30, 0, 80, 50}, 0, "Area B"); // overlaps a in 30..39
    QObject::connect(map, &TQVImageMap::OnMapChanging,
                     [&](QObject *, const QString &n) { log << "changing " + n; });
    QObject::connect(map, &TQVImageMap::OnMapClick,
                     [&](QObject *, const QString &n) { log << "click " + n; });
    QObject::connect(map, &TQVImageMap::OnMapUnClick,
                     [&](QObject *, const QString &n) { log << "unclick " + n; });
    QObject::connect(map, &TQVImageMap::OnMouseDown, [&](QObject *, Qt::MouseButton, int x, int y) {
      log << QString("down %1,%2").arg(x).arg(y);
    });
    QObject::connect(map, &TQVImageMap::OnMouseMove,
                     [&](QObject *, int x, int y) { log << QString("move %1,%2").arg(x).arg(y); });
    QObject::connect(map, &TQVImageMap::OnMouseUp, [&](QObject *, Qt::MouseButton, int x, int y) {
      log << QString("up %1,%2").arg(x).arg(y);
    });
    window.resize(200, 100);
    window.show();
  }
  QColor At(int x, int y) { return QColor(PixelAt(map, {x, y})); }
};

const std::vector<QColor> kAllImages = {Qt::gray, Qt::red, Qt::green, Qt::black, Qt::blue};

} // namespace

TEST_F(TMapFixture, ClickTurnsOneAreaOnInEventOrder) {
  Build(kAllImages);
  EXPECT_EQ(map->size(), QSize(100, 50)); // took the first image's size
  Click(map, {10, 10});
  Click(map, {60, 10});
  EXPECT_EQ(log, (QStringList{"changing a", "click a", "changing b", "unclick a", "click b"}));
  EXPECT_EQ(map->GetAreaStateByName("A"), TAreaState::arsOff); // names in any case
  EXPECT_EQ(map->GetAreaStateByName("b"), TAreaState::arsOn);
  EXPECT_EQ(map->GetAreaStateByName("nothing"), TAreaState::arsOff);
  EXPECT_EQ(At(60, 10), QColor(Qt::red));
  EXPECT_EQ(At(90, 10), QColor(Qt::gray)); // outside every area: image 0
  // Clicking the area that is on fires changing and click again.
  log.clear();
  Click(map, {60, 10});
  EXPECT_EQ(log, (QStringList{"changing b", "click b"}));
}

TEST_F(TMapFixture, OverlapGoesToTheFirstAreaAndLaterAreasPaintOnTop) {
  Build(kAllImages);
  Click(map, {35, 10});
  EXPECT_EQ(map->GetAreaStateByName("a"), TAreaState::arsOn);
  Move(map, {35, 10});
  EXPECT_EQ(map->toolTip(), "Area A");
  EXPECT_EQ(map->CursorNumber(), 2);
  // a is on (red), b is off and drawn later over the overlap (grey).
  EXPECT_EQ(At(35, 10), QColor(Qt::gray));
  EXPECT_EQ(At(10, 10), QColor(Qt::red));
}

TEST_F(TMapFixture, HoverPressedAndLeave) {
  Build(kAllImages);
  map->SetOutAreaHint("outside");
  Move(map, {60, 10});
  EXPECT_TRUE(map->Area(1).AreaOver);
  EXPECT_EQ(map->Area(1).AreaPaint, TAreaPaint::arpOver);
  EXPECT_EQ(At(60, 10), QColor(Qt::green));
  EXPECT_EQ(map->toolTip(), "Area B");
  EXPECT_TRUE(log.isEmpty()); // a move over an area is no mouse-move event
  Press(map, {60, 10});
  EXPECT_EQ(map->Area(1).AreaPaint, TAreaPaint::arpClicked);
  EXPECT_EQ(At(60, 10), QColor(Qt::blue));
  Release(map, {60, 10});
  EXPECT_EQ(map->Area(1).AreaPaint, TAreaPaint::arpOn);
  Move(map, {95, 10});
  EXPECT_FALSE(map->Area(1).AreaOver);
  EXPECT_EQ(map->toolTip(), "outside");
  EXPECT_EQ(map->CursorNumber(), map->OutCursor);
  EXPECT_EQ(log.last(), "move 95,10");
  Move(map, {10, 10});
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(map, &leave);
  EXPECT_FALSE(map->Area(0).AreaOver);
}

TEST_F(TMapFixture, PressOnAReleaseOnB) {
  Build(kAllImages);
  Press(map, {10, 10});
  Release(map, {60, 10});
  EXPECT_EQ(map->GetAreaStateByName("b"), TAreaState::arsOn);
  EXPECT_FALSE(map->Area(1).AreaClicked);
  EXPECT_TRUE(map->Area(0).AreaClicked); // keeps its pressed look
  EXPECT_EQ(map->Area(0).AreaPaint, TAreaPaint::arpClicked);
}

TEST_F(TMapFixture, PressOutsideEveryAreaIsTheControlsOwnGesture) {
  Build(kAllImages);
  Press(map, {90, 10});
  EXPECT_TRUE(map->Captured());
  Move(map, {20, 10}); // over area a, but captured: only the event
  Release(map, {20, 10});
  EXPECT_EQ(log, (QStringList{"down 90,10", "move 20,10", "up 20,10"}));
  EXPECT_EQ(map->GetAreaStateByName("a"), TAreaState::arsOff);
  EXPECT_FALSE(map->Area(0).AreaOver);
}

TEST_F(TMapFixture, ToggleOnOff) {
  Build(kAllImages);
  map->ToggleOnOff = true;
  Click(map, {10, 10});
  log.clear();
  Click(map, {10, 10});
  EXPECT_EQ(log, (QStringList{"unclick a"}));
  EXPECT_EQ(map->GetAreaStateByName("a"), TAreaState::arsOff);
}

TEST_F(TMapFixture, NoOnImageShowsHoverThenImageZero) {
  Build({Qt::gray, QColor(), Qt::green}); // strip [n, -1, m]
  Click(map, {60, 10});
  EXPECT_EQ(map->GetAreaStateByName("b"), TAreaState::arsOn);
  Move(map, {60, 10});
  EXPECT_EQ(map->Area(1).AreaPaint, TAreaPaint::arpOver);
  Move(map, {95, 10});
  EXPECT_EQ(map->Area(1).AreaPaint, TAreaPaint::arpOff);
  EXPECT_EQ(At(60, 10), QColor(Qt::gray));
}

TEST_F(TMapFixture, DisablingTurnsAreasOffFirst) {
  Build(kAllImages);
  Click(map, {60, 10});
  log.clear();
  map->setEnabled(false);
  EXPECT_EQ(log, (QStringList{"unclick b"}));
  EXPECT_EQ(map->Area(0).AreaState, TAreaState::arsDisabled);
  EXPECT_EQ(At(60, 10), QColor(Qt::black));
  // A disabled area takes no press; the control gets its own event instead.
  // (A disabled widget gets no mouse at all; re-enable and disable one area.)
  map->setEnabled(true);
  map->SetAreaStateByName("a", TAreaState::arsDisabled);
  log.clear();
  Click(map, {10, 10});
  EXPECT_EQ(log, (QStringList{"down 10,10", "up 10,10"}));
}

TEST_F(TMapFixture, AddAreaWithAnExistingNameOnlyMovesIt) {
  Build(kAllImages);
  map->AddArea("A", TRect{50, 0, 60, 10}, 3, "other hint");
  EXPECT_EQ(map->AreaCount(), 2);
  EXPECT_EQ(map->Area(0).Rect, (TRect{50, 0, 60, 10}));
  EXPECT_EQ(map->Area(0).AreaHint, "Area A");
  map->ClearAreas();
  EXPECT_EQ(map->AreaCount(), 0);
}

TEST(QVVarImageMap, OnAreaShowsItsCell) {
  QWidget window;
  auto *tabs = new TQVVarImageMap(&window);
  tabs->Add(Solid(20, 10, Qt::gray));
  // Image 1: one whole-control cell per area: red, green.
  TQVBitmap cells = Solid(40, 10, Qt::red);
  QPainter(&cells.Image).fillRect(20, 0, 20, 10, Qt::green);
  tabs->Add(cells);
  tabs->AddArea("one", TRect{0, 0, 10, 10}, 0, "");
  tabs->AddArea("two", TRect{10, 0, 20, 10}, 0, "");
  tabs->AddArea("three", TRect{0, 0, 1, 1}, 0, ""); // no cell: image 0
  window.show();
  EXPECT_EQ(QColor(PixelAt(tabs, {15, 5})), QColor(Qt::gray));
  Click(tabs, {15, 5});
  EXPECT_EQ(QColor(PixelAt(tabs, {2, 5})), QColor(Qt::green)); // the whole control
  Move(tabs, {2, 5});
  EXPECT_FALSE(tabs->Area(0).AreaOver); // no hover look
  tabs->SetAreaState(2, TAreaState::arsOn);
  EXPECT_EQ(QColor(PixelAt(tabs, {15, 5})), QColor(Qt::gray));
  tabs->AllAreasOff();
  EXPECT_EQ(QColor(PixelAt(tabs, {2, 5})), QColor(Qt::gray));
}

TEST(QVImageButton, OneAreaOverTheWholeControlAndOnClick) {
  QWidget window;
  auto *button = new TQVImageButton(&window);
  button->Add(Solid(24, 24, Qt::gray));
  button->Add(Solid(24, 24, Qt::red));
  window.show();
  EXPECT_FALSE(button->ChangeCursor);
  ASSERT_EQ(button->AreaCount(), 1);
  EXPECT_EQ(button->AreaName(0), "button");
  EXPECT_EQ(button->Area(0).Rect, (TRect{0, 0, 24, 24}));
  QStringList log;
  QObject::connect(button, &TQVImageButton::OnClick, [&] { log << "OnClick"; });
  QObject::connect(button, &TQVImageButton::OnMapClick, [&] { log << "OnMapClick"; });
  Click(button, {5, 5});
  EXPECT_EQ(log, (QStringList{"OnClick", "OnMapClick"}));
  button->resize(30, 30);
  EXPECT_EQ(button->Area(0).Rect, (TRect{0, 0, 30, 30}));
}
