// Finding entries: keywords of the three modes over tricky texts, case folding,
// the find text kept with the content, the find over a data list, and the
// texts made ahead of the first find, also from a file of kept texts.
#include "notebook/NbFind.h"

#include "foundation/QVCodepage.h"
#include "notebook/NbData.h"
#include "notebook/NbFindCache.h"
#include "testsupport/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace {

std::string Rtf(const std::string &body) {
  return "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}\\f0\\fs20 " + body + "\\par\r\n}";
}

struct FindCase {
  const char *name;
  std::string content; // the entry's content
  std::string search;  // UTF-8, as typed into the search line
  TNbSearchKeywords mode;
  bool matches;
};

// Search texts are UTF-8: "\xC3\xA9" is e acute, "\xC3\x89" E acute.
const FindCase kFindCases[] = {
    // Letters of Windows-1252 in both cases, written as \'hh or \uN in the RTF.
    {"AccentedLowerInTextUpperInSearch", Rtf("Caf\\'e9 cr\\'e8me"), "CAF\xC3\x89 CR\xC3\x88ME",
     nbsExact, true},
    {"AccentedUpperInTextLowerInSearch", Rtf("CAF\\'c9"), "caf\xC3\xA9", nbsExact, true},
    {"UnicodeEscapeFoundLikeHexEscape", Rtf("caf\\u233?"), "CAF\xC3\x89", nbsExact, true},
    {"HexEscapeFoundByAccentedSearch", Rtf("na\\'efve"), "NA\xC3\x8FVE", nbsExact, true},
    {"AccentIsNotItsPlainLetter", Rtf("cafe"), "caf\xC3\xA9", nbsExact, false},
    {"SCaronBothCases", Rtf("\\'8akoda \\'9aKODA"), "\xC5\xA1koda \xC5\xA0koda", nbsExact, true},
    {"OELigatureBothCases", Rtf("\\'8cuvre"), "\xC5\x93UVRE", nbsExact, true},
    {"ZCaronBothCases", Rtf("\\'8eivot"), "\xC5\xBEIVOT", nbsExact, true},
    {"YDiaeresisBothCases", Rtf("L'HA\\'9fE"),
     "l'ha\xC3\xBF"
     "e",
     nbsExact, true},
    {"YDiaeresisAsUnicode", Rtf("l'ha\\u255?e"),
     "L'HA\xC5\xB8"
     "E",
     nbsExact, true},
    {"ThornAndEth", Rtf("\\'de\\'d0"), "\xC3\xBE\xC3\xB0", nbsExact, true},
    {"SharpSIsNotDoubleS", Rtf("Stra\\'dfe"), "STRASSE", nbsExact, false},
    {"TimesSignHasNoCase", Rtf("2\\'d73"),
     "2\xC3\xB7"
     "3",
     nbsExact, false},
    // Quotes.
    {"StraightQuotes", Rtf("He said \"Yes\" and 'no'"), "\"yes\" AND 'NO'", nbsExact, true},
    {"CurlyQuotesAreNotStraight", Rtf("\\ldblquote yes\\rdblquote "), "\"yes\"", nbsExact, false},
    {"CurlyQuotesFoundAsTyped", Rtf("\\ldblquote Yes\\rdblquote "), "\xE2\x80\x9Cyes\xE2\x80\x9D",
     nbsExact, true},
    // Words split by formatting, pictures and fields.
    {"WordAcrossBoldRun", Rtf("{\\b Hel}lo"), "hello", nbsExact, true},
    {"WordAcrossSeveralRuns", Rtf("H\\b el\\b0 l{\\i\\cf1 o}"), "HELLO", nbsExact, true},
    {"WordAcrossFontChange", Rtf("wor\\f1\\fs28 ld"), "World", nbsExact, true},
    {"PictureLeavesNoText", Rtf("ab{\\pict\\pngblip\\picw1\\pich1 89504e47}cd"), "abcd", nbsExact,
     true},
    {"PictureDataIsNotText", Rtf("x{\\pict\\pngblip\\picw1\\pich1 89504e47}"), "89504e47", nbsExact,
     false},
    {"FieldResultIsText",
     Rtf("{\\field{\\*\\fldinst HYPERLINK \"http://a.example/\"}{\\fldrslt Our Site}}"), "our site",
     nbsExact, true},
    {"FieldInstructionIsNotText",
     Rtf("{\\field{\\*\\fldinst HYPERLINK \"http://a.example/\"}{\\fldrslt Our Site}}"),
     "hyperlink", nbsExact, false},
    {"NotAcrossParagraphs", Rtf("foo\\par bar"), "foo bar", nbsExact, false},
    {"NonBreakingSpaceIsNotASpace", Rtf("a\\~b"), "a b", nbsExact, false},
    {"PlainTextContentKeepsLines", "Milk\r\nBread\r\n", "milkbread", nbsExact, false},
    {"PlainTextContentFound",
     "Milk\r\nBr\xE9"
     "ad\r\n",
     "BR\xC3\x89"
     "AD",
     nbsExact, true},
    // Keywords: exact phrase, all, any; commas and empty keywords.
    {"ExactPhrase", Rtf("red apple pie"), "Apple Pie", nbsExact, true},
    {"ExactPhraseInOtherOrder", Rtf("red apple pie"), "pie apple", nbsExact, false},
    {"ExactTakesCommaLiterally", Rtf("apple,pie"), "APPLE,PIE", nbsExact, true},
    {"ExactCommaNotASplit", Rtf("apple pie"), "apple,pie", nbsExact, false},
    {"ExactEmptyMatchesAll", Rtf("anything"), "", nbsExact, true},
    {"AllBothFound", Rtf("pie with red apple"), "apple,pie", nbsAll, true},
    {"AllOneMissing", Rtf("red apple"), "apple,pie", nbsAll, false},
    {"AllKeywordsNotTrimmed", Rtf("apple;pie"), "apple, pie", nbsAll, false},
    {"AllSpaceKeptInKeyword", Rtf("apple pie"), "apple, pie", nbsAll, true},
    {"AllEmptyKeywordBetweenCommas", Rtf("apple pie"), "apple,,pie", nbsAll, true},
    {"AllEmptyKeywordStillNeedsTheOthers", Rtf("apple"), "apple,,pie", nbsAll, false},
    {"AllTrailingComma", Rtf("apple"), "apple,", nbsAll, true},
    {"AllOnlyCommas", Rtf("x"), ",,", nbsAll, true},
    {"AnyOneFound", Rtf("red apple"), "pie,APPLE", nbsAny, true},
    {"AnyNoneFound", Rtf("red apple"), "pie,cake", nbsAny, false},
    {"AnyEmptyKeywordMatchesAll", Rtf("red apple"), "pie,,cake", nbsAny, true},
    {"AnyTrailingCommaMatchesAll", Rtf("red apple"), "pie,", nbsAny, true},
    {"AnyAccentedKeyword", Rtf("Z\\'dcRICH"), "bern,z\xC3\xBCrich", nbsAny, true},
    // Characters that Windows-1252 lacks, in the text and in the search.
    {"CyrillicLowerFindsUpper", Rtf("\\u1055?\\u1056?\\u1048?\\u1042?\\u1045?\\u1058?"),
     "\xD0\xBF\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82", nbsExact, true},
    {"CyrillicUpperFindsLower", Rtf("\\u1087?\\u1088?\\u1080?"), "\xD0\x9F\xD0\xA0\xD0\x98",
     nbsExact, true},
    {"CyrillicSearchNeverMatchesQuestionMarks", Rtf("what??? ??????"), "\xD0\xBF\xD1\x80\xD0\xB8",
     nbsExact, false},
    {"QuestionMarkIsNotACyrillicLetter", Rtf("what\\u1071?"), "what?", nbsExact, false},
    {"CyrillicAnyWithLatin", Rtf("\\u1071? and you"), "xyz,\xD1\x8F", nbsAny, true},
    {"CyrillicAllOneMissing", Rtf("\\u1071? and you"), "you,\xD0\xB1", nbsAll, false},
    {"GreekBothCases", Rtf("\\u931?\\u927?\\u934?\\u921?\\u913?"),
     "\xCF\x83\xCE\xBF\xCF\x86\xCE\xB9\xCE\xB1", nbsExact, true},
    {"GreekFinalSigma", Rtf("\\u927?\\u916?\\u927?\\u931?"), "\xCE\xBF\xCE\xB4\xCE\xBF\xCF\x82",
     nbsExact, true},
    {"LatinExtendedBothCases", Rtf("\\u321?\\u243?d\\u378?"),
     "\xC5\x82\xC3\x93"
     "D\xC5\xB9",
     nbsExact, true},
    {"EmojiFoundExactly", Rtf("party \\u-10179?\\u-8704? time"), "\xF0\x9F\x98\x80 TIME", nbsExact,
     true},
    {"OtherEmojiNotFound", Rtf("party \\u-10179?\\u-8704? time"), "\xF0\x9F\x98\x81", nbsExact,
     false},
    // A search text that is not UTF-8 is read as Windows-1252.
    {"Windows1252SearchBytes", Rtf("Caf\\'e9"), "CAF\xC9", nbsExact, true},
};

class FindCases : public testing::TestWithParam<FindCase> {};

TEST_P(FindCases, Matches) {
  const FindCase &c = GetParam();
  const TNbMatcher matcher(c.search, c.mode);
  EXPECT_EQ(matcher.MatchesFolded(NbMakeFindText(c.content)), c.matches);
  TNbObject entry;
  entry.SetValues("1", "t", false, 0, c.content);
  EXPECT_EQ(matcher.Matches(entry), c.matches); // through the kept find text
  EXPECT_EQ(matcher.Matches(entry), c.matches); // and once it is kept
}

INSTANTIATE_TEST_SUITE_P(Table, FindCases, testing::ValuesIn(kFindCases),
                         [](const auto &row) { return std::string(row.param.name); });

std::string Joined(const std::vector<std::string> &keywords) {
  std::string out;
  for (const auto &k : keywords)
    out += "[" + k + "]";
  return out;
}

TEST(NbFind, KeywordsOfEachMode) {
  struct Case {
    const char *search;
    TNbSearchKeywords mode;
    const char *keywords;
  } cases[] = {
      {"Apple, Pie", nbsExact, "[apple, pie]"},
      {"Apple, Pie", nbsAll, "[apple][ pie]"},
      {"a,,B,", nbsAny, "[a][][b][]"},
      {"", nbsAll, "[]"},
      {",", nbsAny, "[][]"},
      {"\xC3\x89T\xC3\x89", nbsExact, "[\xC3\xA9t\xC3\xA9]"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.search);
    EXPECT_EQ(Joined(TNbMatcher(c.search, c.mode).Keywords()), c.keywords);
  }
}

TEST(NbFind, FoldingKeepsEveryCharacterApartFromCase) {
  // Every Windows-1252 character folds as AnsiLowerChar lowers it, so find and
  // the rest of the program agree on what a letter's other case is.
  for (int b = 1; b < 256; ++b) {
    SCOPED_TRACE(b);
    const char c = static_cast<char>(b);
    EXPECT_EQ(NbMakeFindText(std::string(1, c)), AnsiToUtf8(std::string(1, AnsiLowerChar(c))));
    EXPECT_EQ(NbMakeFindText(std::string(1, AnsiUpperChar(c))),
              NbMakeFindText(std::string(1, AnsiLowerChar(c))));
  }
  // Long ASCII runs (folded eight bytes at a time) and the neighbours of A and Z.
  EXPECT_EQ(NbFoldText("THE QUICK BROWN FOX @AZ[`az{ JUMPS OVER\xC3\x89TAT 0123456789 ~\x7F"),
            "the quick brown fox @az[`az{ jumps over\xC3\xA9tat 0123456789 ~\x7F");
  EXPECT_EQ(NbFoldText("ABC \xC3\x80\xC3\x9E \xC5\xA0\xC5\x92\xC5\xBD\xC5\xB8"),
            "abc \xC3\xA0\xC3\xBE \xC5\xA1\xC5\x93\xC5\xBE\xC3\xBF");
  EXPECT_EQ(NbFoldText("\xC3\x97\xC3\x9F\xC2\xB5"),
            "\xC3\x97\xC3\x9F\xC2\xB5"); // x sign, sharp s, micro
  // The dotted capital I and the dotless i stay as they are (Turkish folds them otherwise).
  EXPECT_EQ(NbFoldText("\xC4\xB0\xC4\xB1"), "\xC4\xB0\xC4\xB1");
  // Bytes that are not UTF-8 pass unchanged.
  EXPECT_EQ(NbFoldText("A\xFF\xC3"), "a\xFF\xC3");
}

TEST(NbFind, FindTextIsKeptAndNeverStale) {
  TNbDataList list;
  TNbObject *entry = list.PutEntry("1", "t", nbmKeep, 0, 0, Rtf("apple"));
  const TNbMatcher apple("APPLE", nbsExact);
  const TNbMatcher pear("pear", nbsExact);
  EXPECT_EQ(entry->Content.FindText(), nullptr);
  EXPECT_TRUE(apple.Matches(*entry));
  ASSERT_NE(entry->Content.FindText(), nullptr);
  EXPECT_EQ(*entry->Content.FindText(), "apple\r\n");

  // Every way of giving the entry new content drops what was kept.
  list.PutEntry("1", "t", nbmReplace, 0, 0, Rtf("pear"));
  EXPECT_FALSE(apple.Matches(*entry));
  EXPECT_TRUE(pear.Matches(*entry));
  entry->Content = Rtf("apple");
  EXPECT_TRUE(apple.Matches(*entry));
  entry->SetValues("1", "t", false, 0, Rtf("pear"));
  EXPECT_TRUE(pear.Matches(*entry));
  entry->ReadFromText("<!--*NB*1*--><!--*NBT*t*--><!--*NBC*clBlack*-->", Rtf("apple") + "\r\n");
  EXPECT_TRUE(apple.Matches(*entry));
  EXPECT_FALSE(pear.Matches(*entry));

  // A copy of the content has the same bytes and shares the kept text.
  const TNbContent copy = entry->Content;
  EXPECT_EQ(copy.FindText()->data(), entry->Content.FindText()->data());
}

// Three folders; returns the list with entries whose content says where they are.
void FillFolders(TNbDataList &list) {
  list.AddFolder();
  list.AddFolder();
  list.PutEntry("1", "a", nbmKeep, 0, 0, Rtf("apple one"));
  list.PutEntry("2", "b", nbmKeep, 0, 0, Rtf("pear"));
  list.PutEntry("3", "c", nbmKeep, 1, 0, Rtf("Apple two"));
  list.PutEntry("4", "d", nbmKeep, 2, 0, Rtf("APPLE three"));
  list.PutEntry("5", "e", nbmKeep, 0, 0, Rtf("apple four"));
}

std::string Ids(const std::vector<TNbObject *> &found) {
  std::string out;
  for (const TNbObject *e : found)
    out += (out.empty() ? "" : " ") + e->Id();
  return out;
}

TEST(NbFind, OverFoldersInOrder) {
  TNbDataList list;
  FillFolders(list);
  const TNbMatcher apple("apple", nbsExact);
  EXPECT_EQ(Ids(NbFindEntries(list, -1, apple)), "1 5 3 4"); // folder by folder
  EXPECT_EQ(Ids(NbFindEntries(list, 1, apple)), "3");
  EXPECT_EQ(Ids(NbFindEntries(list, 0, TNbMatcher("pear,two", nbsAny))), "2");
  EXPECT_EQ(Ids(NbFindEntries(list, -1, TNbMatcher("pear,two", nbsAny))), "2 3");
  EXPECT_EQ(Ids(NbFindEntries(list, -1, TNbMatcher("apple,t", nbsAll))), "3 4");
  EXPECT_EQ(Ids(NbFindEntries(list, -1, TNbMatcher("", nbsExact))), "1 2 5 3 4");
}

TEST(NbFind, WorkersFindWhatOneThreadFinds) {
  // Enough text (about 3 MB) that the find is shared among workers.
  TNbDataList list;
  std::string filler(1000, 'x');
  for (int i = 0; i < 3000; ++i) {
    const std::string word = i % 7 == 0 ? "caf\\'c9" : i % 11 == 0 ? "CAF\\u233?" : "cafe";
    list.PutEntry(std::to_string(i + 1), "t", nbmKeep, 0, 0, Rtf(filler + " " + word));
  }
  const TNbMatcher matcher("caf\xC3\xA9", nbsExact);
  const std::vector<TNbObject *> cold = NbFindEntries(list, -1, matcher, 4);
  const std::vector<TNbObject *> warm = NbFindEntries(list, -1, matcher, 4);
  std::vector<TNbObject *> expected;
  for (int i = 0; i < 3000; ++i)
    if (i % 7 == 0 || i % 11 == 0) expected.push_back(list.Folders(0).Items(i));
  EXPECT_EQ(cold, expected);
  EXPECT_EQ(warm, expected);
  EXPECT_EQ(NbFindEntries(list, -1, matcher, 1), expected);
}

TEST(NbFind, TextsMadeAheadGoOnlyToTheBytesTheyWereMadeFrom) {
  // Loaded from file text, so every entry's content is a slice of one buffer.
  TNbDataList made;
  for (int i = 1; i <= 6; ++i)
    made.PutEntry(std::to_string(i), "t", nbmKeep, 0, 0,
                  Rtf("Caf\\'e9 number " + std::to_string(i)));
  TNbDataList list;
  list.LoadFolderFromBytes(made.FolderText(0, {}), 0);
  TNbData &folder = list.Folders(0);
  ASSERT_EQ(folder.Count(), 6);
  ASSERT_TRUE(folder.Items(0)->Content.Shared());

  TNbFindTextJob job(list);
  EXPECT_EQ(job.Size(), 6u);
  // While the job is out the list goes on: an entry is edited, one deleted
  // (so the entries no longer line up with the snapshot), one added.
  folder.Items(1)->Content = Rtf("pear");
  folder.Delete(2);
  list.PutEntry("7", "t", nbmKeep, 0, 0, Rtf("plum"));
  job.Run();
  EXPECT_EQ(job.Adopt(list), 4u); // 1, 4, 5 and 6

  std::string kept;
  for (int i = 0; i < folder.Count(); ++i) {
    const TNbContent &content = folder.Items(i)->Content;
    kept += folder.Items(i)->Id() + (content.FindText() ? "+" : "-") + " ";
    if (content.FindText()) {
      EXPECT_EQ(*content.FindText(), NbMakeFindText(content.View()));
    }
  }
  EXPECT_EQ(kept, "1+ 2- 4+ 5+ 6+ 7- ");
  // The edited entry is found by its new words only.
  EXPECT_EQ(Ids(NbFindEntries(list, -1, TNbMatcher("CAF\xC3\x89", nbsExact))), "1 4 5 6");
  EXPECT_EQ(Ids(NbFindEntries(list, -1, TNbMatcher("pear,plum", nbsAny))), "2 7");

  // A list loaded again has new bytes, which the old texts do not fit; a
  // cancelled job makes nothing.
  TNbDataList reloaded;
  reloaded.LoadFolderFromBytes(made.FolderText(0, {}), 0);
  EXPECT_EQ(job.Adopt(reloaded), 0u);
  TNbFindTextJob cancelled(reloaded);
  EXPECT_EQ(cancelled.Size(), 6u);
  cancelled.Cancel();
  cancelled.Run();
  EXPECT_EQ(cancelled.Adopt(reloaded), 0u);
  EXPECT_EQ(reloaded.Folders(0).Items(0)->Content.FindText(), nullptr);
}

// Notes whose text a find must read exactly: accents as \'hh and as \uN with
// its fallback, a word split by formatting, a picture, a non-breaking space.
std::vector<std::string> EscapedNotes() {
  return {Rtf("Caf\\'e9 cr\\'e8me"),
          Rtf("CAF\\u201?\\u8221? au lait"),
          Rtf("{\\b cr}\\'e8me br\\u251?l\\'e9e"),
          Rtf("{\\pict\\pngblip 89504e47}caf\\'e9{\\*\\bkmkstart x}tea"),
          Rtf("na\\'efve\\~caf\\'e9"),
          Rtf("plain tea")};
}

std::string NotesText(const std::vector<std::string> &notes) {
  TNbDataList made;
  for (std::size_t i = 0; i < notes.size(); ++i)
    made.PutEntry(std::to_string(i + 1), "t", nbmKeep, 0, 0, notes[i]);
  return made.FolderText(0, {});
}

TEST(NbFind, KeptTextsServeOnlyTheContentTheyWereMadeFrom) {
  TempDir dir;
  const std::string kept = NbFindCachePath(dir.File("notes.dat"));
  std::vector<std::string> notes = EscapedNotes();
  {
    TNbDataList list;
    list.LoadFolderFromBytes(NotesText(notes), 0);
    TNbFindTextJob job(list, kept);
    job.Run();
    EXPECT_EQ(job.TakenFromKept(), 0u) << "no file yet";
    job.WriteKeptTexts();
  }
  // The next load: a note edited to content of the same size (one letter
  // changed), one deleted, one added.
  notes[0] = Rtf("Caf\\'e9 cr\\'e8mE");
  notes.erase(notes.begin() + 2);
  notes.push_back(Rtf("Z\\'fcrich caf\\u233?"));
  TNbDataList list;
  list.LoadFolderFromBytes(NotesText(notes), 0);
  TNbFindTextJob job(list, kept);
  job.Run(2);
  EXPECT_EQ(job.TakenFromKept(), 4u) << "all but the edited and the added";
  EXPECT_EQ(job.Adopt(list), notes.size());
  const TNbData &folder = list.Folders(0);
  for (int i = 0; i < folder.Count(); ++i)
    EXPECT_EQ(*folder.Items(i)->Content.FindText(), NbMakeFindText(folder.Items(i)->Content))
        << folder.Items(i)->Id();

  // Finds over the kept texts find what finds over texts made afresh find.
  TNbDataList fresh;
  fresh.LoadFolderFromBytes(NotesText(notes), 0);
  const struct {
    const char *Search;
    TNbSearchKeywords Mode;
    const char *Ids;
  } kFinds[] = {
      {"CAF\xC3\x89", nbsExact, "1 2 3 4 6"},
      {"caf\xC3\xA9 cr\xC3\x88me", nbsExact, "1"},
      {"cr\xC3\xA8me br\xC3\xBBl\xC3\xA9"
       "e",
       nbsExact, ""},
      {"caf\xC3\xA9\xE2\x80\x9D", nbsExact, "2"},
      {"caf\xC3\xA9,tea", nbsAll, "3"},
      {"z\xC3\xBCrich,tea", nbsAny, "3 5 6"},
      {"na\xC3\xAFve\xC2\xA0"
       "caf\xC3\xA9",
       nbsExact, "4"},
  };
  for (const auto &f : kFinds) {
    const TNbMatcher matcher(f.Search, f.Mode);
    EXPECT_EQ(Ids(NbFindEntries(list, -1, matcher)), f.Ids) << f.Search;
    EXPECT_EQ(Ids(NbFindEntries(fresh, -1, matcher)), f.Ids) << f.Search;
  }
}

TEST(NbFind, KeptTextsAreWrittenAgainWhenManyHadToBeMade) {
  TempDir dir;
  const std::string kept = NbFindCachePath(dir.File("notes.dat"));
  // 1,200 notes of about 1 KB: more than kNbMinKeptContent.
  std::vector<std::string> notes;
  for (int i = 0; i < 1200; ++i)
    notes.push_back(Rtf("note " + std::to_string(i) + " " + std::string(1000, 'x')));
  const auto stale = [&](const std::vector<std::string> &contents, const std::string &file) {
    TNbDataList list;
    list.LoadFolderFromBytes(NotesText(contents), 0);
    TNbFindTextJob job(list, file);
    job.Run();
    const bool worth = job.KeptTextsStale();
    if (worth) job.WriteKeptTexts();
    return worth;
  };
  std::vector<std::string> tenthEdited = notes, hundredthEdited = notes, tenthDeleted = notes;
  for (int i = 0; i < 1200; i += 10)
    tenthEdited[i] = Rtf("edited " + std::to_string(i));
  for (int i = 0; i < 1200; i += 100)
    hundredthEdited[i] = Rtf("edited " + std::to_string(i));
  tenthDeleted.resize(1080);

  EXPECT_FALSE(stale(notes, "")) << "no file given";
  EXPECT_FALSE(stale(std::vector<std::string>(notes.begin(), notes.begin() + 100), kept))
      << "100 KB of notes make their texts at once";
  EXPECT_FALSE(std::filesystem::exists(kept));
  EXPECT_TRUE(stale(notes, kept)) << "no file yet";
  EXPECT_FALSE(stale(notes, kept)) << "every text taken";
  EXPECT_FALSE(stale(hundredthEdited, kept)) << "a few made";
  EXPECT_TRUE(stale(tenthEdited, kept)) << "a tenth made";
  EXPECT_FALSE(stale(tenthEdited, kept)) << "written again";
  EXPECT_TRUE(stale(tenthDeleted, kept)) << "a tenth of the kept texts of no note any more";
  EXPECT_FALSE(stale(tenthDeleted, kept));
}

TEST(NbFind, ACancelledJobStopsAndItsRunsReturn) {
  // About 40 MB of notes: far more than a worker makes before the cancel.
  TNbDataList list;
  for (int i = 0; i < 20000; ++i)
    list.PutEntry(std::to_string(i), "t", nbmKeep, 0, 0, Rtf(std::string(2000, 'y')));
  TNbDataList loaded;
  loaded.LoadFolderFromBytes(list.FolderText(0, {}), 0);
  TNbFindTextJob job(loaded);
  std::thread worker([&job] { job.Run(1); });
  job.Cancel();
  job.Run(); // returns once the entries being made are done
  worker.join();
  EXPECT_LT(job.Adopt(loaded), 20000u);
  const TNbData &folder = loaded.Folders(0);
  for (int i = 0; i < folder.Count(); ++i) {
    if (const std::string_view *text = folder.Items(i)->Content.FindText()) {
      ASSERT_EQ(*text, std::string(2000, 'y') + "\r\n");
    }
  }
  EXPECT_FALSE(job.KeptTextsStale());
}

} // namespace
