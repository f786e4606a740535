// The words spelling looks at, the word under the cursor, and letter case.
#include "spell/SpellWords.h"

#include "spell/SpellCodec.h"

#include <gtest/gtest.h>

namespace {

// The words of a text, "|" between them, in UTF-8.
std::string Dump(std::u16string_view text) {
  // Each word is cut from the text by its Start and Length in UTF-16 code units and converted to
  // UTF-8, so an empty result means SplitWords found no word at all, as in the numbers and empty
  // cases.
  std::string out;
  for (const TSpellWord &w : SplitWords(text))
    out += (out.empty() ? "" : "|") + Utf16ToUtf8(text.substr(w.Start, w.Length));
  return out;
}

} // namespace

TEST(SpellWords, SplitsTheWordsToCheck) {
  struct Case {
    const char *name;
    std::u16string text;
    const char *words;
  };
  // The cases show what SplitWords leaves out: runs holding digits, web and mail addresses,
  // all-capital words of more than one letter, and runs longer than kMaxSpellWord, while a run of
  // exactly kMaxSpellWord letters is still a word.
  const Case cases[] = {
      {"plain sentence", u"Teh quick brwn fox.", "Teh|quick|brwn|fox"},
      {"punctuation ends words", u"one,two;three!(four)\"five\"", "one|two|three|four|five"},
      {"inner apostrophes", u"don't O\u2019Neill rock'n'roll", "don't|O\u2019Neill|rock'n'roll"},
      {"outer apostrophes", u"'quoted' students' \u2019tis", "quoted|students|tis"},
      {"double apostrophe ends", u"it''s", "it|s"},
      {"hyphens split", u"well-known co\u2013op", "well|known|co|op"},
      {"numbers", u"42 3.14 1,000 -7", ""},
      {"words with digits", u"mp3 2nd A4 x86_64 word", "word"},
      {"web addresses", u"see https://exampel.org/pathh and www.exampel.com today",
       "see|and|today"},
      {"bracketed address", u"(www.exampel.com) ok", "ok"},
      {"mail address", u"mail jon.doe@exampel.org now", "mail|now"},
      {"capitals", u"NASA USB I A Ok", "I|A|Ok"},
      {"capitals with an apostrophe", u"NASA's DON'T", "NASA's"},
      {"accents and other scripts", u"caf\u00e9 na\u00efve \u0441\u043b\u043e\u0432\u043e",
       "caf\u00e9|na\u00efve|\u0441\u043b\u043e\u0432\u043e"},
      {"combining marks stay in the word", u"cafe\u0301 ok", "cafe\u0301|ok"},
      {"objects and line breaks separate", u"one\uFFFCtwo\u2028three", "one|two|three"},
      {"longer than any word", std::u16string(kMaxSpellWord + 1, u'a') + u" ok", "ok"},
      {"as long as a word may be", std::u16string(kMaxSpellWord, u'b'),
       "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb"},
      {"letters beyond the BMP", u"\U0001D400x ok", "\U0001D400x|ok"},
      {"empty", u"", ""},
  };
  for (const Case &c : cases) {
    // All cases share one EXPECT_EQ, so the trace puts the case's name on any failure of this
    // pass.
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Dump(c.text), c.words);
  }
}

TEST(SpellWords, PlacesAreCodeUnitsOfTheText) {
  // The emoji lies beyond the BMP and takes two code units, so with the space after it "café"
  // starts at 3; the four letters, comma and space then put "don’t" at 3 + 4 + 2 = 9, five units
  // long.
  const std::u16string text = u"\U0001F600 caf\u00e9, don\u2019t";
  const std::vector<TSpellWord> words = SplitWords(text);
  ASSERT_EQ(words.size(), 2u);
  EXPECT_EQ(words[0], (TSpellWord{3, 4})); // after a surrogate pair and a space
  EXPECT_EQ(words[1], (TSpellWord{9, 5}));
}

TEST(SpellWords, FindsTheWordAtAPosition) {
  struct Case {
    const char *name;
    std::u16string text;
    std::size_t position;
    const char *word;
  };
  // A position right after a word's last letter still finds that word, a gap or a position past
  // the end gives an empty word, and in "abc123" the word stops at the first digit.
  const Case cases[] = {
      {"inside", u"a happy day", 4, "happy"},
      {"at its start", u"a happy day", 2, "happy"},
      {"right after its end", u"a happy day", 7, "happy"},
      {"between spaces", u"a  b", 2, ""},
      {"in its first half", u"it don't matter", 4, "don't"},
      {"on the apostrophe", u"it don't matter", 6, "don't"},
      {"capitals are still words", u"be HAPPY", 5, "HAPPY"},
      {"digits are no letters", u"abc123", 1, "abc"},
      {"past the end", u"abc", 9, ""},
      {"empty text", u"", 0, ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // The expected word is cut with the returned Start and Length, so a case expecting "" passes
    // only when WordAt gives Length 0.
    const TSpellWord w = WordAt(c.text, c.position);
    EXPECT_EQ(Utf16ToUtf8(std::u16string_view(c.text).substr(w.Start, w.Length)), c.word);
  }
}

TEST(SpellWords, MatchesTheCaseOfTheReplacedWord) {
  struct Case {
    const char *name;
    std::u16string original, replacement;
    const char *result;
  };
  // The original's pattern is copied: all capitals when it has more than one letter and all are
  // capital, a capital first letter when only that one is (a lone capital counts so), and
  // otherwise the replacement as given, with its own capitals kept.
  const Case cases[] = {
      {"small letters", u"happy", u"glad", "glad"},
      {"capital first letter", u"Happy", u"glad", "Glad"},
      {"capitals", u"HAPPY", u"glad", "GLAD"},
      {"one capital letter is no acronym", u"I", u"me", "Me"},
      {"accented capital", u"\u00c9t\u00e9", u"\u00e9poque", "\u00c9poque"},
      {"replacement keeps its own capitals", u"paris", u"Paris", "Paris"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Utf16ToUtf8(MatchCase(c.original, c.replacement)), c.result);
  }
  // LowerCase lowers accented capitals too and leaves the space as it is.
  EXPECT_EQ(Utf16ToUtf8(LowerCase(u"\u00c9T\u00c9 Caf\u00c9")), "\u00e9t\u00e9 caf\u00e9");
}
