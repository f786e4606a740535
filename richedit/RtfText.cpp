// Windows-1252 and UTF-8 conversion for the RTF units.
#include "richedit/RtfText.h"

#include "foundation/QVCodepage.h"

std::uint32_t RtfCp1252ToUnicode(unsigned char byte) {
  return Cp1252ToUnicode(byte);
}

int RtfUnicodeToCp1252(std::uint32_t codePoint) {
  return UnicodeToCp1252(codePoint);
}

void RtfAppendUtf8(std::string &out, std::uint32_t cp) {
  AppendUtf8(out, cp);
}

std::uint32_t RtfNextUtf8(std::string_view text, std::size_t &pos) {
  return NextUtf8(text, pos, 0xFFFD);
}

TRtfNumberText RtfClassifyNumberText(std::string_view text, std::string_view *trimmed) {
  const std::size_t first = text.find_first_not_of("\t ");
  text = first == std::string_view::npos ? std::string_view() : text.substr(first);
  // When the text was all blanks it is already empty, so find_last_not_of gives npos, npos + 1
  // wraps to 0, and the substring stays empty.
  text = text.substr(0, text.find_last_not_of("\t ") + 1);
  if (trimmed) *trimmed = text;
  if (text.empty()) return TRtfNumberText::Blank;
  // Only an exact match counts as a bullet, so "o" alone is a bullet but "o." falls through and
  // ends as Other.
  static constexpr std::string_view kBullets[] = {
      "\xE2\x80\xA2", "\xC2\xB7", "\xEF\x82\xB7", "-", "*", "\xE2\x97\x8F",
      "\xE2\x96\xAA", "o",        "\xC2\xA7"};
  for (const std::string_view bullet : kBullets)
    if (text == bullet) return TRtfNumberText::Bullet;
  std::size_t digits = 0;
  // At most nine digits are counted, so "1234567890." stops at nine digits, fails the size check
  // and is Other; a Number is one to nine digits followed by exactly one '.' or ')'.
  while (digits < text.size() && digits < 9 && text[digits] >= '0' && text[digits] <= '9')
    ++digits;
  if (digits > 0 && digits + 1 == text.size() && (text.back() == '.' || text.back() == ')'))
    return TRtfNumberText::Number;
  return TRtfNumberText::Other;
}
