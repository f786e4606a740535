// The hot-area tables against the windows the default skin builds: every area
// finds its map, lies inside the map's picture and has a name of its own.
#include "organizer/ui/MainFormAreas.h"

#include "organizer/ui/LaunchMap.h"

#include "skin/qt/QVBookPreview.h"
#include "skin/qt/QVSkin.h"
#include "skin/qt/QVSkinLoad.h"
#include "testsupport/QtTestApp.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

void ExpectAreasFit(QWidget &window, std::span<const TQVHotArea> areas) {
  std::set<std::string> names;
  for (const TQVHotArea &a : areas) {
    SCOPED_TRACE(std::string(a.Map) + "/" + a.Name);
    auto *map = window.findChild<TQVCustomImageMap *>(a.Map);
    ASSERT_NE(map, nullptr);
    EXPECT_TRUE(names.insert(std::string(a.Map) + "/" + a.Name).second) << "named twice";
    EXPECT_LT(a.Rect.Left, a.Rect.Right);
    EXPECT_LT(a.Rect.Top, a.Rect.Bottom);
    EXPECT_GE(a.Rect.Left, 0);
    EXPECT_GE(a.Rect.Top, 0);
    EXPECT_LE(a.Rect.Right, map->width());
    EXPECT_LE(a.Rect.Bottom, map->height());
    EXPECT_GE(map->IndexOfArea(a.Name), 0);
  }
}

TEST(MainFormAreas, EveryAreaLandsOnItsMapInTheDefaultSkin) {
  TQVBookPreview book;
  TMainSkinResult main;
  ASSERT_TRUE(LoadMainSkin(&book, QV_DEFAULT_SKIN_DIR, "default.pwr", main));
  book.SetOpen(true);
  MakeLaunchMap(&book); // the program's own pictures, not the skin's
  EXPECT_EQ(AddHotAreas(book, MainFormHotAreas()), static_cast<int>(MainFormHotAreas().size()));
  ExpectAreasFit(book, MainFormHotAreas());

  TQVClockPreview clock;
  TClockSkinResult result;
  ASSERT_TRUE(LoadClockSkin(&clock, QV_DEFAULT_SKIN_DIR, "default.pwr", AppSkin(), result));
  clock.AddAreas(ClockFormHotAreas());
  clock.Arrange();
  ExpectAreasFit(clock, ClockFormHotAreas());
}

} // namespace
