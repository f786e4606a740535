// MyThes through its wrapper: the installed en_US thesaurus, a small
// ISO 8859-1 one written here, and files that cannot serve.
#include "spell/Thesaurus.h"

#include "spell/SpellCodec.h"
#include "spell/tests/SpellTestSupport.h"

#include <gtest/gtest.h>

namespace {

// "(adj) blessed: blessed, glad [related term], ..." for a meaning.
std::string Dump(const TThesaurusMeaning &meaning) {
  // A meaning prints as its text, a colon, then each synonym with its note in brackets when it has
  // one, so a whole meaning compares as one string.
  std::string out = Utf16ToUtf8(meaning.Text) + ":";
  for (const TThesaurusSynonym &s : meaning.Synonyms)
    out += " " + Utf16ToUtf8(s.Word) + (s.Note.empty() ? "" : " [" + Utf16ToUtf8(s.Note) + "]");
  return out;
}

// A MyThes thesaurus of one entry in ISO 8859-1: the data file with the
// entry, and the index with the encoding, the count and the entry's offset.
void WriteLatin1Thesaurus(const TempDir &dir) {
  // The index gives the entry's byte offset in the data file; both files start with the same head
  // line, so that offset is head.size(), 10 bytes for "ISO8859-1\n".
  const std::string head = "ISO8859-1\n";
  // The entry line holds the headword and the count of meaning lines that follow, 2 here; each
  // meaning line is a part of speech and its synonyms, "|" between them, with a note in
  // parentheses after a synonym.
  const std::string entry = "caf\xE9|2\n"
                            "(noun)|bistro|coffee shop (similar term)\n"
                            "(noun)|caf\xE9 au lait|cr\xE8me (related term)\n";
  dir.Write("th_fr_FR.dat", head + entry);
  dir.Write("th_fr_FR.idx", head + "1\ncaf\xE9|" + std::to_string(head.size()) + "\n");
}

} // namespace

TEST(Thesaurus, SplitsTheNoteFromASynonym) {
  // Only a parenthesis that closes at the end makes a note, so "(adj) blessed" keeps its leading
  // "(adj)" in the word and "odd (", which never closes, stays whole with no note.
  const std::tuple<std::u16string, const char *, const char *> cases[] = {
      {u"glad (related term)", "glad", "related term"},
      {u"unhappy (antonym)", "unhappy", "antonym"},
      {u"felicitous", "felicitous", ""},
      {u"not bad (similar term)", "not bad", "similar term"},
      {u"(adj) blessed (similar term)", "(adj) blessed", "similar term"},
      {u"(adj) felicitous", "(adj) felicitous", ""},
      {u"odd (", "odd (", ""},
  };
  for (const auto &[entry, word, note] : cases) {
    const TThesaurusSynonym s = SplitSynonymNote(entry);
    EXPECT_EQ(Utf16ToUtf8(s.Word), word) << Utf16ToUtf8(entry);
    EXPECT_EQ(Utf16ToUtf8(s.Note), note) << Utf16ToUtf8(entry);
  }
}

TEST(Thesaurus, LooksUpTheEnglishThesaurus) {
  QV_REQUIRE_ENGLISH_DICTIONARIES();
  // The installed thesaurus is read through its index and data file, and the wrapper reports its
  // encoding as UTF-8.
  TThesaurus thesaurus("/usr/share/mythes/th_en_US_v2.idx", "/usr/share/mythes/th_en_US_v2.dat");
  EXPECT_EQ(thesaurus.Encoding(), "UTF-8");
  const std::vector<TThesaurusMeaning> meanings = thesaurus.LookUp(u"happy");
  // "happy" has four meanings here; the first is checked by how it starts and by two synonyms
  // found inside it, so other synonyms may lie between them.
  ASSERT_EQ(meanings.size(), 4u);
  const std::string first = Dump(meanings[0]);
  EXPECT_EQ(first.rfind("(adj) blessed: blessed [similar term] blissful [similar term]", 0), 0u)
      << first;
  EXPECT_NE(first.find(" glad [related term]"), std::string::npos) << first;
  EXPECT_NE(first.find(" unhappy [antonym]"), std::string::npos) << first;
  EXPECT_EQ(Dump(meanings[2]), "(adj) glad: glad willing [similar term]");
  // Lookup matches exactly: a capitalised word, an unknown word, an empty word and a 400-letter
  // word each give no meanings and throw nothing.
  EXPECT_TRUE(thesaurus.LookUp(u"Happy").empty()) << "entries are in small letters";
  EXPECT_TRUE(thesaurus.LookUp(u"xyzzyq").empty());
  EXPECT_TRUE(thesaurus.LookUp(u"").empty());
  EXPECT_TRUE(thesaurus.LookUp(std::u16string(400, u'a')).empty());
}

TEST(Thesaurus, ConvertsToTheThesaurusEncoding) {
  TempDir dir;
  WriteLatin1Thesaurus(dir);
  TThesaurus thesaurus(dir.File("th_fr_FR.idx"), dir.File("th_fr_FR.dat"));
  EXPECT_EQ(thesaurus.Encoding(), "ISO8859-1");
  // The UTF-16 word is converted to ISO 8859-1 before the lookup and each result back to UTF-16,
  // so the accented letters come through both ways.
  const std::vector<TThesaurusMeaning> meanings = thesaurus.LookUp(u"caf\u00e9");
  ASSERT_EQ(meanings.size(), 2u);
  EXPECT_EQ(Dump(meanings[0]), "(noun) bistro: bistro coffee shop [similar term]");
  EXPECT_EQ(Dump(meanings[1]),
            "(noun) caf\u00e9 au lait: caf\u00e9 au lait cr\u00e8me [related term]");
  // Cyrillic letters have no ISO 8859-1 form, so a word made of them gives no meanings instead of
  // an exception.
  EXPECT_TRUE(thesaurus.LookUp(u"\u0441\u043b\u043e\u0432\u043e").empty()) << "not in the encoding";
}

TEST(Thesaurus, FilesThatCannotServeAreNamedInTheError) {
  TempDir dir;
  WriteLatin1Thesaurus(dir);
  dir.Write("empty.idx", "");
  struct Case {
    const char *name;
    std::string idx, dat;
    std::string message;
  };
  // Each message names the file at fault: a missing index or data file gives the read error, while
  // an index that exists but is empty gives the index error.
  const Case cases[] = {
      {"no index", dir.File("none.idx"), dir.File("th_fr_FR.dat"),
       "Cannot read the thesaurus \"" + dir.File("none.idx") + "\"."},
      {"no data", dir.File("th_fr_FR.idx"), dir.File("none.dat"),
       "Cannot read the thesaurus \"" + dir.File("none.dat") + "\"."},
      {"an empty index", dir.File("empty.idx"), dir.File("th_fr_FR.dat"),
       "The thesaurus index \"" + dir.File("empty.idx") + "\" cannot be read."},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // The constructor must throw ESpellDictionary; a thesaurus that builds fails the case.
    try {
      TThesaurus thesaurus(c.idx, c.dat);
      ADD_FAILURE() << "no exception";
    } catch (const ESpellDictionary &e) {
      EXPECT_EQ(std::string(e.what()), c.message);
    }
  }
}
