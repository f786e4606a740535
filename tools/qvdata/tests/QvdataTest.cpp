// The qvdata tool run as a real process on files in a temporary folder.
#include "foundation/QVClock.h"
#include "notebook/NbData.h"
#include "notebook/tests/CheapStrongCost.h"
#include "organizer/core/ReminderList.h"

#include "testsupport/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <sys/wait.h>

namespace {

struct TResult {
  int status = -1;
  std::string out, err;
};

// Runs qvdata in the C locale with the arguments (quoted for the shell).
TResult RunQvdata(const TempDir &dir, const std::vector<std::string> &args) {
  // The command begins with LC_ALL=C so qvdata prints its messages in the C locale whatever the
  // test host's environment is. The tool's path is wrapped in single quotes.
  std::string command = "LC_ALL=C '" QVDATA_PATH "'";
  for (const auto &arg : args) {
    // Each argument is single-quoted. A quote inside it is written as close, escaped quote,
    // reopen, so it's becomes 'it'\''s'. An empty argument becomes '', so it still reaches qvdata
    // as an argument, which the recrypt tests need for --from "".
    std::string quoted = "'";
    for (char c : arg)
      quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    command += " " + quoted + "'";
  }
  // Both streams go to fixed files in the temporary folder, and each run overwrites them, so a
  // result holds only what this run printed.
  command += " >'" + dir.File("out.txt") + "' 2>'" + dir.File("err.txt") + "'";
  // std::system waits for the shell and returns a wait status, not the exit code itself.
  const int raw = std::system(command.c_str());
  TResult result;
  // A child killed by a signal gets -1, which equals no status the tests expect.
  result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  result.out = dir.Read("out.txt");
  result.err = dir.Read("err.txt");
  return result;
}

// Writes a two-entry notes file under the given password and cipher and returns its path. The
// second caption is in Windows-1252 and its body is empty.
std::string WriteNotes(const TempDir &dir, const std::string &name, const std::string &password,
                       TNbCipher cipher = TNbCipher::Legacy) {
  TNbDataList list;
  list.Password = password;
  list.Cipher = cipher;
  list.PutEntry("1", "Shopping", nbmKeep, 0, 0x808000, "{\\rtf1 Milk\\par Bread}");
  list.PutEntry("2", "Caf\xE9", nbmKeep, 0, 0x00FF8000, "");
  // EXPECT and not ASSERT, because gtest's ASSERT macros only work in functions returning void.
  EXPECT_TRUE(list.SaveFolder(dir.File(name), {}, 0));
  return dir.File(name);
}

// Expected dump for the notes from WriteNotes, with captions converted to UTF-8. The colour
// 0x808000 is printed by name and 0x00FF8000 in $ hex form.
const char *const kDump = "1\tShopping\tclTeal\t24\n"
                          "2\tCaf\xC3\xA9\t$00FF8000\t2\n";

TEST(Qvdata, DumpPlainAndEnciphered) {
  TempDir dir;
  const std::string plain = WriteNotes(dir, "plain.dat", "");
  TResult r = RunQvdata(dir, {"dump", plain});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, kDump);

  const std::string secret = WriteNotes(dir, "secret.dat", "s\xE9same"); // Windows-1252
  // This succeeds only if qvdata converts the typed UTF-8 password to the file's encoding before
  // using it.
  r = RunQvdata(dir, {"dump", secret, "--password", "s\xC3\xA9same"});   // typed in UTF-8
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, kDump);

  // A wrong password must fail before anything is printed, so stdout stays empty.
  r = RunQvdata(dir, {"dump", secret, "--password", "wrong"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "Invalid password for crypted file\n");
}

TEST(Qvdata, TextShowsThePlainContent) {
  TempDir dir;
  const std::string plain = WriteNotes(dir, "plain.dat", "");
  const TResult r = RunQvdata(dir, {"text", plain});
  EXPECT_EQ(r.status, 0) << r.err;
  // Each entry prints as id, tab and caption, then its body as plain text with \par turned into a
  // line break, then an empty line. The empty body of entry 2 adds only that empty line.
  EXPECT_EQ(r.out, "1\tShopping\nMilk\nBread\n\n2\tCaf\xC3\xA9\n\n");
}

// Entries for find and export, enciphered under "k".
std::string WriteFindNotes(const TempDir &dir) {
  TNbDataList list;
  list.Password = "k";
  list.PutEntry("1", "Shopping", nbmKeep, 0, 0, "{\\rtf1 Milk\\par {\\b Br}ead, caf\\'e9}");
  list.PutEntry("2", "Caf\xE9", nbmKeep, 0, 0, "{\\rtf1 CAF\\u201? au lait\\par}");
  list.PutEntry("3", "a/b", nbmKeep, 0, 0,
                "{\\rtf1 \\u1071?\\u1041?\\u1051?\\u1054?\\u1050?\\u1054?}");
  list.PutEntry("4", "", nbmKeep, 0, 0, "{\\rtf1 nothing to see?}");
  EXPECT_TRUE(list.SaveFolder(dir.File("find.dat"), {}, 0));
  return dir.File("find.dat");
}

TEST(Qvdata, FindListsCaptionsOfMatches) {
  TempDir dir;
  const std::string file = WriteFindNotes(dir);
  struct Case {
    const char *name;
    std::vector<std::string> args;
    const char *out;
  } cases[] = {
      {"ExactIsTheDefault", {"caf\xC3\xA9"}, "1 - Shopping\n2 - Caf\xC3\xA9\n"},
      {"WordsJoinBySpaces", {"--exact", "CAF\xC3\x89", "AU"}, "2 - Caf\xC3\xA9\n"},
      {"WordAcrossFormatting", {"bread"}, "1 - Shopping\n"},
      {"CommaIsPartOfTheExactPhrase", {"bread,"}, "1 - Shopping\n"},
      {"AllKeywords", {"--all", "milk,bread"}, "1 - Shopping\n"},
      {"AllWithEmptyKeyword", {"--all", "milk,,lait"}, ""},
      {"AnyKeyword", {"--any", "lait,milk"}, "1 - Shopping\n2 - Caf\xC3\xA9\n"},
      {"AnyEmptyKeywordMatchesAll",
       {"--any", "zzz,"},
       "1 - Shopping\n2 - Caf\xC3\xA9\n3 - a/b\n4 - \n"},
      {"NotInWindows1252", {"\xD1\x8F\xD0\xB1\xD0\xBB\xD0\xBE\xD0\xBA\xD0\xBE"}, "3 - a/b\n"},
      {"NeverAQuestionMark", {"\xD0\xB6?"}, ""},
      {"FormatTitle", {"--format", "t", "--any", "milk,lait"}, "Shopping\nCaf\xC3\xA9\n"},
      {"FormatId", {"--any", "milk,see", "--format", "i"}, "1\n4\n"},
      {"DoubleDashEndsOptions", {"--", "--all"}, ""},
  };
  // SCOPED_TRACE tags each failure with the case's name.
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    // Case arguments are appended after the password, so options may follow the search words, as
    // in FormatId. In DoubleDashEndsOptions, "--all" after "--" is searched as a word.
    std::vector<std::string> args = {"find", file, "--password", "k"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const TResult r = RunQvdata(dir, args);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, c.out);
  }
  // The enciphered file without --password fails with status 1.
  const TResult r = RunQvdata(dir, {"find", file, "milk"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "Invalid password for crypted file\n");
}

TEST(Qvdata, FindInPhotosShowsThePictureAsTheModuleDoes) {
  TempDir dir;
  TNbDataList photos(true);
  // PutEntry's result is cast so the test can set ImageFile on the first entry only.
  auto *beach = static_cast<TNbThnObject *>(
      photos.PutEntry("1", "Beach", nbmKeep, 0, 0, "{\\rtf1 Sunny beach}"));
  beach->ImageFile = "img/beach.jpg";
  photos.PutEntry("2", "Snow", nbmKeep, 0, 0, "{\\rtf1 Cold}");
  ASSERT_TRUE(photos.SaveFolder(dir.File("photo.dat"), {}, 0));
  // The upper-case word matches "Sunny". Where an entry has an image, --format i prints the image
  // path and the default format prints the path before the caption.
  TResult r = RunQvdata(dir, {"find", dir.File("photo.dat"), "--format", "i", "SUNNY"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "img/beach.jpg\n");
  r = RunQvdata(dir, {"find", dir.File("photo.dat"), "sunny"});
  EXPECT_EQ(r.out, "img/beach.jpg - Beach\n");
}

// Returns the folder's file names sorted bytewise by std::set and joined by '|', so the result
// does not depend on directory order. std::filesystem::directory_iterator throws if the folder is
// missing.
std::string FilesIn(const std::string &folder) {
  std::set<std::string> names;
  for (const auto &entry : std::filesystem::directory_iterator(folder))
    names.insert(entry.path().filename().string());
  std::string out;
  for (const auto &name : names)
    out += (out.empty() ? "" : "|") + name;
  return out;
}

TEST(Qvdata, ExportWritesEachFormat) {
  TempDir dir;
  const std::string file = WriteFindNotes(dir);
  const auto run = [&](const std::string &format, const std::string &dest) {
    return RunQvdata(dir, {"export", file, "--password", "k", "--format", format, dest});
  };
  // The nested destination does not exist yet, so rtf-each must create every folder on the way.
  // The caption "a/b" becomes "a b", and the empty caption falls back to the id, giving 4.rtf.
  TResult r = run("rtf-each", dir.File("rtf/made/here"));
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(FilesIn(dir.File("rtf/made/here")), "4.rtf|Caf\xC3\xA9.rtf|Shopping.rtf|a b.rtf");
  // The file holds the entry's RTF body followed by CRLF.
  EXPECT_EQ(dir.Read("rtf/made/here/Shopping.rtf"), "{\\rtf1 Milk\\par {\\b Br}ead, caf\\'e9}\r\n");
  // Exporting again into the same folder keeps the old files and appends 1 to each base name, for
  // example Shopping1.rtf and 41.rtf.
  r = run("rtf-each", dir.File("rtf/made/here"));
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(FilesIn(dir.File("rtf/made/here")),
            "4.rtf|41.rtf|Caf\xC3\xA9.rtf|Caf\xC3\xA9"
            "1.rtf|Shopping.rtf|Shopping1.rtf|a b.rtf|a b1.rtf");

  r = run("txt-each", dir.File("txt"));
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(dir.Read("txt/Shopping.txt"), "Milk\r\nBread, caf\xE9");
  EXPECT_EQ(dir.Read("txt/a b.txt"), "??????");

  r = run("txt-one", dir.File("all.txt"));
  EXPECT_EQ(r.status, 0) << r.err;
  // txt-one puts the separator after every entry, the last one included.
  const std::string sep = "\r\n\r\n===>>> NEXT <<<===\r\n\r\n";
  EXPECT_EQ(dir.Read("all.txt"), "Milk\r\nBread, caf\xE9" + sep + "CAF\xC9 au lait" + sep +
                                     "??????" + sep + "nothing to see?" + sep);

  r = run("rtf-one", dir.File("all.rtf"));
  EXPECT_EQ(r.status, 0) << r.err;
  const std::string rtf = dir.Read("all.rtf");
  // rfind(…, 0) returns 0 only when the text starts with the RTF header.
  EXPECT_EQ(rtf.rfind("{\\rtf1", 0), 0u);
  EXPECT_NE(rtf.find("\\u1071?"), std::string::npos); // kept, not turned into "?"
  EXPECT_NE(rtf.find("===>>> NEXT <<<==="), std::string::npos);
}

TEST(Qvdata, ExportReportsEachFileItCannotSave) {
  TempDir dir;
  const std::string file = WriteFindNotes(dir);
  // A regular file used where a folder is needed makes both exports fail.
  const std::string inTheWay = dir.Write("plain-file", "x");
  TResult r = RunQvdata(
      dir, {"export", file, "--password", "k", "--format", "txt-one", inTheWay + "/all.txt"});
  EXPECT_EQ(r.status, 1);
  // txt-one reports the file it could not save, while rtf-each below reports the folder it could
  // not make, with a qvdata: prefix.
  EXPECT_EQ(r.err, "Cannot save " + inTheWay + "/all.txt.\n");
  r = RunQvdata(dir, {"export", file, "--password", "k", "--format", "rtf-each", inTheWay});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "qvdata: cannot make the folder " + inTheWay + "\n");
  // The failed exports leave the file in the way untouched.
  EXPECT_EQ(dir.Read("plain-file"), "x");
}

TEST(Qvdata, RecryptThereAndBack) {
  TempDir dir;
  const std::string path = WriteNotes(dir, "n.dat", "");
  const std::string original = dir.Read("n.dat");
  // A 300-character password is used as the key.
  const std::string longPassword(300, 'k');
  TResult r = RunQvdata(dir, {"recrypt", path, "--from", "", "--to", longPassword});
  EXPECT_EQ(r.status, 0) << r.err;
  // The test checks the enciphered file's size only as a multiple of 7.
  EXPECT_EQ(dir.Read("n.dat").size() % 7, 0u);
  // Dumping with no password now fails, which shows the file is enciphered.
  EXPECT_EQ(RunQvdata(dir, {"dump", path}).status, 1); // no longer plain

  r = RunQvdata(dir, {"recrypt", path, "--from", "x", "--to", ""});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "Invalid password for crypted file\n");

  // Going back through a second password and then to plain must give back the exact bytes
  // SaveFolder first wrote.
  r = RunQvdata(dir, {"recrypt", path, "--from", longPassword, "--to", "k"});
  EXPECT_EQ(r.status, 0) << r.err;
  r = RunQvdata(dir, {"recrypt", path, "--from", "k", "--to", ""});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(dir.Read("n.dat"), original);
}

// Strong files written here at the tests' cost: qvdata reads the cost from
// the file.
TEST(Qvdata, ReadsStrongFiles) {
  // The object is held for the whole test, because WriteNotes writes the strong file inside it.
  const TCheapStrongCost cost;
  TempDir dir;
  const std::string secret = WriteNotes(dir, "secret.dat", "s\xE9same", TNbCipher::Strong);
  TResult r = RunQvdata(dir, {"dump", secret, "--password", "s\xC3\xA9same"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, kDump);
  r = RunQvdata(dir, {"find", secret, "Milk", "--password", "s\xC3\xA9same"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "1 - Shopping\n");

  // The same word without the accented letter is refused, so the encoding conversion matters for
  // strong files too.
  r = RunQvdata(dir, {"dump", secret, "--password", "sesame"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "Invalid password for crypted file\n");
  r = RunQvdata(dir, {"dump", secret});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "Invalid password for crypted file\n");

  // Appending 4 bytes after the last chunk must be reported with the chunk, its byte offset and
  // the extra count, and nothing is dumped.
  std::string changed = dir.Read("secret.dat");
  changed += "more";
  dir.Write("changed.dat", changed);
  r = RunQvdata(dir, {"dump", dir.File("changed.dat"), "--password", "s\xC3\xA9same"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "The crypted file is damaged or was changed: its final chunk (chunk 1 at "
                   "byte 108) is followed by 4 bytes.\n");
  EXPECT_EQ(r.out, "");
}

// The run that writes a strong file at the tool's own cost, and the way back
// to plain: the one test that pays for the real password hash (half a second
// per key, twice).
TEST(Qvdata, RecryptToStrongAndBack) {
  TempDir dir;
  const std::string path = WriteNotes(dir, "n.dat", "");
  const std::string original = dir.Read("n.dat");
  TResult r = RunQvdata(dir, {"recrypt", path, "--strong", "--from", "", "--to", "k"});
  EXPECT_EQ(r.status, 0) << r.err;
  const std::string strong = dir.Read("n.dat");
  // ASSERT stops here, because substr(12, 8) on a shorter string would throw.
  ASSERT_EQ(strong.substr(0, 8), std::string("NbSC\r\n\x1A\n", 8));
  EXPECT_EQ(strong.substr(12, 8), std::string("\x03\0\0\0\0\0\x04\0", 8)); // 3 passes, 256 MiB

  r = RunQvdata(dir, {"recrypt", path, "--from", "k", "--to", ""});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(dir.Read("n.dat"), original);
}

TEST(Qvdata, Reminders) {
  TempDir dir;
  TReminderList list;
  // The fixed clock keeps AddReminder's time-dependent results the same on every run.
  const TQVManualClock clock(EncodeDate(2004, 5, 6) + EncodeTime(12, 0, 0));
  list.Clock = &clock;
  list.AddReminder(rkDaily, "Pills", "", false, 0, 1, 5, 7, 1, 6, 5, 2004, "", "");
  list.AddReminder(rkWeekly, "Gym", "", false, 0, 1, 30, 18, 3, 6, 5, 2004, "", "note");
  // Disables the second reminder, Gym, so its third output column below is 0.
  list.SetFlag(1, rfEnabled, false);
  ASSERT_TRUE(list.SaveToFile(dir.File("rem.dat")));
  const TResult r = RunQvdata(dir, {"reminders", dir.File("rem.dat")});
  EXPECT_EQ(r.status, 0) << r.err;
  // The first column is the id that delete takes.
  EXPECT_EQ(r.out, "1\t2\t1\tDaily at 07:05 - Pills\n"
                   "2\t3\t0\tWeekly every Tuesday at 18:30 - Gym\n");
}

// Usage errors exit with 2 and runtime failures with 1. Only the start of stderr is compared. The
// file "x" does not exist, so status 2 also shows the arguments are checked before any file is
// opened.
TEST(Qvdata, BadUse) {
  TempDir dir;
  struct Case {
    const char *name;
    std::vector<std::string> args;
    int status;
    const char *errStart;
  } cases[] = {
      {"no_command", {}, 2, "usage: qvdata"},
      {"unknown_command", {"list", "x"}, 2, "usage: qvdata"},
      {"unknown_option", {"dump", "x", "--pass", "p"}, 2, "usage: qvdata"},
      {"option_without_value", {"dump", "x", "--password"}, 2, "usage: qvdata"},
      {"recrypt_without_to", {"recrypt", "x", "--from", "a"}, 2, "usage: qvdata"},
      {"recrypt_strong_twice",
       {"recrypt", "x", "--strong", "--from", "a", "--to", "b", "--strong"},
       2,
       "usage: qvdata"},
      {"strong_outside_recrypt", {"dump", "x", "--strong"}, 2, "usage: qvdata"},
      {"missing_file", {"dump", dir.File("none.dat")}, 1, "qvdata: Cannot open file"},
      {"find_without_words", {"find", "x"}, 2, "usage: qvdata"},
      {"find_empty_words", {"find", "x", ""}, 2, "usage: qvdata"},
      {"find_two_modes", {"find", "x", "--all", "--any", "a"}, 2, "usage: qvdata"},
      {"find_other_format", {"find", "x", "--format", "dt", "a"}, 2, "usage: qvdata"},
      {"find_unknown_option", {"find", "x", "--case", "a"}, 2, "usage: qvdata"},
      {"find_missing_file", {"find", dir.File("none.dat"), "a"}, 1, "qvdata: Cannot open file"},
      {"export_without_format", {"export", "x", "dest"}, 2, "usage: qvdata"},
      {"export_unknown_format", {"export", "x", "--format", "pdf", "dest"}, 2, "usage: qvdata"},
      {"export_without_dest", {"export", "x", "--format", "txt-one"}, 2, "usage: qvdata"},
      {"export_two_dests", {"export", "x", "--format", "txt-one", "a", "b"}, 2, "usage: qvdata"},
      {"export_mode_option",
       {"export", "x", "--format", "txt-one", "--all", "a"},
       2,
       "usage: qvdata"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    const TResult r = RunQvdata(dir, c.args);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.err.rfind(c.errStart, 0), 0u) << r.err;
  }
  // A missing rem.dat is an empty list, as in the organizer.
  const TResult r = RunQvdata(dir, {"reminders", dir.File("none.dat")});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "");
  // One that cannot be read fails with the reason.
  const TResult folder = RunQvdata(dir, {"reminders", dir.Path()});
  EXPECT_EQ(folder.status, 1);
  EXPECT_EQ(folder.out, "");
  EXPECT_EQ(folder.err,
            "qvdata: The reminder file \"" + dir.Path() + "\" cannot be read: it is a folder.\n");
}

TEST(Qvdata, DamagedRemindersListWhatWasReadAndFail) {
  TempDir dir;
  TReminderList list;
  const TQVManualClock clock(EncodeDate(2004, 5, 6) + EncodeTime(12, 0, 0));
  list.Clock = &clock;
  list.AddReminder(rkDaily, "Pills", "", false, 0, 1, 5, 7, 1, 6, 5, 2004, "", "");
  // Ten zero bytes after a valid list give a second block of 10 bytes, out of the 800 that the
  // message names.
  const std::string bytes = list.SaveToBytes() + std::string(10, '\0'); // a block cut short
  const TResult r = RunQvdata(dir, {"reminders", dir.Write("rem.dat", bytes)});
  EXPECT_EQ(r.status, 1);
  // Reminders read before the damage are still printed, even though the exit status is 1.
  EXPECT_EQ(r.out, "1\t2\t1\tDaily at 07:05 - Pills\n");
  EXPECT_EQ(r.err, "qvdata: The reminder file \"" + dir.File("rem.dat") +
                       "\" is damaged: 1 reminder read; reading stopped at block 2, cut short "
                       "after 10 of its 800 bytes.\n");
}

// A script sets reminders and takes them away; the organizer reads them as
// its own, with the title as the note's first line.
TEST(Qvdata, RemindersAddAndDelete) {
  TempDir dir;
  const std::string file = dir.File("rem.dat");
  // The reminder file does not exist yet, so the first add creates it. Each add prints the new id.
  const TResult added =
      RunQvdata(dir, {"reminders", file, "add", "--kind", "weekly", "--time", "18:30", "--weekday",
                      "3", "--title", "Choir", "--note", "Bring {the} scores"});
  EXPECT_EQ(added.status, 0) << added.err;
  EXPECT_EQ(added.out, "1\n");
  const TResult once = RunQvdata(dir, {"reminders", file, "add", "--kind", "once", "--time",
                                       "07:05", "--date", "2030-02-28", "--title", "Dentist"});
  EXPECT_EQ(once.out, "2\n") << once.err;
  // Reads the file back with the organizer's own list to show that qvdata wrote its format.
  TReminderList list;
  list.LoadFromFile(file);
  ASSERT_EQ(list.Count(), 2);
  EXPECT_EQ(list.Strings(0), "Weekly every Tuesday at 18:30 - Choir");
  EXPECT_EQ(list.GetFlag(0, rfEnabled), 1);
  // Braces in the note come back escaped as \{ and \}.
  EXPECT_NE(list.GetNote(0).find("Bring \\{the\\} scores"), std::string::npos) << list.GetNote(0);
  EXPECT_EQ(list.GetNumber(1, rnYear), 2030);
  EXPECT_EQ(list.GetNumber(1, rnDay), 28);

  EXPECT_EQ(RunQvdata(dir, {"reminders", file, "delete", "1"}).status, 0);
  list.LoadFromFile(file);
  ASSERT_EQ(list.Count(), 1);
  // Ids are not renumbered after a delete.
  EXPECT_EQ(list.GetId(0), 2);

  // By these cases, a missing --kind is reported as an invalid time, and every refused call leaves
  // the file as it was.
  struct Case {
    const char *name;
    std::vector<std::string> args;
    int status;
    const char *errStart;
  } cases[] = {
      {"unknown id", {"delete", "9"}, 1, "qvdata: no reminder has the id 9"},
      {"hour 25", {"add", "--kind", "daily", "--time", "25:00"}, 2, "qvdata: Invalid time!"},
      {"no kind", {"add", "--time", "07:00"}, 2, "qvdata: Invalid time!"},
      {"31 June",
       {"add", "--kind", "once", "--time", "07:00", "--date", "2030-06-31"},
       2,
       "qvdata: Invalid date!"},
      {"weekday 8",
       {"add", "--kind", "weekly", "--time", "07:00", "--weekday", "8"},
       2,
       "qvdata: the weekday"},
  };
  for (const Case &c : cases) {
    std::vector<std::string> args = {"reminders", file};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const TResult r = RunQvdata(dir, args);
    EXPECT_EQ(r.status, c.status) << c.name;
    EXPECT_EQ(r.err.rfind(c.errStart, 0), 0u) << c.name << ": " << r.err;
  }
  list.LoadFromFile(file);
  EXPECT_EQ(list.Count(), 1) << "nothing refused was written";

  // A damaged file is left as it is.
  const std::string damaged = dir.Read("rem.dat") + std::string(10, '\0');
  dir.Write("rem.dat", damaged);
  const TResult refused =
      RunQvdata(dir, {"reminders", file, "add", "--kind", "daily", "--time", "07:00"});
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.err.find("is damaged"), std::string::npos) << refused.err;
  EXPECT_EQ(dir.Read("rem.dat"), damaged);
}

} // namespace

namespace {

TEST(Qvdata, ImportAddsEntriesAndSavesUnderThePassword) {
  TempDir dir;
  const std::string notes = WriteNotes(dir, "notes.dat", "pw");
  // One row whose first field gives the caption and whose fields, the empty one included, become
  // body lines, followed by one empty row.
  dir.Write("a.csv", "Smith,\"Doe, John\",,555\r\n\r\n");
  const TResult r =
      RunQvdata(dir, {"import", notes, dir.File("a.csv"), "--format", "csv", "--password", "pw"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "Added 1 entry (read as UTF-8); 1 row without text made no entry.\n");
  const TResult text = RunQvdata(dir, {"text", notes, "--password", "pw"});
  EXPECT_EQ(text.out, "1\tShopping\nMilk\nBread\n\n2\tCaf\xC3\xA9\n\n\n3\tSmith\n"
                      "Smith\nDoe, John\n\n555\n");
}

TEST(Qvdata, ImportOfAWrongPasswordFileLeavesTheFile) {
  TempDir dir;
  const std::string notes = WriteNotes(dir, "notes.dat", "");
  const std::string before = dir.Read("notes.dat");
  WriteNotes(dir, "old.dat", "secret");
  // Importing from a file enciphered under another password fails and does not rewrite notes.dat.
  const TResult r = RunQvdata(dir, {"import", notes, dir.File("old.dat"), "--format", "dat"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "Invalid password for crypted file\n");
  EXPECT_EQ(dir.Read("notes.dat"), before);
}

TEST(Qvdata, VCardsInAndOut) {
  TempDir dir;
  dir.Write("in.vcf", "BEGIN:VCARD\r\nVERSION:2.1\r\nN:Lee;Ann\r\nFN:Ann Lee\r\n"
                      "TEL;CELL:+1 555\r\nEMAIL;INTERNET:ann@x.org\r\nEND:VCARD\r\n");
  // address.dat does not exist yet, so the import creates it.
  const TResult in =
      RunQvdata(dir, {"import", dir.File("address.dat"), dir.File("in.vcf"), "--format", "vcard"});
  EXPECT_EQ(in.status, 0) << in.err;
  EXPECT_EQ(in.out, "Added 1 entry (read as vCard).\n");
  const TResult out =
      RunQvdata(dir, {"export", dir.File("address.dat"), "--format", "vcard", dir.File("o.vcf")});
  EXPECT_EQ(out.status, 0) << out.err;
  // The export writes vCard 3.0: N gets five parts, the CELL type becomes TYPE=CELL, and EMAIL
  // loses its INTERNET type.
  EXPECT_EQ(dir.Read("o.vcf"), "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Ann Lee\r\nN:Lee;Ann;;;\r\n"
                               "TEL;TYPE=CELL:+1 555\r\nEMAIL:ann@x.org\r\n"
                               "END:VCARD\r\n");
}

TEST(Qvdata, RemindersToAndFromACalendar) {
  TempDir dir;
  dir.Write("in.ics", "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nSUMMARY:Gym\r\n"
                      "DTSTART:20240311T183000\r\nRRULE:FREQ=WEEKLY;BYDAY=MO,TH\r\nEND:VEVENT\r\n"
                      "BEGIN:VEVENT\r\nUID:x1\r\nSUMMARY:Course\r\nDTSTART:20240311T090000\r\n"
                      "RRULE:FREQ=WEEKLY;COUNT=10\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n");
  // The first event has two BYDAY days, and the second ends after a COUNT, which is refused with
  // its summary and UID.
  const TResult in =
      RunQvdata(dir, {"reminders", dir.File("rem.dat"), "import", dir.File("in.ics")});
  EXPECT_EQ(in.status, 0) << in.err;
  EXPECT_EQ(in.out, "Added 2 reminders; skipped 1.\n"
                    "Skipped Course (x1): it ends after 10 times\n");
  const TResult list = RunQvdata(dir, {"reminders", dir.File("rem.dat")});
  // The two-day event became one weekly reminder per day.
  EXPECT_EQ(list.out, "1\t3\t1\tWeekly every Monday at 18:30 - Gym\n"
                      "2\t3\t1\tWeekly every Thursday at 18:30 - Gym\n");
  const TResult out =
      RunQvdata(dir, {"reminders", dir.File("rem.dat"), "export", dir.File("out.ics")});
  EXPECT_EQ(out.status, 0) << out.err;
  EXPECT_EQ(out.out, "Exported 2 reminders to " + dir.File("out.ics") + ".\n");
  const std::string ics = dir.Read("out.ics");
  // The export writes one BYDAY day per reminder.
  EXPECT_NE(ics.find("RRULE:FREQ=WEEKLY;BYDAY=MO\r\n"), std::string::npos);
  EXPECT_NE(ics.find("RRULE:FREQ=WEEKLY;BYDAY=TH\r\n"), std::string::npos);
}

} // namespace
