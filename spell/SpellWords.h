// The words of an entry's text that spelling looks at, and the letter-case
// rules that spelling and the thesaurus share. Texts are UTF-16, the editor's
// own code units, so positions go to and from the editor unconverted.
//
// A word is a run of letters (with their combining marks) that may hold an
// apostrophe, ' or U+2019, between two letters: "don't", "O’Neill". Every
// other character ends a word, hyphens included ("well-known" is two words).
// SplitWords leaves out, so that they are never called misspelt:
//   - runs of letters and digits that hold a digit: "42", "mp3", "2nd", "A4";
//   - web and mail addresses: a run without spaces that holds "://" or "@",
//     or starts with "www." (after opening brackets or quotes);
//   - words in capitals of two letters or more ("NASA", "USB"): mostly
//     acronyms, which dictionaries do not list;
//   - words longer than kMaxSpellWord code units: no dictionary word is that
//     long, and Hunspell refuses them.
// Letters are what the C library's C.UTF-8 locale calls alphabetic; where
// that locale is missing, every character from U+00C0 on that is no
// punctuation, symbol or space.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

inline constexpr std::size_t kMaxSpellWord = 64;

// A word by its place in the text, in UTF-16 code units.
struct TSpellWord {
  std::size_t Start = 0;
  std::size_t Length = 0;
  std::size_t End() const { return Start + Length; }
  bool operator==(const TSpellWord &) const = default;
};

// The words to check, in text order.
std::vector<TSpellWord> SplitWords(std::u16string_view text);

// The word (letters with inner apostrophes, whatever SplitWords would leave
// out) that holds position or ends right before it; Length 0 when there is
// none. The word a thesaurus looks up under the cursor.
TSpellWord WordAt(std::u16string_view text, std::size_t position);

std::u16string LowerCase(std::u16string_view text);
// replacement in the letter case of original: all capitals when original is
// in capitals (two letters or more), a capital first letter when original
// starts with one, else unchanged. "Happy" -> "Glad", "HAPPY" -> "GLAD".
std::u16string MatchCase(std::u16string_view original, std::u16string_view replacement);
