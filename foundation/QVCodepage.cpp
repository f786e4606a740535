// Windows-1252 case mapping and UTF-8 conversion.
#include "foundation/QVCodepage.h"

#include <cstdint>
#include <cstring>

int UnicodeToCp1252(std::uint32_t codePoint) {
  // ASCII and 0xA0..0xFF are the same in both. Only 0x80..0x9F need the 32-entry table, which is
  // searched linearly, and anything still unmatched gets -1.
  if (codePoint < 0x80 || (codePoint >= 0xA0 && codePoint <= 0xFF))
    return static_cast<int>(codePoint);
  for (int i = 0; i < 32; ++i)
    if (kCp1252High[i] == codePoint) return 0x80 + i;
  return -1;
}

void AppendUtf8(std::string &out, std::uint32_t cp) {
  // Surrogates and values past U+10FFFF are swapped for U+FFFD first, so the branches below only
  // see encodable values. For example, U+00E9 takes the two-byte branch and becomes 0xC3 0xA9.
  if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

char AnsiUpperChar(char c) {
  const auto b = static_cast<unsigned char>(c);
  // Lower-case letters move down by 32: a..z, and 0xE0..0xFE except 0xF7. For example, 0xE9
  // becomes 0xC9. The four pairs in the switch are the only other changes, and every other byte is
  // returned as it is.
  if (b >= 'a' && b <= 'z') return static_cast<char>(b - 32);
  if (b >= 0xE0 && b <= 0xFE && b != 0xF7) return static_cast<char>(b - 32);
  switch (b) {
  case 0x9A:
    return static_cast<char>(0x8A);
  case 0x9C:
    return static_cast<char>(0x8C);
  case 0x9E:
    return static_cast<char>(0x8E);
  case 0xFF:
    return static_cast<char>(0x9F);
  default:
    return c;
  }
}

char AnsiLowerChar(char c) {
  const auto b = static_cast<unsigned char>(c);
  // The mirror of AnsiUpperChar: A..Z and 0xC0..0xDE except 0xD7 move up by 32, plus the same four
  // pairs taken the other way.
  if (b >= 'A' && b <= 'Z') return static_cast<char>(b + 32);
  if (b >= 0xC0 && b <= 0xDE && b != 0xD7) return static_cast<char>(b + 32);
  switch (b) {
  case 0x8A:
    return static_cast<char>(0x9A);
  case 0x8C:
    return static_cast<char>(0x9C);
  case 0x8E:
    return static_cast<char>(0x9E);
  case 0x9F:
    return static_cast<char>(0xFF);
  default:
    return c;
  }
}

std::string AnsiUpperCase(std::string_view text) {
  std::string out(text);
  for (char &c : out)
    c = AnsiUpperChar(c);
  return out;
}

std::string AnsiLowerCase(std::string_view text) {
  std::string out(text);
  for (char &c : out)
    c = AnsiLowerChar(c);
  return out;
}

bool AnsiSameText(std::string_view a, std::string_view b) {
  // The strings are compared by their upper-case forms, byte for byte, so strings of different
  // lengths can never match.
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (AnsiUpperChar(a[i]) != AnsiUpperChar(b[i])) return false;
  return true;
}

std::string AnsiToUtf8(std::string_view ansi) {
  std::string out;
  // A non-ASCII byte grows to two or three bytes in UTF-8, so an extra eighth is reserved as a
  // guess.
  out.reserve(ansi.size() + ansi.size() / 8);
  for (char c : ansi)
    AppendUtf8(out, Cp1252ToUnicode(static_cast<unsigned char>(c)));
  return out;
}

std::uint32_t NextUtf8(std::string_view text, std::size_t &pos, std::uint32_t invalid) {
  // text[pos] is read without a bounds check. The caller must keep pos below text.size().
  const unsigned char lead = static_cast<unsigned char>(text[pos++]);
  if (lead < 0x80) return lead;
  // The lead byte fixes the length and the range of the second byte, which
  // is where overlong forms, surrogates and values beyond U+10FFFF show.
  int extra;
  std::uint32_t cp;
  unsigned char low = 0x80, high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    extra = 1;
    cp = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    extra = 2;
    cp = lead & 0x0F;
    if (lead == 0xE0) low = 0xA0;  // below: overlong
    if (lead == 0xED) high = 0x9F; // above: surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    extra = 3;
    cp = lead & 0x07;
    if (lead == 0xF0) low = 0x90;  // below: overlong
    if (lead == 0xF4) high = 0x8F; // above: beyond U+10FFFF
  } else {
    return invalid; // a continuation byte, C0, C1 (always overlong) or F5 to FF
  }
  for (int i = 0; i < extra; ++i) {
    if (pos >= text.size()) return invalid;
    const auto c = static_cast<unsigned char>(text[pos]);
    // The rejected byte is not consumed, so pos stays on it and the next call starts there. For
    // "\xE2\x82x", one invalid result covers two bytes and the next call returns 'x'.
    if (c < low || c > high) return invalid; // c begins what follows
    cp = (cp << 6) | (c & 0x3F);
    ++pos;
    // Only the first continuation byte has a narrower range; every later one accepts 0x80..0xBF.
    low = 0x80;
    high = 0xBF;
  }
  return cp;
}

std::string Utf8ToAnsi(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size();) {
    const std::uint32_t cp = NextUtf8(utf8, i, kUtf8Invalid);
    // Each invalid subpart and each character Windows-1252 lacks becomes exactly one '?'.
    const int byte = cp == kUtf8Invalid ? -1 : UnicodeToCp1252(cp);
    out += byte < 0 ? '?' : static_cast<char>(byte);
  }
  return out;
}

std::size_t Utf8SequenceLength(std::string_view text, std::size_t pos) {
  std::size_t end = pos;
  // The decode works on a copy of pos, and the length is how far that copy moved.
  return NextUtf8(text, end, kUtf8Invalid) == kUtf8Invalid ? 0 : end - pos;
}

bool IsValidUtf8(std::string_view text) {
  std::size_t pos = 0;
  while (pos < text.size()) {
    // Runs of ASCII eight bytes at a time: most outside text is ASCII.
    while (pos + 8 <= text.size()) {
      std::uint64_t word;
      std::memcpy(&word, text.data() + pos, 8);
      // If any of the eight bytes has its top bit set, the fast loop stops. The slow path then
      // checks one sequence at pos before the fast loop resumes after it.
      if (word & 0x8080808080808080ull) break;
      pos += 8;
    }
    if (pos >= text.size()) break;
    const std::size_t length = Utf8SequenceLength(text, pos);
    if (length == 0) return false;
    pos += length;
  }
  return true;
}
