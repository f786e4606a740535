// The user's own words on disk: read, added, kept safe, and refused when the
// file cannot serve.
#include "spell/PersonalWords.h"

#include "foundation/QVLimits.h"
#include "foundation/QVStream.h"
#include "spell/SpellCodec.h"
#include "testsupport/TestSupport.h"

#include <gtest/gtest.h>

namespace {

// Joins Words() in the order it returns them, as UTF-8, "|" between.
std::string Dump(const TPersonalWords &words) {
  std::string out;
  for (const std::u16string &w : words.Words())
    out += (out.empty() ? "" : "|") + Utf16ToUtf8(w);
  return out;
}

} // namespace

TEST(PersonalWords, ReadsOneWordALine) {
  struct Case {
    const char *name;
    std::string file;
    const char *words;
  };
  // Line ends may be LF or CR LF, and a last line without one still counts; empty lines are
  // skipped, repeats kept once, and a line that is no UTF-8 is dropped while the rest is read.
  const Case cases[] = {
      {"plain lines", "Penwick\nQuorvane\n", "Penwick|Quorvane"},
      {"CR LF and no last line end", "Penwick\r\nQuorvane", "Penwick|Quorvane"},
      {"empty lines and repeats", "\nPenwick\n\nPenwick\n", "Penwick"},
      {"UTF-8", "caf\xC3\xA9\n", "caf\u00e9"},
      {"a line that is no UTF-8", "bad\xFF\nok\n", "ok"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets its own folder, so no file carries over.
    TempDir dir;
    TPersonalWords words(dir.Write("words.txt", c.file));
    words.Load();
    EXPECT_EQ(Dump(words), c.words);
  }
}

TEST(PersonalWords, AddSavesTheListAndMakesItsFolder) {
  TempDir dir;
  // Neither "share" nor the folder below it exists yet; Add has to create them.
  const std::string path = dir.File("share/penwick/words.txt");
  TPersonalWords words(path);
  words.Load();
  // With no file, Load gives an empty list rather than an error.
  EXPECT_EQ(Dump(words), "") << "no file yet";
  words.Add(u"Penwick");
  words.Add(u"caf\u00e9");
  // A repeat, an empty word and a word with a line break are not added, so the file holds two
  // lines; it is read back with no further call, so Add itself writes the file.
  words.Add(u"Penwick");
  words.Add(u"");
  words.Add(u"two\nlines");
  EXPECT_EQ(dir.Read("share/penwick/words.txt"), "Penwick\ncaf\xC3\xA9\n");
  // Contains tells case apart.
  EXPECT_TRUE(words.Contains(u"caf\u00e9"));
  EXPECT_FALSE(words.Contains(u"Caf\u00e9"));

  TPersonalWords again(path);
  again.Load();
  EXPECT_EQ(Dump(again), "Penwick|caf\u00e9");
  EXPECT_FALSE(std::filesystem::exists(path + ".tmp")) << "no temporary file left";
}

TEST(PersonalWords, AListThatCannotBeSavedKeepsNoWord) {
  TempDir dir;
  // A file named "blocker" sits where the folder must go, so creating the folder fails.
  dir.Write("blocker", "a file where the folder should be");
  TPersonalWords words(dir.File("blocker/words.txt"));
  words.Load();
  try {
    words.Add(u"Penwick");
    FAIL() << "no exception";
  } catch (const EFCreateError &e) {
    EXPECT_EQ(
        std::string(e.what()).rfind("Cannot create file \"" + dir.File("blocker/words.txt"), 0), 0u)
        << e.what();
  }
  // The word that could not be saved is not kept in memory either.
  EXPECT_FALSE(words.Contains(u"Penwick"));
}

TEST(PersonalWords, AListTooLargeIsNeverWrittenOver) {
  TempDir dir;
  // One byte over kQVMaxWordListSize: Load throws EReadError and leaves the list empty, and Add
  // then refuses too, so the file keeps its length.
  const std::string big(kQVMaxWordListSize + 1, 'a');
  const std::string path = dir.Write("words.txt", big);
  TPersonalWords words(path);
  EXPECT_THROW(words.Load(), EReadError);
  EXPECT_EQ(Dump(words), "");
  try {
    words.Add(u"Penwick");
    FAIL() << "no exception";
  } catch (const EReadError &e) {
    EXPECT_NE(std::string(e.what()).find("is too large"), std::string::npos) << e.what();
  }
  EXPECT_EQ(dir.Read("words.txt").size(), big.size()) << "the file is untouched";
}

TEST(PersonalWords, KeptUnderTheUsersDataFolder) {
  ScopedEnv env;
  // XDG_DATA_HOME is used when set; without it the path is HOME plus ".local/share".
  env.Set("XDG_DATA_HOME", "/home/someone/.data");
  EXPECT_EQ(DefaultPersonalWordsPath(), "/home/someone/.data/penwick/words.txt");
  env.Unset("XDG_DATA_HOME");
  env.Set("HOME", "/home/someone");
  EXPECT_EQ(DefaultPersonalWordsPath(), "/home/someone/.local/share/penwick/words.txt");

  // With an empty path, Load and Add use no file, yet the word is still held for the session.
  TPersonalWords session("");
  session.Load();
  session.Add(u"Penwick");
  EXPECT_TRUE(session.Contains(u"Penwick")) << "kept for the session without a file";
}
