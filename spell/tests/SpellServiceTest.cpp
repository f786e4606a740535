// The session that the editors share: verdicts, suggestions, Ignore All and
// Add to Dictionary, the thesaurus, and what it says when nothing is there.
#include "spell/SpellService.h"

#include "foundation/QVLimits.h"
#include "foundation/QVStream.h"
#include "spell/SpellCodec.h"
#include "spell/tests/SpellTestSupport.h"

#include <gtest/gtest.h>

namespace {

// Joins the words as UTF-8, "|" between them.
std::string Joined(const std::vector<std::u16string> &words) {
  std::string out;
  for (const std::u16string &w : words)
    out += (out.empty() ? "" : "|") + Utf16ToUtf8(w);
  return out;
}

} // namespace

TEST(SpellService, ChecksAndSuggestsWithTheEnglishDictionary) {
  QV_REQUIRE_ENGLISH_DICTIONARIES();
  TSpellService spelling(EnglishOptions());
  ASSERT_TRUE(spelling.SpellingAvailable()) << spelling.SpellingProblem();
  EXPECT_EQ(spelling.SpellingLanguage(), "en_US");
  EXPECT_EQ(spelling.SpellingProblem(), "");
  // The empty word counts as correct; each word is asked twice, and the second answer comes from
  // the cache.
  for (const auto &[word, correct] : {std::pair<std::u16string, bool>{u"quick", true},
                                      {u"Teh", false},
                                      {u"brwn", false},
                                      {u"it\u2019s", true},
                                      {u"", true}}) {
    EXPECT_EQ(spelling.IsCorrect(word), correct) << Utf16ToUtf8(word);
    EXPECT_EQ(spelling.IsCorrect(word), correct) << "again, from the cache";
  }
  // The second argument caps the number of suggestions; without it, "brawn" comes first.
  EXPECT_EQ(spelling.Suggest(u"brwn", 2).size(), 2u);
  EXPECT_EQ(Utf16ToUtf8(spelling.Suggest(u"brwn").front()), "brawn");
  // A word typed with a typographic apostrophe gets suggestions with that apostrophe.
  const std::string typographic = Joined(spelling.Suggest(u"dosen\u2019t"));
  EXPECT_NE(typographic.find("doesn\u2019t"), std::string::npos)
      << "offered with the apostrophe the user types: " << typographic;
}

TEST(SpellService, IgnoreAllAndAddToDictionaryTellTheListeners) {
  QV_REQUIRE_ENGLISH_DICTIONARIES();
  TempDir dir;
  const std::string wordsPath = dir.File("penwick/words.txt");
  TSpellService spelling(EnglishOptions(wordsPath));
  int heard = 0;
  // The returned id is what Unlisten takes; the callback runs once for each change.
  const int id = spelling.Listen([&] { ++heard; });
  EXPECT_FALSE(spelling.IsCorrect(u"brwn"));
  const unsigned before = spelling.Revision();

  // The verdict on "brwn" was cached as false just above; IgnoreAll drops it, calls the listener
  // and raises Revision by one.
  spelling.IgnoreAll(u"brwn");
  EXPECT_TRUE(spelling.IsCorrect(u"brwn")) << "the cached verdict is gone";
  EXPECT_EQ(heard, 1);
  EXPECT_EQ(spelling.Revision(), before + 1);
  EXPECT_FALSE(std::filesystem::exists(wordsPath)) << "ignoring keeps nothing";

  // AddToDictionary writes the word list, makes the all-capitals form pass as well, and calls the
  // listener.
  spelling.AddToDictionary(u"Quorvane");
  EXPECT_TRUE(spelling.IsCorrect(u"Quorvane"));
  EXPECT_TRUE(spelling.IsCorrect(u"QUORVANE"));
  EXPECT_EQ(heard, 2);
  EXPECT_EQ(dir.Read("penwick/words.txt"), "Quorvane\n");
  spelling.Unlisten(id);
  // After Unlisten, a change no longer reaches the callback.
  spelling.IgnoreAll(u"zzxq");
  EXPECT_EQ(heard, 2);

  // A new session on the same path reads the added word but not the ignored one.
  TSpellService nextSession(EnglishOptions(wordsPath));
  EXPECT_TRUE(nextSession.IsCorrect(u"Quorvane")) << "the user's words are read";
  EXPECT_FALSE(nextSession.IsCorrect(u"brwn")) << "ignored only for the session";
}

TEST(SpellService, AnUnreadableWordListStillChecksButRefusesToAdd) {
  QV_REQUIRE_ENGLISH_DICTIONARIES();
  TempDir dir;
  // A word list one byte over the limit: checking still works, and AddToDictionary throws
  // EReadError yet still accepts the word for the session.
  const std::string path = dir.Write("words.txt", std::string(kQVMaxWordListSize + 1, 'a'));
  TSpellService spelling(EnglishOptions(path));
  EXPECT_FALSE(spelling.IsCorrect(u"brwn"));
  EXPECT_THROW(spelling.AddToDictionary(u"Quorvane"), EReadError);
  EXPECT_TRUE(spelling.IsCorrect(u"Quorvane")) << "ignored for the session all the same";
}

TEST(SpellService, LooksUpSynonymsOfAWordInAnyCaseOrForm) {
  QV_REQUIRE_ENGLISH_DICTIONARIES();
  TSpellService spelling(EnglishOptions());
  ASSERT_TRUE(spelling.ThesaurusAvailable()) << spelling.ThesaurusProblem();
  // Each case and the form "happier" lead to the same first meaning.
  for (const std::u16string word : {u"happy", u"Happy", u"HAPPY", u"happier"}) {
    const std::vector<TThesaurusMeaning> meanings = spelling.LookUp(word);
    ASSERT_FALSE(meanings.empty()) << Utf16ToUtf8(word);
    EXPECT_EQ(Utf16ToUtf8(meanings.front().Text), "(adj) blessed") << Utf16ToUtf8(word);
  }
  EXPECT_TRUE(spelling.LookUp(u"brwn").empty());
}

TEST(SpellService, SaysWhatToInstallWhenNothingIsThere) {
  TempDir empty;
  struct Case {
    const char *name;
    const char *language;
    const char *spelling, *thesaurus;
  };
  const Case cases[] = {
      {"the locale's language", "de_DE",
       "No spelling dictionary is installed for de_DE (install hunspell-de-de).",
       "No thesaurus is installed for de_DE (install mythes-de-de)."},
      {"no language", "", "No spelling dictionary is installed for en_US (install hunspell-en-us).",
       "No thesaurus is installed for en_US (install mythes-en-us)."},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // The braces hold the spelling and thesaurus folders, then the language and an empty word-list
    // path.
    TSpellService spelling(
        TSpellOptions{{{empty.File("hunspell/")}, {empty.File("mythes/")}}, c.language, ""});
    EXPECT_FALSE(spelling.SpellingAvailable());
    EXPECT_EQ(spelling.SpellingProblem(), c.spelling);
    // With no dictionary every word counts as correct, there are no suggestions, and IgnoreAll
    // throws nothing.
    EXPECT_TRUE(spelling.IsCorrect(u"brwn")) << "nothing is called misspelt";
    EXPECT_TRUE(spelling.Suggest(u"brwn").empty());
    spelling.IgnoreAll(u"brwn");
    EXPECT_FALSE(spelling.ThesaurusAvailable());
    EXPECT_EQ(spelling.ThesaurusProblem(), c.thesaurus);
    EXPECT_TRUE(spelling.LookUp(u"happy").empty());
  }
}

TEST(SpellService, TakesAnotherInstalledLanguageOrSaysWhyOneIsBroken) {
  TempDir dir;
  WriteLatin1Dictionary(dir, "hunspell", "fr_FR", "caf\xE9\n", 1);
  // de_DE is wanted, but fr_FR is the only dictionary installed, so it is taken.
  TSpellService french(TSpellOptions{{{dir.File("hunspell/")}, {}}, "de_DE", ""});
  EXPECT_EQ(french.SpellingLanguage(), "fr_FR") << "the only one installed";
  EXPECT_TRUE(french.IsCorrect(u"caf\u00e9"));
  EXPECT_FALSE(french.IsCorrect(u"cafe"));

  std::filesystem::create_directories(dir.File("broken"));
  // The .aff names an unknown encoding; the problem text quotes the file, and every word then
  // counts as correct.
  dir.Write("broken/de_DE.aff", "SET NO-SUCH-CHARSET\n");
  dir.Write("broken/de_DE.dic", "1\nWort\n");
  TSpellService broken(TSpellOptions{{{dir.File("broken/")}, {}}, "de_DE", ""});
  EXPECT_FALSE(broken.SpellingAvailable());
  EXPECT_EQ(broken.SpellingProblem(), "The encoding NO-SUCH-CHARSET of \"" +
                                          dir.File("broken/de_DE.aff") + "\" is not supported.");
  EXPECT_TRUE(broken.IsCorrect(u"Wortt"));
}
