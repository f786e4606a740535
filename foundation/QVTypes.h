// Small value types shared by the libraries.
#pragma once

#include <cstdint>
#include <string>

struct TPoint {
  int X = 0, Y = 0;
  friend bool operator==(const TPoint &, const TPoint &) = default;
};

struct TRect {
  int Left = 0, Top = 0, Right = 0, Bottom = 0;
  int Width() const { return Right - Left; }
  int Height() const { return Bottom - Top; }
  friend bool operator==(const TRect &, const TRect &) = default;
};

using TColor = std::uint32_t; // 0x00BBGGRR, 0x80000000 + system index, or clNone

enum TFontStyle : unsigned { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };

// A font as the settings store it; the screen layer turns it into a real font.
struct TQVFont {
  std::string Name = "Arial";
  int CharSet = 1;           // DEFAULT_CHARSET
  TColor Color = 0x80000008; // clWindowText
  int Size = 10;             // points
  unsigned Style = 0;        // TFontStyle bits
  friend bool operator==(const TQVFont &, const TQVFont &) = default;
};
