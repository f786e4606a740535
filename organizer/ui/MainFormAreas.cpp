// The hot-area tables of the book, the clock-only window and the alarm window.
#include "organizer/ui/MainFormAreas.h"

#include "skin/qt/QVCursors.h"

namespace {

// Rectangles are left, top, right, bottom within their map's picture.
constexpr TQVHotArea kMainFormAreas[] = {
    {"TabMap", "diary", {6, 32, 29, 122}, crHPoint, "Open diary"},
    {"TabMap", "notes", {6, 124, 29, 210}, crHPoint, "Open notes"},
    {"TabMap", "address", {6, 211, 29, 298}, crHPoint, "Open address book"},
    {"TabMap", "reminder", {6, 299, 29, 396}, crHPoint, "Open reminder"},
    {"TabMap", "help", {12, 4, 35, 28}, crHPoint, "Help"},
    {"MoveMap", "exit", {15, 13, 35, 32}, crHPoint, "Minimize to tray"},
    {"LeftMap", "photo", {10, 64, 34, 185}, crHPoint, "Photo Album"},
    {"LeftMap", "coverclose", {5, 5, 29, 28}, crHPoint, "Close covers"},
    {"LeftMap", "mini", {5, 35, 29, 58}, crHPoint, "Minimize to taskbar"},
    {"FontMap", "font", {3, 8, 39, 22}, 0, "Ctrl+F"},
    {"FontMap", "+", {41, 8, 57, 22}, 0, "Increase font size for selected text"},
    {"FontMap", "-", {58, 8, 74, 22}, 0, "Decrease font size for selected text"},
    {"FontMap", "b", {80, 8, 96, 22}, 0, "Ctrl+B"},
    {"FontMap", "i", {99, 8, 115, 22}, 0, "Ctrl+I"},
    {"FontMap", "u", {118, 8, 134, 22}, 0, "Ctrl+U"},
    {"FontMap", "color", {140, 8, 184, 22}, 0, "Change font color for selected text"},
    {"FontMap", "print", {196, 8, 233, 22}, 0, "Setup printer and print current note"},
    {"SaveMap", "save", {9, 5, 41, 19}, 0, "Save all data"},
    {"SaveMap",
     "backup",
     {89, 5, 141, 19},
     0,
     "Create backup of all entries at destination of your choice"},
    {"SaveMap", "restore", {172, 5, 230, 19}, 0, "Restore files from previous backup"},
    {"ExitMap", "exit", {4, 8, 32, 22}, 0, "Minimize to tray"},
    {"ExitMap", "about", {187, 8, 232, 22}, 0, "About the Program"},
    {"ExitProMap", "exit", {4, 8, 32, 22}, 0, "Minimize to tray"},
    {"ExitProMap", "about", {187, 8, 232, 22}, 0, "About the Program"},
    {"OptionsProMap", "import", {8, 5, 56, 19}, 0, "Import data"},
    {"OptionsProMap", "export", {90, 5, 141, 19}, 0, "Export data"},
    {"OptionsProMap", "options", {172, 5, 229, 19}, 0, "Options"},
    {"BottomRtMap", "clockonly", {12, 15, 52, 51}, crHPoint, "Clock Only View"},
    {"CenterAp", "about", {0, 0, 24, 60}, crHPoint, "About the Program"},
    {"LaunchMap", "dial", {7, 0, 42, 40}, crHPoint, ""},
    {"LaunchMap", "calc", {54, 0, 88, 40}, crHPoint, ""},
    {"LaunchMap", "play", {98, 0, 135, 40}, crHPoint, ""},
    {"LaunchMap", "explore", {142, 0, 177, 40}, crHPoint, ""},
    {"LaunchMap", "fetchmate", {195, 0, 231, 40}, crHPoint, "Launch Download Assistant"},
    {"RemStartMap", "once", {5, 5, 84, 18}, crHPoint, ""},
    {"RemStartMap", "hour", {5, 25, 84, 38}, crHPoint, ""},
    {"RemStartMap", "dayl", {5, 45, 84, 58}, crHPoint, ""},
    {"RemStartMap", "week", {5, 65, 84, 78}, crHPoint, ""},
    {"RemStartMap", "mont", {5, 85, 84, 98}, crHPoint, ""},
    {"RemStartMap", "year", {5, 105, 84, 118}, crHPoint, ""},
    {"RemSoundMap", "defs", {7, 7, 125, 20}, crHPoint, ""},
    {"RemSoundMap", "recm", {7, 28, 125, 41}, crHPoint, ""},
    {"RecCtrlMap", "rec", {2, 3, 35, 44}, crHPoint, "Record"},
    {"RecCtrlMap", "play", {36, 3, 69, 44}, crHPoint, "Play"},
    {"RecCtrlMap", "stop", {71, 3, 104, 44}, crHPoint, "Stop"},
};

// The clock-only window has one area, "booklet", on its "ClockOnlyMap", with the same layout of
// entries as the book's table: map, area, rectangle, cursor and text.
constexpr TQVHotArea kClockFormAreas[] = {
    {"ClockOnlyMap", "booklet", {10, 11, 49, 52}, crHPoint, "Back to Booklet View"},
};

// The alarm's two areas share one row, top 164 to bottom 193, and have equal spans: "close" runs
// from 9 to 84 and "snooze" from 99 to 174, 75 each.
constexpr TQVHotArea kAlarmFormAreas[] = {
    {"AlarmMap", "close", {9, 164, 84, 193}, crHPoint, "Disable reminder"},
    {"AlarmMap", "snooze", {99, 164, 174, 193}, crHPoint, "Snooze for 5 minutes"},
};

} // namespace

// The array converts to a span of const entries with its full count. The table has static storage,
// so the span stays valid for the whole run. An area name is unique only together with its map.
// "exit" appears in MoveMap, ExitMap and ExitProMap, "about" in ExitMap, ExitProMap and CenterAp,
// and "play" in both LaunchMap and RecCtrlMap, so a lookup must match both names.
std::span<const TQVHotArea> MainFormHotAreas() {
  return kMainFormAreas;
}

// Same as the book's table: a span over the single clock-only entry.
std::span<const TQVHotArea> ClockFormHotAreas() {
  return kClockFormAreas;
}

// Same as the book's table: a span over the two alarm entries, in the order "close" then "snooze".
std::span<const TQVHotArea> AlarmFormHotAreas() {
  return kAlarmFormAreas;
}
