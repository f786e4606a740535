// The two window loads of a skin file: the main window part (strips of every
// skinned control, pictures, clocks, cover areas) and the clock window part
// (clock-only map, alarm pictures, calendar colour, application skin). Both
// find their controls by object name on the window they are given, so the
// windows only need to carry controls of those names.
#pragma once

#include "foundation/QVTypes.h"
#include "skin/QVSkinFile.h"

#include <functional>
#include <string>
#include <vector>

class QWidget;
class TAppSkin;

struct TMainSkinResult {
  int Base = 0;
  int Version = 0;
  std::int32_t About = 1;
  std::vector<TSkinAdData> CoverAreas;
};

// Loads skinFileName from programDir onto the window's controls (image lists
// by name, pictures into QLabels named "Image1" ..., the clocks, the thumbnail
// frames of "ThnList"); controls the window lacks are passed over. False when
// the file cannot be opened, has another signature, or a bitmap or raw entry
// outside the strips cannot be read; what was loaded before stays. Broken
// images inside strips are left out; broken cover areas are skipped. The
// cover's carried files that are not in programDir are written under filesDir
// (empty: programDir).
bool LoadMainSkin(QWidget *window, const std::string &programDir, const std::string &skinFileName,
                  TMainSkinResult &result, const std::string &filesDir = {});

struct TClockSkinResult {
  int Base = 0;
  int Version = 0;
  TColor CalendarColor = 0x8000000F;
  bool AppSkinLoaded = false;
};

// Loads the clock window's part. When the application skin is missing or
// broken, clearSkinReminders runs (the load still succeeds).
bool LoadClockSkin(QWidget *window, const std::string &programDir, const std::string &skinFileName,
                   TAppSkin &appSkin, TClockSkinResult &result,
                   const std::function<void()> &clearSkinReminders = {});
