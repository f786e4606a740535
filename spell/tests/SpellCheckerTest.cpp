// Hunspell through its wrapper: the installed en_US dictionary, a small
// ISO 8859-1 one, and files that are not there.
#include "spell/SpellChecker.h"

#include "spell/SpellCodec.h"
#include "spell/tests/SpellTestSupport.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace {

// A linear search for an exact match.
bool Has(const std::vector<std::u16string> &words, std::u16string_view word) {
  return std::find(words.begin(), words.end(), word) != words.end();
}

} // namespace

TEST(SpellChecker, ChecksWordsWithTheEnglishDictionary) {
  QV_REQUIRE_ENGLISH_DICTIONARIES();
  TSpellChecker checker("/usr/share/hunspell/en_US.aff", "/usr/share/hunspell/en_US.dic");
  EXPECT_EQ(checker.Encoding(), "UTF-8");
  // A name is accepted with its capital or in all capitals, but not in lower case; a typographic
  // apostrophe passes like the plain one.
  const std::pair<std::u16string, bool> cases[] = {{u"quick", true},
                                                   {u"Teh", false},
                                                   {u"brwn", false},
                                                   {u"Paris", true},
                                                   {u"paris", false},
                                                   {u"PARIS", true},
                                                   {u"Quick", true},
                                                   {u"don't", true},
                                                   {u"don\u2019t", true},
                                                   {u"naive", true},
                                                   {u"\u0441\u043b\u043e\u0432\u043e", false}};
  for (const auto &[word, correct] : cases)
    EXPECT_EQ(checker.Check(word), correct) << Utf16ToUtf8(word);
  EXPECT_TRUE(Has(checker.Suggest(u"brwn"), u"brown"));
  EXPECT_TRUE(Has(checker.Stems(u"walked"), u"walk"));

  // Accept adds a word to this checker only while it runs; its all-capitals form then passes too.
  EXPECT_FALSE(checker.Check(u"Penwick"));
  EXPECT_TRUE(checker.Accept(u"Penwick"));
  EXPECT_TRUE(checker.Check(u"Penwick"));
  EXPECT_TRUE(checker.Check(u"PENWICK")) << "capitals of an accepted word";
}

TEST(SpellChecker, ConvertsToTheDictionarysOwnEncoding) {
  TempDir dir;
  // The last argument, 3, matches the three word lines given.
  WriteLatin1Dictionary(dir, "dicts", "fr_FR", "caf\xE9\nna\xEFve\ntable\n", 3);
  TSpellChecker checker(dir.File("dicts/fr_FR.aff"), dir.File("dicts/fr_FR.dic"));
  EXPECT_EQ(checker.Encoding(), "ISO8859-1");
  EXPECT_TRUE(checker.Check(u"caf\u00e9"));
  EXPECT_TRUE(checker.Check(u"na\u00efve"));
  EXPECT_FALSE(checker.Check(u"cafe"));
  // A word the encoding cannot hold is reported as misspelt rather than as an error, and Accept
  // refuses it; a word Latin-1 can hold is accepted.
  EXPECT_FALSE(checker.Check(u"\u0441\u043b\u043e\u0432\u043e")) << "not in the encoding";
  const std::vector<std::u16string> suggestions = checker.Suggest(u"cafe");
  EXPECT_TRUE(Has(suggestions, u"caf\u00e9")) << "decoded from ISO 8859-1";
  EXPECT_FALSE(checker.Accept(u"\u0441\u043b\u043e\u0432\u043e"));
  EXPECT_TRUE(checker.Accept(u"cr\u00e8me"));
  EXPECT_TRUE(checker.Check(u"cr\u00e8me"));
}

TEST(SpellChecker, MissingFilesAreNamedInTheError) {
  TempDir dir;
  WriteLatin1Dictionary(dir, "d", "xx", "a\n", 1);
  // Cases: a missing .aff, a missing .dic, and a folder where the .dic should be.
  const std::pair<std::string, std::string> cases[] = {
      {dir.File("d/none.aff"), dir.File("d/xx.dic")},
      {dir.File("d/xx.aff"), dir.File("d/none.dic")},
      {dir.File("d/xx.aff"), dir.File("d")}, // a folder
  };
  for (const auto &[aff, dic] : cases) {
    // The path containing "none" is the missing one; in the folder case neither has it, so the
    // .dic path is expected.
    const std::string missing = aff.find("none") != std::string::npos ? aff : dic;
    try {
      TSpellChecker checker(aff, dic);
      ADD_FAILURE() << "no exception for " << missing;
    } catch (const ESpellDictionary &e) {
      // The message names exactly the file that could not be read.
      EXPECT_EQ(std::string(e.what()), "Cannot read the spelling dictionary \"" + missing + "\".");
    }
  }
}
