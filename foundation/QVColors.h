// Colours as the files write them: a name such as "clTeal" or "clWindowText",
// else "$" and eight upper-case hexadecimal digits of the 32-bit value.
#pragma once

#include "foundation/QVTypes.h"

#include <string>
#include <string_view>

inline constexpr TColor clNone = 0x1FFFFFFF;
inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clWhite = 0xFFFFFF;
inline constexpr TColor clSystemColor = 0x80000000;
inline constexpr TColor clWindowText = clSystemColor + 8;
inline constexpr TColor clWindow = clSystemColor + 5;
inline constexpr TColor clBtnFace = clSystemColor + 15;

std::string ColorToString(TColor color);
// Names (any letter case), decimal numbers and "$" hexadecimal; anything else is 0.
TColor StringToColor(std::string_view text);
// True when text is a colour name; color receives its value.
bool IdentToColor(std::string_view text, TColor &color);
