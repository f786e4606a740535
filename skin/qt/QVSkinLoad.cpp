// Main window and clock window skin loads.
#include "skin/qt/QVSkinLoad.h"

#include "foundation/QVStream.h"
#include "foundation/QVStrings.h"
#include "skin/qt/QVCtrl.h"
#include "skin/qt/QVCursors.h"
#include "skin/qt/QVImageCtrl.h"
#include "skin/qt/QVImageMap.h"
#include "skin/qt/QVSkin.h"

#include <QLabel>
#include <QPixmap>
#include <QWidget>

namespace {

struct TStripEntry {
  std::vector<const char *> Controls;
  std::vector<int> Entries; // relative to the base; -1: an empty image; 0 marks absolute entry 0
};

// Turns entry numbers into skin-file indexes and loads every named TQVCustomImageList with the
// same list; names the window lacks are skipped. A negative number stays -1. Otherwise the number
// is added to the skin's base unless absolute is set. For example, base 100 with {17,-1,-1,18}
// gives {117,-1,-1,118}.
void LoadStrip(QWidget *window, TQVSkinFile &skin, const std::vector<const char *> &names,
               const std::vector<int> &relative, bool absolute = false) {
  std::vector<int> indexes;
  for (int n : relative)
    indexes.push_back(n < 0 ? -1 : (absolute ? n : skin.Base() + n));
  for (const char *name : names)
    if (auto *c = window->findChild<TQVCustomImageList *>(name))
      c->LoadFromContainer(skin.Reader(), indexes);
}

// Any exception from ReadEntry or LoadFromBytes leaves this call and reaches the loader's catch,
// which returns false.
TQVBitmap ReadBitmap(TQVSkinFile &skin, int index) {
  TQVBitmap bitmap;
  bitmap.LoadFromBytes(skin.ReadEntry(index)); // raises: the window load fails
  return bitmap;
}

// A missing label only drops the picture. ReadBitmap has already run by then, so a broken entry
// still fails the load even when no label of that name exists.
void SetPicture(QWidget *window, const char *name, const TQVBitmap &bitmap) {
  if (auto *label = window->findChild<QLabel *>(name))
    label->setPixmap(QPixmap::fromImage(bitmap.Image));
}

} // namespace

bool LoadMainSkin(QWidget *window, const std::string &programDir, const std::string &skinFileName,
                  TMainSkinResult &result, const std::string &filesDir) {
  TQVSkinFile skin;
  // An open failure returns before result is touched.
  if (!skin.Open(IncludeDelimiter(programDir) + skinFileName)) return false;
  // Base and Version are set before the try block. They stay filled even when a later read fails
  // and false is returned.
  result.Base = skin.Base();
  result.Version = skin.Version();
  try {
    // Only the cover map uses an absolute entry. Every other strip below is numbered from the
    // skin's base.
    LoadStrip(window, skin, {"CoverMap"}, {0}, true);
    LoadStrip(window, skin, {"TabMap"}, {3, 4});
    LoadStrip(window, skin, {"LeftMap"}, {5, 6});
    LoadStrip(window, skin, {"BottomRtMap"}, {7});
    LoadStrip(window, skin, {"MoveMap"}, {8});
    LoadStrip(window, skin, {"LeftBevel"}, {9, 10, 11, 12, 13, 14, 15, 16});
    LoadStrip(window, skin, {"CenterBevel"}, {17, -1, -1, 18, -1, 19});
    LoadStrip(window, skin, {"CenterAp"}, {20, -1, 21});
    LoadStrip(window, skin, {"RightBevel"}, {22, 23, 24, 25, 26, 27, 28, 29});
    LoadStrip(window, skin, {"TabBevel"}, {-1, -1, -1, 30});
    LoadStrip(window, skin, {"FontMap"}, {31, -1, 32});
    LoadStrip(window, skin, {"ExitMap"}, {33, -1, 34});
    LoadStrip(window, skin, {"ExitProMap"}, {35, -1, 36});
    LoadStrip(window, skin, {"SaveMap"}, {37, -1, 38});
    LoadStrip(window, skin, {"OptionsProMap"}, {39, -1, 40});
    LoadStrip(window, skin, {"RemStartMap"}, {43, 44});
    LoadStrip(window, skin, {"RemSoundMap"}, {45, 46});
    LoadStrip(window, skin, {"RecCtrlMap"}, {47, 48, -1, 49});
    LoadStrip(window, skin, {"SoundLoopButton"}, {50, 51});
    LoadStrip(window, skin, {"DiaryAll", "AddressAll", "NotesAll", "HelpAll"}, {52, 53});
    LoadStrip(window, skin, {"DiaryFind", "AddressFind", "NotesFind", "HelpFind"}, {54, 55});
    LoadStrip(window, skin, {"NewAddress", "NewNote", "NewRem"}, {56, -1, 57});
    const int b = skin.Base();
    SetPicture(window, "Image5", ReadBitmap(skin, b + 59));
    // One entry is read once and its picture is given to all eight labels.
    const TQVBitmap shared = ReadBitmap(skin, b + 60);
    for (const char *name :
         {"Image1", "Image2", "Image3", "Image4", "Image6", "Image7", "Image10", "Image11"})
      SetPicture(window, name, shared);
    const TQVBitmap icon = ReadBitmap(skin, b + 61);
    if (auto *icons = window->findChild<TQVCustomImageList *>("ThnIcons")) icons->Add(icon);
    LoadStrip(window, skin, {"NewPhoto"}, {62, -1, 63});
    // Both frames are read before looking for ThnList. A broken frame entry therefore fails the
    // load even on a window without that list.
    const TQVBitmap frameNormal = ReadBitmap(skin, b + 64);
    const TQVBitmap frameSelected = ReadBitmap(skin, b + 65);
    if (auto *thn = window->findChild<TQVThnListBox *>("ThnList")) {
      thn->FrameNormal = frameNormal;
      thn->FrameSelected = frameSelected;
    }
    LoadStrip(window, skin, {"RemFind"}, {66, -1, 67});
    // Both clocks, when present, load from the same entry, base + 68.
    for (const char *name : {"ClockInside", "Clock"})
      if (auto *clock = window->findChild<TClock *>(name))
        clock->LoadFromQVRes(skin.Reader(), b + 68);

    // Without a cover table, About stays 1 and CoverAreas stays empty. The cover map then carries
    // only the fixed clockonly and about areas.
    result.About = 1;
    result.CoverAreas.clear();
    auto *cover = window->findChild<TQVCustomImageMap *>("CoverMap");
    if (cover) cover->ClearAreas();
    if (skin.HasCoverTable()) {
      TSkinCoverAreas areas = ReadCoverAreas(skin, programDir, skinFileName, filesDir);
      result.About = areas.About;
      result.CoverAreas = std::move(areas.Areas);
      // Each area is named by its decimal position in CoverAreas. An area with an empty rect is
      // skipped but keeps its number. For example, with area 1 empty, only "0" and "2" are added.
      for (std::size_t i = 0; i < result.CoverAreas.size(); ++i) {
        const TSkinAdData &a = result.CoverAreas[i];
        if (cover && !RectEmpty(a.Rect))
          cover->AddArea(std::to_string(i), a.Rect, crHPoint, a.Hint);
      }
    }
    if (cover) {
      // The clock-only area is added on every successful load with a cover map. The about area is
      // added only when About is non-zero.
      cover->AddArea("clockonly", TRect{28, 426, 66, 464}, crHPoint, "Clock Only View");
      if (result.About != 0)
        cover->AddArea("about", TRect{75, 15, 271, 36}, crHPoint, "About the Program");
    }
  } catch (const std::exception &) {
    return false;
  }
  return true;
}

bool LoadClockSkin(QWidget *window, const std::string &programDir, const std::string &skinFileName,
                   TAppSkin &appSkin, TClockSkinResult &result,
                   const std::function<void()> &clearSkinReminders) {
  TQVSkinFile skin;
  // The same open check as LoadMainSkin: false before result is filled.
  if (!skin.Open(IncludeDelimiter(programDir) + skinFileName)) return false;
  result.Base = skin.Base();
  result.Version = skin.Version();
  // Reset before reading, so a failed load never reports a skin left over from an earlier call.
  result.AppSkinLoaded = false;
  const int b = skin.Base();
  try {
    SetPicture(window, "AlarmImage", ReadBitmap(skin, b + 1));
    LoadStrip(window, skin, {"ClockOnlyMap"}, {2});
    SetPicture(window, "AudioOffImage", ReadBitmap(skin, b + 58));
    if (auto *clock = window->findChild<TClock *>("Clock"))
      clock->LoadFromQVRes(skin.Reader(), b + 68);
    // The colour is taken as the raw 32-bit value stored at base + 131.
    result.CalendarColor = TColor(skin.ReadInt32(b + 131));
    // Only files with a cover table can name an application skin; any other file gives -1 here.
    const int appIndex = skin.HasCoverTable() ? skin.AppSkinIndex() : -1;
    bool loaded = false;
    if (appIndex >= 0) {
      // A failure inside this inner try clears appSkin and only leaves loaded false. The clock
      // window load still returns true.
      try {
        TMemoryStream stream;
        skin.Reader().ReadToStream(appIndex, stream);
        appSkin.LoadFromStream(stream);
        loaded = true;
      } catch (const std::exception &) {
        appSkin.Clear();
      }
    }
    result.AppSkinLoaded = loaded;
    // Runs whenever no application skin was loaded: no cover table, a negative index, or a failed
    // read. It runs only if a callback was given.
    if (!loaded && clearSkinReminders) clearSkinReminders();
  } catch (const std::exception &) {
    return false;
  }
  return true;
}
