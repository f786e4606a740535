// Tests of the application skin and the skin data objects: state images,
// form texts applied onto live maps by property name, defaults, events bound
// to the window's slots, errors skipped, and dragging.
#include "skin/qt/QVSkin.h"

#include "foundation/QVStream.h"
#include "skin/qt/QVSkinCtrls.h"
#include "skin/tests/SkinFileMaker.h"
#include "testsupport/WidgetSupport.h"

#include <gtest/gtest.h>

TEST(QVSkinData, StateImageFallbacks) {
  struct Case {
    const char *name;
    int off, on, disabled, over, clicked;
    int expected[5]; // off, on, disabled, over, clicked
  };
  const Case cases[] = {
      {"only off", 0, -1, -1, -1, -1, {0, 0, 0, 0, 0}},
      {"off and over", 0, -1, -1, 2, -1, {0, 0, 0, 2, 2}},
      {"on from clicked", 0, -1, -1, -1, 4, {0, 4, 0, 0, 4}},
      {"all set", 0, 1, 3, 2, 4, {0, 1, 3, 2, 4}},
      {"clicked from on", 0, 1, -1, -1, -1, {0, 1, 0, 0, 1}},
      {"nothing", -1, -1, -1, -1, -1, {-1, -1, -1, -1, -1}},
  };
  TAppSkin skin;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    QWidget w;
    TQVSkinData d(&w, &skin);
    d.SetidxOff(c.off);
    d.SetidxOn(c.on);
    d.SetidxDisabled(c.disabled);
    d.SetidxOver(c.over);
    d.SetidxClicked(c.clicked);
    for (int s = 0; s < 5; ++s)
      EXPECT_EQ(d.StateImage(TSkinPaintState(s)), c.expected[s]) << s;
  }
  QWidget w;
  TQVSkinData d(&w, &skin);
  EXPECT_EQ(d.Color(10), 0x1FFFFFFFu);
  EXPECT_EQ(d.Color(0), 0x8000000Fu);
  d.SetCtrlState(TSkinCtrlState::cstDisabled);
  EXPECT_EQ(d.PaintState(), TSkinPaintState::cstDisabled);
}

namespace {

// A window with the slots a form text may bind.
class TTestForm : public QWidget {
  Q_OBJECT
public:
  QStringList Clicks;
public slots:
  void MapClicked(QObject *, const QString &name, int index) {
    Clicks << QString("%1:%2").arg(name).arg(index);
  }
};

const char *kClockForm = "ClockForm\r\n"
                         "object Default: TQVSkinMap\r\n"
                         "  Width = 50\r\n"
                         "  Transparent = True\r\n"
                         "end\r\n"
                         "object RemMap1: TQVSkinMap\r\n"
                         "  Height = 40\r\n"
                         "  Skin.idxImages = 0\r\n"
                         "  Skin.idxOver = 1\r\n"
                         "  NoSuchProperty = 5\r\n"
                         "  Skin.CtrlState = cstBogus\r\n"
                         "  OutAreaHint = 'Drag me'\r\n"
                         "  OnMapClick = MapClicked\r\n"
                         "  Areas = <\r\n"
                         "    item\r\n"
                         "      DisplayName = 'close'\r\n"
                         "      Area = '0,0,10,10'\r\n"
                         "      LinkType = mlWeb\r\n"
                         "    end\r\n"
                         "    item\r\n"
                         "      DisplayName = 'other'\r\n"
                         "      Area = 'bad'\r\n"
                         "    end>\r\n"
                         "end\r\n";

std::string Stream(const std::vector<std::string> &forms) {
  return MakeAppSkin({"imagescount=1", "formscount=" + std::to_string(forms.size())},
                     {MakeStrip({{50, 40}, {50, 40}}, {0xFF0000, 0x0000FF})}, forms);
}

} // namespace

TEST(QVAppSkin, LoadAppliesFormTextsByName) {
  TAppSkin skin;
  int loads = 0;
  QObject::connect(&skin, &TAppSkin::OnLoadSkin, [&] { ++loads; });
  TTestForm form;
  form.setObjectName("ClockForm");
  auto *map = new TQVSkinMap(&form, &skin);
  map->setObjectName("RemMap1");
  auto *stranger = new TQVSkinMap(&form, &skin);
  stranger->setObjectName("Other");
  TMemoryStream s;
  s.SetData(Stream({kClockForm}));
  skin.LoadFromStream(s);
  EXPECT_EQ(loads, 1);
  EXPECT_EQ(skin.ImageLists.Count(), 1);
  // Defaults first, then the own block; the unknown property and the bad
  // enumeration value are skipped, the rest is read.
  EXPECT_EQ(map->width(), 50);
  EXPECT_EQ(map->height(), 40);
  EXPECT_TRUE(map->Transparent);
  EXPECT_EQ(map->Skin()->idxOver(), 1);
  EXPECT_EQ(map->OutAreaHint(), "Drag me");
  ASSERT_EQ(map->Areas()->Count(), 2);
  EXPECT_EQ(map->Areas()->Items(0)->Rect, (TRect{0, 0, 10, 10}));
  EXPECT_EQ(map->Areas()->Items(0)->LinkType, TMapLinkType::mlWeb);
  EXPECT_EQ(map->Areas()->Items(1)->Rect, (TRect{0, 0, 0, 0}));
  ASSERT_EQ(map->Skin()->LastErrors.size(), 2u);
  EXPECT_NE(map->Skin()->LastErrors[0].find("NoSuchProperty: no such property"), std::string::npos);
  // The stranger got only the defaults (its name has no block of its own).
  EXPECT_EQ(stranger->width(), 50);
  EXPECT_EQ(stranger->height(), 100);
  // The event is bound to the window's slot.
  map->RunLink = [](TMapLinkType, const std::string &, const std::string &) {};
  map->Areas()->Items(0)->SetState(TSkinCtrlState::cstOn);
  EXPECT_EQ(form.Clicks, QStringList{"close:0"});
  // A second load replaces the areas instead of adding to them.
  TMemoryStream again;
  again.SetData(Stream({kClockForm}));
  skin.LoadFromStream(again);
  EXPECT_EQ(map->Areas()->Count(), 2);
  map->Areas()->Items(0)->SetState(TSkinCtrlState::cstOn);
  EXPECT_EQ(form.Clicks.size(), 2); // bound once, not twice
}

TEST(QVAppSkin, ApplyFormTextToWindowsMadeLater) {
  TAppSkin skin;
  TMemoryStream s;
  s.SetData(Stream({kClockForm}));
  skin.LoadFromStream(s);
  QWidget popup;
  popup.setObjectName("RemMapForm1");
  auto *map = new TQVSkinMap(&popup, &skin);
  map->setObjectName("RemMap1");
  skin.ApplyFormText("NoSuchForm", "RemMapForm1");
  EXPECT_EQ(map->height(), 100);
  skin.ApplyFormText("clockform", "RemMapForm1");
  EXPECT_EQ(map->height(), 40);
  // Destroying a map unregisters its data.
  const std::size_t before = skin.Registered().size();
  delete map;
  EXPECT_EQ(skin.Registered().size(), before - 1);
}

TEST(QVAppSkin, BrokenStreamLeavesAnEmptySkin) {
  TAppSkin skin;
  TMemoryStream good;
  good.SetData(Stream({kClockForm}));
  skin.LoadFromStream(good);
  TMemoryStream bad;
  bad.SetData(MakeAppSkin({"imagescount=3", "formscount=0"}, {}, {}));
  EXPECT_THROW(skin.LoadFromStream(bad), std::exception);
  EXPECT_EQ(skin.ImageLists.Count(), 0);
  EXPECT_TRUE(skin.FormTexts.empty());
}

TEST(QVSkinControlData, HookMouseDragsTheMovedControls) {
  QWidget window;
  window.resize(300, 300);
  auto *map = new TQVSkinMap(&window);
  map->move(10, 10);
  std::vector<QString> downs;
  QObject::connect(map, &TQVSkinMap::OnMouseDown, [&] { downs.push_back("down"); });
  map->Skin()->HookMouse(true);
  Press(map, {5, 5});
  Move(map, {25, 15});
  EXPECT_EQ(map->pos(), QPoint(30, 20));
  Release(map, {8, 8}); // the control moved with the pointer: a last move by (3, 3)
  EXPECT_EQ(map->pos(), QPoint(33, 23));
  EXPECT_FALSE(map->Skin()->Dragging);
  EXPECT_TRUE(downs.empty());          // the drag took the press
  Press(map, {5, 5}, Qt::RightButton); // other buttons pass on
  EXPECT_EQ(downs.size(), 1u);
  Release(map, {5, 5}, Qt::RightButton);

  // A press on an area drags too, and the area still gets its click.
  auto *area = map->Areas()->Add();
  area->DisplayName = "close";
  area->SetAreaText("40,40,60,60");
  std::vector<QString> clicks;
  QObject::connect(map, &TQVSkinMap::OnMapClick,
                   [&](QObject *, const QString &name, int) { clicks.push_back(name); });
  const QPoint start = map->pos();
  Press(map, {45, 45});
  Move(map, {47, 46});
  Release(map, {45, 45});
  EXPECT_EQ(map->pos(), start + QPoint(2, 1));
  EXPECT_EQ(clicks, (std::vector<QString>{"close"}));
  EXPECT_TRUE(downs.size() == 1u); // the area's press is the map's, not OnMouseDown's
}

#include "QVSkinTest.moc"
