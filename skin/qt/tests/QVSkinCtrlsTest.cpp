// Tests of the skinned map: images by state from the application skin, area
// events with their index, links run through the expansion, toggling and
// disabling, and the area rectangle text.
#include "skin/qt/QVSkinCtrls.h"

#include "foundation/QVStream.h"
#include "skin/tests/SkinFileMaker.h"
#include "testsupport/WidgetSupport.h"

#include <gtest/gtest.h>

namespace {
struct TSkinMapFixture : ::testing::Test {
  TAppSkin skin;
  QWidget window;
  TQVSkinMap *map = nullptr;
  QStringList log;
  std::vector<std::string> links;
  void SetUp() override {
    // One image list: off grey, over green, clicked blue, on red.
    TMemoryStream s;
    s.SetData(MakeAppSkin({"imagescount=1", "formscount=0"},
                          {MakeStrip({{60, 20}, {60, 20}, {60, 20}, {60, 20}},
                                     {0x808080, 0x00FF00, 0x0000FF, 0xFF0000})},
                          {}));
    skin.LoadFromStream(s);
    map = new TQVSkinMap(&window, &skin);
    map->resize(60, 20);
    map->Skin()->SetidxOff(0);
    map->Skin()->SetidxOver(1);
    map->Skin()->SetidxClicked(2);
    map->Skin()->SetidxOn(3);
    for (const char *name : {"left", "right"}) {
      TMapArea *a = map->Areas()->Add();
      a->DisplayName = name;
      a->SetAreaText(name[0] == 'l' ? "0,0,30,20" : " 30, 0, 60, 20");
    }
    map->Areas()->Items(1)->Link = "<tmp>page.htm";
    map->Areas()->Items(1)->LinkType = TMapLinkType::mlWeb;
    map->LinkExpand = [](const std::string &t) { return "expanded:" + t; };
    map->RunLink = [&](TMapLinkType, const std::string &link, const std::string &) {
      links.push_back(link);
    };
    QObject::connect(map, &TQVSkinMap::OnMapChanging, [&](QObject *, const QString &n, int i) {
      log << QString("changing %1 %2").arg(n).arg(i);
    });
    QObject::connect(map, &TQVSkinMap::OnMapClick, [&](QObject *, const QString &n, int i) {
      log << QString("click %1 %2").arg(n).arg(i);
    });
    QObject::connect(map, &TQVSkinMap::OnMapUnClick, [&](QObject *, const QString &n, int i) {
      log << QString("unclick %1 %2").arg(n).arg(i);
    });
    window.show();
  }
  QColor At(int x) { return QColor(PixelAt(map, {x, 5})); }
};
} // namespace

TEST_F(TSkinMapFixture, StatesPaintFromTheSkin) {
  EXPECT_EQ(map->Areas()->Items(1)->AreaText(), "30,0,60,20");
  EXPECT_EQ(At(10), QColor(0x80, 0x80, 0x80));
  Move(map, {10, 5});
  EXPECT_EQ(At(10), QColor(Qt::green));
  Press(map, {10, 5});
  EXPECT_EQ(At(10), QColor(Qt::blue));
  Release(map, {10, 5});
  EXPECT_EQ(map->GetAreaState("left"), TSkinCtrlState::cstOn);
  Move(map, {45, 5});
  EXPECT_EQ(At(10), QColor(Qt::red));
  EXPECT_EQ(log, (QStringList{"changing left 0", "click left 0"}));
}

TEST_F(TSkinMapFixture, LinksRunExpandedButNotWhileLoading) {
  Click(map, {45, 5});
  EXPECT_EQ(links, (std::vector<std::string>{"expanded:<tmp>page.htm"}));
  EXPECT_EQ(log.last(), "click right 1");
  map->Skin()->BeginLoad();
  map->SetAreaState("right", TSkinCtrlState::cstOff);
  map->SetAreaState("right", TSkinCtrlState::cstOn);
  map->Skin()->EndLoad();
  EXPECT_EQ(links.size(), 1u);
}

TEST_F(TSkinMapFixture, ToggleDisableAndNames) {
  map->ToggleOnOff = true;
  Click(map, {10, 5});
  log.clear();
  Click(map, {10, 5});
  EXPECT_EQ(log, (QStringList{"unclick left 0"}));
  Click(map, {10, 5});
  log.clear();
  map->setEnabled(false);
  EXPECT_EQ(log, (QStringList{"unclick left 0"}));
  EXPECT_EQ(map->GetAreaState("right"), TSkinCtrlState::cstDisabled);
  EXPECT_EQ(map->GetAreaState("Right"), TSkinCtrlState::cstOff); // names are case-sensitive
  EXPECT_EQ(map->Areas()->IndexOf("nothing"), -1);
  EXPECT_EQ(map->Areas()->Items(5), nullptr);
}

TEST_F(TSkinMapFixture, AreaTextThatIsNotFourNumbersIsEmpty) {
  const char *bad[] = {"1,2,3", "a,b,c,d", "", "1,2,3,4,5"};
  for (const char *text : bad) {
    SCOPED_TRACE(text);
    map->Areas()->Items(0)->SetAreaText(text);
    EXPECT_EQ(map->Areas()->Items(0)->Rect, (TRect{0, 0, 0, 0}));
  }
  // The empty area is never hit: the press is the control's own.
  int downs = 0;
  QObject::connect(map, &TQVSkinMap::OnMouseDown, [&] { ++downs; });
  Press(map, {0, 0});
  EXPECT_EQ(downs, 1);
}

// Without an image list the map leaves its rectangle to what is behind it:
// the window's magenta shows through everywhere, in areas and between them.
TEST_F(TSkinMapFixture, NoImageListPaintsNothing) {
  QPalette palette = window.palette();
  palette.setColor(QPalette::Window, Qt::magenta);
  window.setPalette(palette);
  window.setAutoFillBackground(true);
  const auto magentaPixels = [&] {
    const QImage shown = window.grab(map->geometry()).toImage();
    int count = 0;
    for (int y = 0; y < shown.height(); ++y)
      for (int x = 0; x < shown.width(); ++x)
        count += QColor(shown.pixel(x, y)) == QColor(Qt::magenta);
    return std::pair{count, shown.width() * shown.height()};
  };
  Click(map, {10, 5}); // the left area on, so an area's state image would show too
  const auto [before, all] = magentaPixels();
  ASSERT_EQ(all, 60 * 20);
  ASSERT_EQ(before, 0) << "the skin's images cover the map while they exist";

  map->Skin()->SetidxImages(4);
  EXPECT_EQ(map->Skin()->Images(), nullptr);
  EXPECT_EQ(magentaPixels().first, all);
}
