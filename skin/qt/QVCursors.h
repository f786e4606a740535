// The program's own cursors, numbered as the controls and skins refer to them:
// 1 the moving hand, 2 the pointing hand, 3 the pick; 0 and the platform's
// negative numbers (crHandPoint -21 ...) map to the system's shapes.
#pragma once

#include <QCursor>

inline constexpr int crHMove = 1, crHPoint = 2, crPick = 3;

QCursor QVCursor(int number);
// The drawn picture of cursors 1 to 3 (32 x 32, transparent), for previews.
QPixmap QVCursorPixmap(int number);
