// Words of a text and letter case.
#include "spell/SpellWords.h"

#include <cwctype>
#include <locale.h>

namespace {

// The C.UTF-8 locale for character classes, or null where it is missing.
locale_t Utf8Classes() {
  // The locale is made on the first call and shared by every later one; when it is null it stays
  // null, so each caller uses its own rule for code points from U+0080 on.
  static const locale_t classes = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t(nullptr));
  return classes;
}

// These blocks count as letters in IsLetter, so an "e" followed by U+0301 stays one word;
// AllCapitals leaves them out of its letter count.
bool IsCombiningMark(char32_t c) {
  return (c >= 0x0300 && c <= 0x036F) || (c >= 0x1AB0 && c <= 0x1AFF) ||
         (c >= 0x1DC0 && c <= 0x1DFF) || (c >= 0x20D0 && c <= 0x20FF) ||
         (c >= 0xFE20 && c <= 0xFE2F);
}

bool IsLetter(char32_t c) {
  // ASCII is settled without the locale, so digits, apostrophes and all punctuation below U+0080
  // are never letters.
  if (c < 0x80) return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
  if (IsCombiningMark(c)) return true;
  if (const locale_t classes = Utf8Classes()) return iswalpha_l(wint_t(c), classes) != 0;
  // Without the locale: no Latin-1 sign, general punctuation, symbol block,
  // CJK punctuation, private use or special.
  const bool sign = c < 0xC0 || c == 0xD7 || c == 0xF7;
  // Fallback example: U+00E9 passes because it is at least U+00C0 and in no excluded block; U+00D7
  // fails as a sign; U+2014 fails as general punctuation.
  return !sign && !(c >= 0x2000 && c <= 0x2BFF) && !(c >= 0x3000 && c <= 0x303F) &&
         !(c >= 0xE000 && c <= 0xF8FF) && !(c >= 0xFFF0 && c <= 0xFFFF);
}

bool IsDigit(char32_t c) {
  return c >= '0' && c <= '9';
}

bool IsApostrophe(char32_t c) {
  return c == u'\'' || c == 0x2019;
}

bool IsSpace(char32_t c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == 0xA0 || c == 0x2028 ||
         c == 0x2029 || c == 0xFFFC || (c >= 0x2000 && c <= 0x200B) || c == 0x3000;
}

bool IsUpper(char32_t c) {
  // Without the locale, no code point from U+0080 up is upper case, so AllCapitals counts such
  // letters but never stops on them.
  if (c < 0x80) return c >= 'A' && c <= 'Z';
  const locale_t classes = Utf8Classes();
  return classes && iswupper_l(wint_t(c), classes) != 0;
}

bool IsLower(char32_t c) {
  if (c < 0x80) return c >= 'a' && c <= 'z';
  const locale_t classes = Utf8Classes();
  return classes && iswlower_l(wint_t(c), classes) != 0;
}

char32_t CaseOf(char32_t c, bool upper) {
  if (c < 0x80) {
    // ASCII upper and lower case are 32 apart: 'q' (0x71) becomes 0x51 'Q'. Non-ASCII goes through
    // the locale, and is returned unchanged without it.
    if (upper && c >= 'a' && c <= 'z') return c - 32;
    if (!upper && c >= 'A' && c <= 'Z') return c + 32;
    return c;
  }
  const locale_t classes = Utf8Classes();
  if (!classes) return c;
  return char32_t(upper ? towupper_l(wint_t(c), classes) : towlower_l(wint_t(c), classes));
}

// The code point at i and its length in code units; a lone surrogate stands
// for itself.
char32_t CodePointAt(std::u16string_view text, std::size_t i, std::size_t &units) {
  // i must be below text.size(); it is not checked.
  const char16_t c = text[i];
  units = 1;
  if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
      text[i + 1] <= 0xDFFF) {
    units = 2;
    // Example: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
    return 0x10000 + ((char32_t(c) - 0xD800) << 10) + (char32_t(text[i + 1]) - 0xDC00);
  }
  return c;
}

void AppendCodePoint(std::u16string &out, char32_t c) {
  if (c >= 0x10000) {
    // Example: 0x1F600 less 0x10000 is 0xF600, which gives 0xD800 + 0x3D = 0xD83D and 0xDC00 +
    // 0x200 = 0xDE00.
    c -= 0x10000;
    out += char16_t(0xD800 + (c >> 10));
    out += char16_t(0xDC00 + (c & 0x3FF));
  } else {
    out += char16_t(c);
  }
}

// A run of letters and digits with inner apostrophes from start; sets
// hasDigit when a digit is in it.
std::size_t TokenEnd(std::u16string_view text, std::size_t start, bool &hasDigit) {
  hasDigit = false;
  std::size_t i = start;
  while (i < text.size()) {
    std::size_t units = 0;
    const char32_t c = CodePointAt(text, i, units);
    if (IsLetter(c) || IsDigit(c)) {
      hasDigit = hasDigit || IsDigit(c);
      i += units;
      continue;
    }
    // An apostrophe between two word characters belongs to the word.
    if (IsApostrophe(c) && i > start && i + 1 < text.size()) {
      std::size_t next = 0;
      const char32_t after = CodePointAt(text, i + 1, next);
      if (IsLetter(after) || IsDigit(after)) {
        // Both apostrophes are single code units.
        i += 1;
        continue;
      }
    }
    break;
  }
  return i;
}

bool StartsWithNoCase(std::u16string_view text, std::u16string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i)
    if (CaseOf(text[i], false) != prefix[i]) return false;
  return true;
}

bool IsAddress(std::u16string_view chunk) {
  if (chunk.find(u"://") != std::u16string_view::npos ||
      chunk.find(u'@') != std::u16string_view::npos)
    return true;
  std::size_t open = 0;
  while (open < chunk.size() &&
         std::u16string_view(u"([{<\"'\u201C\u2018").find(chunk[open]) != std::u16string_view::npos)
    ++open;
  return StartsWithNoCase(chunk.substr(open), u"www.");
}

bool AllCapitals(std::u16string_view word) {
  int letters = 0;
  for (std::size_t i = 0, units = 0; i < word.size(); i += units) {
    const char32_t c = CodePointAt(word, i, units);
    if (IsLower(c)) return false;
    if (IsLetter(c) && !IsCombiningMark(c)) ++letters;
  }
  // One capital letter alone, such as "I" or "A", gives false and is still checked. "NASA" gives
  // true. "Über" gives false at the 'b'.
  return letters >= 2;
}

} // namespace

std::vector<TSpellWord> SplitWords(std::u16string_view text) {
  std::vector<TSpellWord> words;
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t units = 0;
    if (IsSpace(CodePointAt(text, i, units))) {
      i += units;
      continue;
    }
    // A chunk: up to the next space.
    std::size_t end = i;
    while (end < text.size()) {
      std::size_t n = 0;
      if (IsSpace(CodePointAt(text, end, n))) break;
      end += n;
    }
    const std::u16string_view chunk = text.substr(i, end - i);
    // An address chunk is skipped whole, with every word in it.
    if (!IsAddress(chunk)) {
      std::size_t j = 0;
      while (j < chunk.size()) {
        std::size_t n = 0;
        const char32_t c = CodePointAt(chunk, j, n);
        // Hyphens, quotes and leading apostrophes are stepped over one code point at a time.
        if (!IsLetter(c) && !IsDigit(c)) {
          j += n;
          continue;
        }
        bool hasDigit = false;
        const std::size_t tokenEnd = TokenEnd(chunk, j, hasDigit);
        const std::u16string_view token = chunk.substr(j, tokenEnd - j);
        // A rejected token is still consumed up to tokenEnd, so "mp3" is dropped whole and "mp" is
        // never reported on its own.
        if (!hasDigit && token.size() <= kMaxSpellWord && !AllCapitals(token))
          words.push_back(TSpellWord{i + j, token.size()});
        j = tokenEnd;
      }
    }
    i = end;
  }
  return words;
}

TSpellWord WordAt(std::u16string_view text, std::size_t position) {
  // position may equal text.size(), so a word that ends the text is found.
  if (position > text.size()) return {};
  // Back to the start of the letters that hold the position or end before it.
  const auto wordChar = [&](std::size_t at) {
    std::size_t units = 0;
    const char32_t c = CodePointAt(text, at, units);
    // Kind 1 is a letter, kind 2 an apostrophe, kind 0 anything else. Digits are 0 here, so unlike
    // SplitWords a digit ends the word.
    return IsLetter(c) ? 1 : IsApostrophe(c) ? 2 : 0;
  };
  std::size_t start = position;
  while (start > 0) {
    std::size_t back = start - 1;
    // This steps back over a low surrogate to its lead, so wordChar reads the whole code point.
    if (back > 0 && text[back] >= 0xDC00 && text[back] <= 0xDFFF) --back;
    const int kind = wordChar(back);
    // An apostrophe is taken only with a letter on each side. In "don't" at position 4, back 3 is
    // the apostrophe, 'n' precedes it and 't' is at start, so start moves to 3 and then on to 0.
    if (kind == 1 || (kind == 2 && back > 0 && start < text.size() && wordChar(back - 1) == 1 &&
                      wordChar(start) == 1)) {
      start = back;
      continue;
    }
    break;
  }
  std::size_t end = start;
  while (end < text.size()) {
    std::size_t units = 0;
    const char32_t c = CodePointAt(text, end, units);
    if (IsLetter(c)) {
      end += units;
      continue;
    }
    // The same rule applies forwards: the apostrophe must be inside the word and followed by a
    // letter.
    if (IsApostrophe(c) && end > start && end + 1 < text.size() && wordChar(end + 1) == 1) {
      end += 1;
      continue;
    }
    break;
  }
  if (end <= start || end < position) return {};
  return TSpellWord{start, end - start};
}

std::u16string LowerCase(std::u16string_view text) {
  std::u16string out;
  out.reserve(text.size());
  for (std::size_t i = 0, units = 0; i < text.size(); i += units)
    AppendCodePoint(out, CaseOf(CodePointAt(text, i, units), false));
  return out;
}

std::u16string MatchCase(std::u16string_view original, std::u16string_view replacement) {
  std::u16string out;
  // If either text is empty, replacement comes back unchanged.
  if (original.empty() || replacement.empty()) return std::u16string(replacement);
  std::size_t units = 0;
  const bool firstUpper = IsUpper(CodePointAt(original, 0, units));
  // Example: "HAPPY" with "glad" gives "GLAD". A single capital such as "I" is not in capitals
  // here, so it falls through to the first-letter rule.
  if (AllCapitals(original)) {
    for (std::size_t i = 0, n = 0; i < replacement.size(); i += n)
      AppendCodePoint(out, CaseOf(CodePointAt(replacement, i, n), true));
    return out;
  }
  // An original that starts in small letters leaves replacement exactly as given, capitals
  // included.
  if (!firstUpper) return std::u16string(replacement);
  // units is overwritten here with the length of replacement's first code point, so the append
  // starts after it: "Happy" with "glad" gives "G" + "lad".
  AppendCodePoint(out, CaseOf(CodePointAt(replacement, 0, units), true));
  out.append(replacement.substr(units));
  return out;
}
