// Colour names and values.
#include "foundation/QVColors.h"

#include "foundation/QVCodepage.h"
#include "foundation/QVStrings.h"

#include <array>
#include <cstdio>

namespace {

struct NamedColor {
  const char *name;
  TColor value;
};

// Both directions search this table linearly. ColorToString returns the first entry whose value
// matches, and the values here are distinct, so each named value maps to one name.
constexpr std::array<NamedColor, 42> kColors = {{
    {"clBlack", 0x000000},
    {"clMaroon", 0x000080},
    {"clGreen", 0x008000},
    {"clOlive", 0x008080},
    {"clNavy", 0x800000},
    {"clPurple", 0x800080},
    {"clTeal", 0x808000},
    {"clGray", 0x808080},
    {"clSilver", 0xC0C0C0},
    {"clRed", 0x0000FF},
    {"clLime", 0x00FF00},
    {"clYellow", 0x00FFFF},
    {"clBlue", 0xFF0000},
    {"clFuchsia", 0xFF00FF},
    {"clAqua", 0xFFFF00},
    {"clWhite", 0xFFFFFF},
    // System colours: 0x80000000 plus the index of the system colour.
    {"clScrollBar", 0x80000000},
    {"clBackground", 0x80000001},
    {"clActiveCaption", 0x80000002},
    {"clInactiveCaption", 0x80000003},
    {"clMenu", 0x80000004},
    {"clWindow", 0x80000005},
    {"clWindowFrame", 0x80000006},
    {"clMenuText", 0x80000007},
    {"clWindowText", 0x80000008},
    {"clCaptionText", 0x80000009},
    {"clActiveBorder", 0x8000000A},
    {"clInactiveBorder", 0x8000000B},
    {"clAppWorkSpace", 0x8000000C},
    {"clHighlight", 0x8000000D},
    {"clHighlightText", 0x8000000E},
    {"clBtnFace", 0x8000000F},
    {"clBtnShadow", 0x80000010},
    {"clGrayText", 0x80000011},
    {"clBtnText", 0x80000012},
    {"clInactiveCaptionText", 0x80000013},
    {"clBtnHighlight", 0x80000014},
    {"cl3DDkShadow", 0x80000015},
    {"cl3DLight", 0x80000016},
    {"clInfoText", 0x80000017},
    {"clInfoBk", 0x80000018},
    {"clNone", 0x1FFFFFFF},
}};

} // namespace

// A value with no name is written as "$" and eight upper-case hex digits. For example, 0x00123456
// becomes "$00123456".
std::string ColorToString(TColor color) {
  for (const NamedColor &c : kColors)
    if (c.value == color) return c.name;
  char buf[16];
  std::snprintf(buf, sizeof buf, "$%08X", static_cast<unsigned>(color));
  return buf;
}

// The match ignores letter case through AnsiSameText, so "CLTEAL" finds clTeal. When nothing
// matches, color is left as it was and the result is false.
bool IdentToColor(std::string_view text, TColor &color) {
  for (const NamedColor &c : kColors) {
    if (AnsiSameText(text, c.name)) {
      color = c.value;
      return true;
    }
  }
  return false;
}

// Text that is not a name goes to StrToInt64Def with 0 as the fallback. The 64-bit result is then
// converted to TColor.
TColor StringToColor(std::string_view text) {
  TColor color = 0;
  if (IdentToColor(text, color)) return color;
  const long long v = StrToInt64Def(text, 0);
  return static_cast<TColor>(v);
}
