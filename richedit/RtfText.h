// Character helpers shared by the RTF reader, writer and plain-text extractor:
// Windows-1252 to Unicode and back, UTF-8 encoding.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The Unicode code point of a Windows-1252 byte (the five unassigned bytes map to
// themselves, as Windows does).
std::uint32_t RtfCp1252ToUnicode(unsigned char byte);
// The Windows-1252 byte of a code point, or -1 when the code page has none.
int RtfUnicodeToCp1252(std::uint32_t codePoint);
void RtfAppendUtf8(std::string &out, std::uint32_t codePoint);
// NextUtf8 (foundation/QVCodepage.h): one sequence at text[pos], advancing
// pos; each invalid sequence gives U+FFFD.
std::uint32_t RtfNextUtf8(std::string_view text, std::size_t &pos);

// What a list number written out as text (\pntext, \listtext) shows once blanks
// around it are trimmed: nothing, a bullet, a number such as "3." or "3)", or other
// text, which a paragraph without list format keeps as its own text. The reader
// and the plain-text extractor both decide by this.
enum class TRtfNumberText { Blank, Bullet, Number, Other };
TRtfNumberText RtfClassifyNumberText(std::string_view utf8, std::string_view *trimmed = nullptr);
