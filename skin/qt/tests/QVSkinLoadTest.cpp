// Tests of the two window loads on a window carrying controls of the real
// names: the default skin, made-up skins of both versions, broken entries,
// cover areas and the application skin.
#include "skin/qt/QVSkinLoad.h"

#include "skin/qt/QVBookPreview.h"
#include "skin/qt/QVCtrl.h"
#include "skin/qt/QVImageCtrl.h"
#include "skin/qt/QVImageMap.h"
#include "skin/qt/QVSkin.h"
#include "skin/tests/SkinFileMaker.h"
#include "testsupport/TestSupport.h"
#include "testsupport/WidgetSupport.h"

#include <QLabel>
#include <gtest/gtest.h>

namespace {

// Every entry of the tables filled: bitmaps 4 x 3 of a colour from the index.
TSkinMaker FullSkin(bool v11) {
  TSkinMaker m;
  // With the first signature every entry index is shifted by b = 2; LoadMainSkin reports this
  // shift as Base, which is 0 for the other signature.
  m.Version = v11 ? 0x5651000B : 0x56510005;
  const int b = v11 ? 2 : 0;
  // Fills entries 0 through b+130. Widths cycle 4, 5, 6 by i % 3 and the colour is grey level i,
  // e.g. i = 5 gives 0x050505. The third argument is 1 for odd i and -1 for even i.
  for (int i = 0; i <= b + 130; ++i)
    m.Set(i, TSkinMaker::Bitmap(4 + (i % 3), 3, 0x010101u * std::uint32_t(i)), i % 2 ? 1 : -1);
  // Entry 0 is replaced with a 284 x 480 bitmap in place of the small one the loop wrote.
  m.Set(0, TSkinMaker::Bitmap(284, 480, 0x202020), 1);
  // The raw value at b+131 is what LoadClockSkin returns as CalendarColor when the skin has no
  // application skin.
  m.Set(b + 131, TSkinMaker::Raw32(0x00123456));
  return m;
}

// Lays out the cover table in the shifted layout. b+132 holds the about flag and b+133 the area
// count, then each area takes five entries from b+134, e.g. area 1 uses b+139 through b+143.
void AddCoverTable(TSkinMaker &m, std::int32_t about, const std::vector<std::string> &rects,
                   const std::string &appSkin = {}) {
  const int b = 2;
  m.Set(b + 132, TSkinMaker::Raw32(about));
  m.Set(b + 133, TSkinMaker::Raw32(std::int32_t(rects.size())));
  for (std::size_t i = 0; i < rects.size(); ++i) {
    const int at = b + 134 + 5 * int(i);
    m.Set(at, rects[i]);
    m.Set(at + 1, "hint " + std::to_string(i), 3);
    m.Set(at + 2, "http://x/", 3);
    m.Set(at + 3, ".htm", 3);
    m.Set(at + 4, "<html></html>", -4);
  }
  // The application skin follows the last area; with no areas it sits at b+134.
  if (!appSkin.empty()) m.Set(b + 134 + 5 * int(rects.size()), appSkin, -5);
  // Raises Count so that the two header entries at b+132 and b+133 fall inside it even when there
  // are no areas.
  if (m.Count < b + 134) m.Count = b + 134;
}

std::vector<std::string> AreaNames(TQVImageMap *map) {
  std::vector<std::string> names;
  for (int i = 0; i < map->AreaCount(); ++i)
    names.push_back(map->AreaName(i));
  return names;
}

} // namespace

TEST(QVSkinLoad, DefaultSkinLoadsBothParts) {
  TempDir dir;
  TQVBookPreview book;
  TMainSkinResult main;
  // The carried files go next to the skin: load from a copy in a temporary folder.
  std::filesystem::copy_file(QV_DEFAULT_SKIN_DIR "/default.pwr", dir.File("default.pwr"));
  ASSERT_TRUE(LoadMainSkin(&book, dir.Path(), "default.pwr", main));
  EXPECT_EQ(main.Version, 11);
  auto *cover = book.findChild<TQVImageMap *>("CoverMap");
  EXPECT_EQ(cover->size(), QSize(284, 480));
  // Cover areas are named by their index and come before the two fixed areas.
  EXPECT_EQ(AreaNames(cover), (std::vector<std::string>{"0", "clockonly", "about"}));
  EXPECT_EQ(cover->Area(0).AreaCursor, 2);
  ASSERT_EQ(main.CoverAreas.size(), 1u);
  // rfind with position 0 matches only at the start, so this checks that the written page begins
  // with the doctype.
  EXPECT_EQ(dir.Read("SkinFiles/default/default0.htm").rfind("<!DOCTYPE html>", 0), 0u);
  EXPECT_EQ(book.findChild<TQVVarImageMap *>("TabMap")->Count(), 2);
  EXPECT_EQ(book.findChild<TQVImageMap *>("CenterAp")->Count(), 3);
  EXPECT_EQ(book.findChild<TQVImageBevel *>("LeftBevel")->Count(), 8);
  EXPECT_EQ(book.findChild<TClock *>("ClockInside")->Count(), 63);
  EXPECT_EQ(book.findChild<TQVImageButton *>("NotesAll")->Count(), 2);
  EXPECT_FALSE(book.findChild<QLabel *>("Image5")->pixmap().isNull());
  EXPECT_FALSE(book.findChild<TQVThnListBox *>("ThnList")->FrameNormal.Empty());

  TAppSkin skin;
  TQVClockPreview clock;
  TClockSkinResult result;
  bool cleared = false;
  ASSERT_TRUE(
      LoadClockSkin(&clock, dir.Path(), "default.pwr", skin, result, [&] { cleared = true; }));
  EXPECT_TRUE(result.AppSkinLoaded);
  // The callback is not called when the application skin loads.
  EXPECT_FALSE(cleared);
  EXPECT_EQ(result.CalendarColor, 0x001A245Bu);
  EXPECT_NE(skin.FormText("ClockForm"), nullptr);
  EXPECT_EQ(skin.ImageLists.Count(), 1);
  EXPECT_EQ(clock.findChild<TQVImageMap *>("ClockOnlyMap")->size(), QSize(268, 66));
}

TEST(QVSkinLoad, VersionFiveHasNoCoverAreasAndNoApplicationSkin) {
  TempDir dir;
  dir.Write("five.pwr", FullSkin(false).Build());
  TQVBookPreview book;
  TMainSkinResult main;
  ASSERT_TRUE(LoadMainSkin(&book, dir.Path(), "five.pwr", main));
  EXPECT_EQ(main.Base, 0);
  // The version-five skin has no cover table, so only the two fixed areas exist.
  EXPECT_EQ(AreaNames(book.findChild<TQVImageMap *>("CoverMap")),
            (std::vector<std::string>{"clockonly", "about"}));
  TAppSkin skin;
  TQVClockPreview clock;
  TClockSkinResult result;
  bool cleared = false;
  ASSERT_TRUE(LoadClockSkin(&clock, dir.Path(), "five.pwr", skin, result, [&] { cleared = true; }));
  // Without an application skin the callback runs and AppSkinLoaded stays false.
  EXPECT_TRUE(cleared);
  EXPECT_FALSE(result.AppSkinLoaded);
  // At Base 0 the calendar colour comes from entry 131, which FullSkin fills with 0x00123456.
  EXPECT_EQ(result.CalendarColor, 0x00123456u);
}

TEST(QVSkinLoad, CoverAreasAboutFlagAndEmptyRectangles) {
  TempDir dir;
  TSkinMaker m = FullSkin(true);
  AddCoverTable(m, 0, {TSkinMaker::Rect(10, 10, 10, 40), TSkinMaker::Rect(20, 20, 60, 40)});
  dir.Write("x.pwr", m.Build());
  TQVBookPreview book;
  TMainSkinResult main;
  ASSERT_TRUE(LoadMainSkin(&book, dir.Path(), "x.pwr", main));
  auto *cover = book.findChild<TQVImageMap *>("CoverMap");
  // Area 0 is loaded but has no hot area; "about" is left out by the flag.
  EXPECT_EQ(main.CoverAreas.size(), 2u);
  EXPECT_EQ(AreaNames(cover), (std::vector<std::string>{"1", "clockonly"}));
  // A page is written for each cover area, including area 0, which has no hot area.
  EXPECT_EQ(dir.Read("SkinFiles/x/x0.htm"), "<html></html>");
  EXPECT_EQ(dir.Read("SkinFiles/x/x1.htm"), "<html></html>");
  // Clicking where area 0 would be reaches no area.
  QStringList clicks;
  QObject::connect(cover, &TQVImageMap::OnMapClick,
                   [&](QObject *, const QString &n) { clicks << n; });
  book.show();
  Click(cover, {10, 20});
  Click(cover, {30, 30});
  EXPECT_EQ(clicks, QStringList{"1"});
}

TEST(QVSkinLoad, FailuresAndWhatIsSkipped) {
  TempDir dir;
  struct Case {
    const char *name;
    std::function<void(TSkinMaker &)> spoil;
    bool mainLoads;
    bool clockLoads;
  };
  // Each case spoils a whole shifted skin and states which of the two loads still succeeds. Some
  // breakages fail only one load, e.g. a broken Image5 fails the main load but not the clock load.
  const Case cases[] = {
      {"whole skin", [](TSkinMaker &) {}, true, true},
      {"wrong signature", [](TSkinMaker &m) { m.Version = 0x56510007; }, false, false},
      {"picture Image5 not a bitmap", [](TSkinMaker &m) { m.Set(2 + 59, "garbage", 2); }, false,
       true},
      {"frame missing",
       [](TSkinMaker &m) {
         // Shrinking Count to b+65 and dropping entry b+65 fails both loads.
         m.Count = 2 + 65;
         m.Entries.erase(2 + 65);
       },
       false, false},
      {"alarm picture broken", [](TSkinMaker &m) { m.Set(2 + 1, "BM", 1); }, true, false},
      {"calendar colour short", [](TSkinMaker &m) { m.Set(2 + 131, "ab"); }, true, false},
      {"strip image broken", [](TSkinMaker &m) { m.Set(2 + 3, "nonsense", 2); }, true, true},
      {"bitmap of absurd size",
       [](TSkinMaker &m) {
         std::string bmp = TSkinMaker::Bitmap(4, 3, 0);
         // Bytes 18 to 21 of a BMP file are the little-endian width field of its info header.
         bmp[18] = '\xFF', bmp[19] = '\xFF', bmp[20] = '\xFF', bmp[21] = '\x7F'; // width 2^31-1
         m.Set(2 + 59, bmp, 1);
       },
       false, true},
  };
  // Each case gets a fresh book, clock and skin, so one case's loaded state cannot carry into the
  // next.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    TSkinMaker m = FullSkin(true);
    c.spoil(m);
    dir.Write("s.pwr", m.Build());
    TQVBookPreview book;
    TMainSkinResult main;
    EXPECT_EQ(LoadMainSkin(&book, dir.Path(), "s.pwr", main), c.mainLoads);
    TAppSkin skin;
    TQVClockPreview clock;
    TClockSkinResult result;
    // No callback is passed here, so the load runs without one.
    EXPECT_EQ(LoadClockSkin(&clock, dir.Path(), "s.pwr", skin, result), c.clockLoads);
  }
  // A broken strip image is left out and the next images move up.
  TSkinMaker m = FullSkin(true);
  // The strip image at b+3 is broken, so the tab map keeps only the image from b+4.
  m.Set(2 + 3, "nonsense", 2);
  dir.Write("s.pwr", m.Build());
  TQVBookPreview book;
  TMainSkinResult main;
  ASSERT_TRUE(LoadMainSkin(&book, dir.Path(), "s.pwr", main));
  auto *tabs = book.findChild<TQVVarImageMap *>("TabMap");
  EXPECT_EQ(tabs->Count(), 1);
  // The surviving image is entry b+4 moved up to index 0, with width 4 + (2 + 4) % 3 = 4.
  EXPECT_EQ(tabs->ImageWidth(0), 4 + (2 + 4) % 3);
  TMainSkinResult missing;
  // A skin file that does not exist makes the main load return false.
  EXPECT_FALSE(LoadMainSkin(&book, dir.Path(), "nothere.pwr", missing));
}

TEST(QVSkinLoad, BrokenApplicationSkinEmptiesTheRemindersAndStillLoads) {
  TempDir dir;
  TSkinMaker m = FullSkin(true);
  // The about flag is 1 and there are no areas. The application skin declares nine images but
  // carries none, which LoadFromStream rejects.
  AddCoverTable(m, 1, {}, MakeAppSkin({"imagescount=9", "formscount=0"}, {}, {}));
  dir.Write("a.pwr", m.Build());
  TAppSkin skin;
  TQVClockPreview clock;
  TClockSkinResult result;
  bool cleared = false;
  ASSERT_TRUE(LoadClockSkin(&clock, dir.Path(), "a.pwr", skin, result, [&] { cleared = true; }));
  // The clock load still succeeds; only the clear callback and AppSkinLoaded show the failed
  // application skin.
  EXPECT_TRUE(cleared);
  EXPECT_FALSE(result.AppSkinLoaded);
}
