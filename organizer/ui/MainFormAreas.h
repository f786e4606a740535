// The hot areas of the organizer's windows: the book (TMainForm: tabs, the
// cover's and pages' maps, the font bar, save and exit bars), the clock-only
// window (TClockForm) and the alarm window (TAlarmForm). The windows add them from this table, and
// so does the skin preview, so that a skin is always seen with the areas the program has.
#pragma once

#include "skin/qt/QVImageMap.h"

#include <span>

std::span<const TQVHotArea> MainFormHotAreas();
std::span<const TQVHotArea> ClockFormHotAreas();
std::span<const TQVHotArea> AlarmFormHotAreas();
