// Windows-1252, the code page of every text in our files: case mapping and
// conversion to and from UTF-8 at the screen and file-system boundary.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Unicode of the bytes 0x80..0x9F; the five unassigned ones map to themselves.
inline constexpr std::uint16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

inline std::uint32_t Cp1252ToUnicode(unsigned char byte) {
  return byte >= 0x80 && byte < 0xA0 ? kCp1252High[byte - 0x80] : byte;
}
// The Windows-1252 byte of a code point, or -1 when the code page has none.
int UnicodeToCp1252(std::uint32_t codePoint);
// Appends a code point as UTF-8; surrogates and values beyond U+10FFFF become U+FFFD.
void AppendUtf8(std::string &out, std::uint32_t codePoint);

char AnsiUpperChar(char c);
char AnsiLowerChar(char c);
std::string AnsiUpperCase(std::string_view text);
std::string AnsiLowerCase(std::string_view text);
bool AnsiSameText(std::string_view a, std::string_view b);

std::string AnsiToUtf8(std::string_view ansi);

// The one UTF-8 decoder; every reader of UTF-8 goes through it.
//
// Decodes the sequence at text[pos] (pos < text.size()) and moves pos past
// it. Strict: overlong forms, surrogates (U+D800 to U+DFFF), values beyond
// U+10FFFF, stray continuation bytes, the bytes C0, C1 and F5 to FF, and
// sequences cut short by another byte or by the end are invalid. An invalid
// sequence returns `invalid` and moves pos past its maximal subpart: the
// longest start of it that could still have begun a valid sequence, at
// least one byte. So a caller that puts one replacement per invalid return
// follows Unicode's recommended practice ("\xE2\x82x" is one replacement and
// "x"; "\xED\xA0\x80", a surrogate, is three). Pass kUtf8Invalid to tell an
// invalid sequence apart from an encoded U+FFFD.
inline constexpr std::uint32_t kUtf8Invalid = 0xFFFFFFFF;
std::uint32_t NextUtf8(std::string_view text, std::size_t &pos, std::uint32_t invalid = 0xFFFD);

// The length of the valid UTF-8 sequence at pos, or 0 when it is none.
std::size_t Utf8SequenceLength(std::string_view text, std::size_t pos);
bool IsValidUtf8(std::string_view text);
// Characters that Windows-1252 cannot hold become "?", and so does each
// invalid sequence (as NextUtf8 delimits them).
std::string Utf8ToAnsi(std::string_view utf8);
