// The book's launcher: five pictures in a row (the dialer, the calculator,
// the media player, the file manager and the Download Assistant) whose areas
// "dial", "calc", "play", "explore" and "fetchmate" start them. Its pictures
// belong to the program, not to the skin: they are drawn here.
#pragma once

class QWidget;
class TQVImageMap;

inline constexpr int kLaunchMapWidth = 231, kLaunchMapHeight = 40;

// The map "LaunchMap" on parent with its normal and pressed pictures; the
// areas come from the book's hot-area table.
TQVImageMap *MakeLaunchMap(QWidget *parent);
