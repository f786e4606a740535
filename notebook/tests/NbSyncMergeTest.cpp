// The merge of a folder with its data file as another device left it: each rule
// of a table of cases compared as entry dumps, then real files, plain and
// under a password, rewritten by a second list as a sync tool would bring them.
#include "notebook/NbSyncMerge.h"

#include "notebook/NbCrypt.h"
#include "notebook/NbData.h"
#include "notebook/NbStrongCipher.h"
#include "notebook/tests/CheapStrongCost.h"
#include "testsupport/TestSupport.h"

#include <gtest/gtest.h>

#include <string_view>

namespace {

// Entries written "id:title=content;" one after the other, in folder order.
void Fill(TNbDataList &list, std::string_view entries) {
  // Clearing folder 0 first makes each Fill replace what the list held. The test below relies on
  // this to turn one list from the base entries into this device's entries.
  list.Folders(0).Clear();
  while (!entries.empty()) {
    // An entry with no closing ';' runs to the end: find gives npos, substr takes the rest, and
    // the prefix removed at the bottom is then the whole view, which ends the loop.
    const std::size_t end = entries.find(';');
    const std::string_view entry = entries.substr(0, end);
    const std::size_t colon = entry.find(':'), equals = entry.find('=');
    // The id is everything before the first ':', the title lies between it and the first '=', and
    // the content is all that follows. "2:B=b" gives colon 1 and equals 3, so id "2", title "B"
    // and content "b". A title cannot hold '=', but a content can.
    list.PutEntry(std::string(entry.substr(0, colon)),
                  std::string(entry.substr(colon + 1, equals - colon - 1)), nbmKeep, 0, 0,
                  std::string(entry.substr(equals + 1)));
    entries.remove_prefix(end == std::string_view::npos ? entries.size() : end + 1);
  }
}

// Writes entries in the same "id:title=content;" form that Fill reads, so a case states its inputs
// and its expected folder in one notation.
std::string Dump(const TNbData &folder) {
  std::string out;
  for (int i = 0; i < folder.Count(); ++i) {
    const TNbObject &entry = *folder.Items(i);
    // A loaded content carries the line end a save trims.
    std::string content = entry.Content.Str();
    while (!content.empty() && (content.back() == '\n' || content.back() == '\r'))
      content.pop_back();
    out += entry.Id() + ":" + entry.Title + "=" + content + ";";
  }
  return out;
}

// Each list of the report comes out comma-joined in its own brackets, an empty one as "[]", so the
// order of the ids within a list is part of what a case checks.
std::string Dump(const TNbSyncReport &report) {
  const auto ids = [](const std::vector<std::string> &list) {
    std::string out;
    for (const auto &id : list)
      out += (out.empty() ? "" : ",") + id;
    return out;
  };
  return "taken[" + ids(report.Taken) + "] added[" + ids(report.Added) + "] deleted[" +
         ids(report.Deleted) + "] conflicts[" + ids(report.Conflicts) + "]";
}

// base, mine and theirs are folders in Fill's form: the common ancestor, this device's folder and
// the other device's. The ids in skip are handed both to the base and to the merge.
struct MergeCase {
  const char *name;
  const char *base, *mine, *theirs;
  const char *merged;
  const char *report;
  std::vector<std::string> skip = {};
};

class NbSyncMergeCases : public testing::TestWithParam<MergeCase> {};

TEST_P(NbSyncMergeCases, Merged) {
  const MergeCase &c = GetParam();
  TNbDataList list, other;
  Fill(list, c.base);
  TNbSyncBase base;
  // The base is taken from the base entries, with an empty stamp, before the same list is refilled
  // with this device's entries.
  base.Take(list.Folders(0), {}, c.skip);
  Fill(list, c.mine);
  // Cleared after the refill so that the last check sees only what the merge itself set.
  list.Folders(0).Modified = false;
  Fill(other, c.theirs);
  const TNbSyncReport report = NbSyncMerge(list, 0, base, other.Folders(0), c.skip);
  EXPECT_EQ(Dump(list.Folders(0)), c.merged);
  EXPECT_EQ(Dump(report), c.report);
  // In every row, the folder counts as modified exactly when the report says something changed.
  EXPECT_EQ(list.Folders(0).Modified, report.Changed());
}

// Each row is base, mine, theirs, the expected folder and the expected report. An id from the
// other side that clashes with a new one here moves to the next free number: two new entries under
// 2 leave theirs as 3. A conflicting copy takes an id past all ids on both sides: 3 past their new
// 2, and 10 past this side's 9 in EveryRuleAtOnce. A diary id keeps its date and takes the next
// suffix, -3 after -2. Entries from there are appended after this device's, whatever their place
// there.
const MergeCase kMergeCases[] = {
    {"NothingChanged", "1:A=a;2:B=b;", "1:A=a;2:B=b;", "1:A=a;2:B=b;", "1:A=a;2:B=b;",
     "taken[] added[] deleted[] conflicts[]"},
    {"ChangedThereOnlyIsTaken", "1:A=a;2:B=b;", "1:A=a;2:B=b;", "1:A=a2;2:B=b;", "1:A=a2;2:B=b;",
     "taken[1] added[] deleted[] conflicts[]"},
    {"TitleChangedThereIsAChange", "1:A=a;", "1:A=a;", "1:Z=a;", "1:Z=a;",
     "taken[1] added[] deleted[] conflicts[]"},
    {"ChangedHereOnlyStays", "1:A=a;2:B=b;", "1:A=mine;2:B=b;", "1:A=a;2:B=b;", "1:A=mine;2:B=b;",
     "taken[] added[] deleted[] conflicts[]"},
    {"ChangedAlikeOnBothSides", "1:A=a;", "1:A=same;", "1:A=same;", "1:A=same;",
     "taken[] added[] deleted[] conflicts[]"},
    {"ChangedOnBothSidesKeepsBoth", "1:A=a;2:B=b;", "1:A=mine;2:B=b;", "1:A=theirs;2:B=b;",
     "1:A=mine;2:B=b;3:A (conflicting copy from another device)=theirs;",
     "taken[] added[] deleted[] conflicts[3]"},
    {"AddedHereStays", "1:A=a;", "1:A=a;2:N=new;", "1:A=a;", "1:A=a;2:N=new;",
     "taken[] added[] deleted[] conflicts[]"},
    {"AddedThereIsAppended", "1:A=a;", "1:A=a;", "5:T=there;1:A=a;", "1:A=a;5:T=there;",
     "taken[] added[5] deleted[] conflicts[]"},
    {"AddedOnBothSidesUnderOneIdRenumbersTheirs", "1:A=a;", "1:A=a;2:M=mine;", "1:A=a;2:T=theirs;",
     "1:A=a;2:M=mine;3:T=theirs;", "taken[] added[3] deleted[] conflicts[]"},
    {"AddedAlikeOnBothSidesIsOne", "1:A=a;", "1:A=a;2:N=n;", "1:A=a;2:N=n;", "1:A=a;2:N=n;",
     "taken[] added[] deleted[] conflicts[]"},
    {"DeletedThereUnchangedHereGoes", "1:A=a;2:B=b;", "1:A=a;2:B=b;", "1:A=a;", "1:A=a;",
     "taken[] added[] deleted[2] conflicts[]"},
    {"DeletedHereUnchangedThereStaysDeleted", "1:A=a;2:B=b;", "1:A=a;", "1:A=a;2:B=b;", "1:A=a;",
     "taken[] added[] deleted[] conflicts[]"},
    {"DeletedThereChangedHereStays", "1:A=a;2:B=b;", "1:A=a;2:B=mine;", "1:A=a;", "1:A=a;2:B=mine;",
     "taken[] added[] deleted[] conflicts[]"},
    {"DeletedHereChangedThereComesBack", "1:A=a;2:B=b;", "1:A=a;", "1:A=a;2:B=theirs;",
     "1:A=a;2:B=theirs;", "taken[] added[2] deleted[] conflicts[]"},
    {"DeletedOnBothSides", "1:A=a;2:B=b;", "1:A=a;", "1:A=a;", "1:A=a;",
     "taken[] added[] deleted[] conflicts[]"},
    {"ConflictingCopyTakesAnIdPastTheirNewOnes", "1:A=a;", "1:A=mine;", "1:A=theirs;2:N=new;",
     "1:A=mine;2:N=new;3:A (conflicting copy from another device)=theirs;",
     "taken[] added[2] deleted[] conflicts[3]"},
    {"DiaryDayKeepsItsDateInTheCopysId", "2024/06/01:D=a;2024/06/01-2:X=x;",
     "2024/06/01:D=mine;2024/06/01-2:X=x;", "2024/06/01:D=theirs;2024/06/01-2:X=x;",
     "2024/06/01:D=mine;2024/06/01-2:X=x;2024/06/01-3:D (conflicting copy from another "
     "device)=theirs;",
     "taken[] added[] deleted[] conflicts[2024/06/01-3]"},
    {"SkippedEntryIsNeitherDeletedNorTaken",
     "1:A=a;",
     "h:Help=built in;1:A=a;",
     "1:A=a;h:H=file;",
     "h:Help=built in;1:A=a;h-2:H=file;",
     "taken[] added[h-2] deleted[] conflicts[]",
     {"h"}},
    {"EveryRuleAtOnce", "1:A=a;2:B=b;3:C=c;4:D=d;", "1:A=mine;2:B=b;3:C=c;4:D=mine;9:N=new here;",
     "1:A=a;2:B=theirs;4:D=theirs;7:T=new there;",
     "1:A=mine;2:B=theirs;4:D=mine;9:N=new here;7:T=new there;"
     "10:D (conflicting copy from another device)=theirs;",
     "taken[2] added[7] deleted[3] conflicts[10]"},
};

// Each row's name becomes its test name, so names must be unique and made only of letters, digits
// and underscores, as gtest requires.
INSTANTIATE_TEST_SUITE_P(Rules, NbSyncMergeCases, testing::ValuesIn(kMergeCases),
                         [](const auto &row) { return std::string(row.param.name); });

TEST(NbEntryFingerprint, LoadedEntryMatchesTheEntryItWasSavedFrom) {
  TempDir dir;
  TNbDataList list;
  // The content has RTF and trailing blanks and the entry has a colour, so the fingerprint must
  // come out the same after whatever saving and loading do to these.
  Fill(list, "1:A={\\rtf1 a}  ;");
  list.Folders(0).Items(0)->Color = 0x00FF8000;
  const std::uint64_t saved = NbEntryFingerprint(*list.Folders(0).Items(0));
  ASSERT_TRUE(list.SaveFolder(dir.File("n.dat"), {}, 0));
  TNbDataList read;
  read.LoadFolder(dir.File("n.dat"), 0);
  EXPECT_EQ(NbEntryFingerprint(*read.Folders(0).Items(0)), saved);
  // Changing only the colour must change the fingerprint, so the colour is part of it.
  read.Folders(0).Items(0)->Color = 0;
  EXPECT_NE(NbEntryFingerprint(*read.Folders(0).Items(0)), saved);
}

TEST(QVFileStamp, RenameOverTheFileIsSeenEvenAtTheSameSizeAndTime) {
  TempDir dir;
  // Both files hold four bytes and are written moments apart, so size and time alone may match;
  // the stamp taken after the rename must still differ.
  const std::string path = dir.Write("n.dat", "1234");
  const TQVFileStamp before = QVFileStamp(path);
  EXPECT_TRUE(before.Exists);
  EXPECT_EQ(before.Size, 4u);
  dir.Write("n.dat.new", "5678");
  ASSERT_EQ(std::rename(dir.File("n.dat.new").c_str(), path.c_str()), 0);
  EXPECT_NE(QVFileStamp(path), before);
  // A missing file gives a stamp with Exists false rather than an error.
  EXPECT_FALSE(QVFileStamp(dir.File("none.dat")).Exists);
}

// A data file in a folder that a sync tool also writes: this device has the
// list loaded, "the other device" is a second list on the same file.
class NbSyncWithFileTest : public testing::Test {
protected:
  void Write(const char *entries, const std::string &password = {},
             TNbCipher cipher = TNbCipher::Legacy) {
    // Saves through a list of its own, standing for the other device writing the shared file; the
    // cipher matters only together with a password.
    TNbDataList writer;
    writer.Password = password;
    writer.Cipher = cipher;
    Fill(writer, entries);
    ASSERT_TRUE(writer.SaveFolder(path, {}, 0));
  }
  // This device loads the file, as a module does, base taken first.
  void Load(const std::string &password = {}) {
    mine.Password = password;
    // The stamp is read before the load, so a write landing between the two leaves the base with
    // an older stamp than the file and is seen at the next look.
    const TQVFileStamp stamp = QVFileStamp(path);
    mine.LoadFolder(path, 0);
    base.Take(mine.Folders(0), stamp);
  }
  std::string FileDump(const std::string &password = {}) {
    // Reads the file through a fresh list, apart from this device's loaded folder.
    TNbDataList read;
    read.Password = password;
    read.LoadFolder(path, 0);
    return Dump(read.Folders(0));
  }

  // dir is declared before path because path is initialised from dir, and members are initialised
  // in declaration order.
  TempDir dir;
  std::string path = dir.File("notes.dat");
  TNbDataList mine;
  TNbSyncBase base;
};

TEST_F(NbSyncWithFileTest, FileUntouchedOrRewrittenAlikeIsNoChange) {
  Write("1:A=a;2:B=b;");
  Load();
  EXPECT_FALSE(NbSyncWithFile(mine, 0, path, base).Changed());
  Write("1:A=a;2:B=b;"); // the sync tool brings the same entries back
  // Rewriting the same entries gives the file a new stamp, yet the sync reports nothing.
  // Afterwards the base holds the new stamp, so the same file is not merged again.
  EXPECT_NE(QVFileStamp(path), base.Stamp());
  EXPECT_FALSE(NbSyncWithFile(mine, 0, path, base).Changed());
  EXPECT_EQ(QVFileStamp(path), base.Stamp());
  EXPECT_FALSE(mine.Folders(0).Modified);
}

TEST_F(NbSyncWithFileTest, UnmodifiedFolderBecomesTheFileAndStaysUnmodified) {
  Write("1:A=a;2:B=b;3:C=c;");
  Load();
  Write("1:A=a;2:B=there;4:D=d;");
  const TNbSyncReport report = NbSyncWithFile(mine, 0, path, base);
  EXPECT_EQ(Dump(report), "taken[2] added[4] deleted[3] conflicts[]");
  // With no local edits the folder takes the file's state: 2 replaced, 4 added, 3 removed. Being
  // now the same as the file, it stays unmodified.
  EXPECT_EQ(Dump(mine.Folders(0)), "1:A=a;2:B=there;4:D=d;");
  EXPECT_FALSE(mine.Folders(0).Modified);
  // The file as read is the base now: the next look finds nothing new.
  EXPECT_FALSE(NbSyncWithFile(mine, 0, path, base).Changed());
}

TEST_F(NbSyncWithFileTest, BothDevicesEditsReachTheFileAndNothingIsLost) {
  Write("1:A=a;2:B=b;3:C=c;");
  Load();
  Write("1:A=there;2:B=b;3:C=c;5:E=added there;");
  mine.PutEntry("2", "B", nbmReplace, 0, 0, "here");
  mine.PutEntry("3", "C", nbmReplace, 0, 0, "mine");
  mine.PutEntry("4", "D", nbmKeep, 0, 0, "added here");
  // The local edits to 2 and 3 and the new entry 4 are not in the file. The report lists only what
  // came from the file, 1 taken and 5 added, and the folder is marked modified because it must
  // still be saved back.
  EXPECT_EQ(Dump(NbSyncWithFile(mine, 0, path, base)), "taken[1] added[5] deleted[] conflicts[]");
  EXPECT_TRUE(mine.Folders(0).Modified);
  // The save writes the merged folder, so the file then holds both sides' changes.
  ASSERT_TRUE(mine.SaveFolder(path, {}, 0));
  EXPECT_EQ(FileDump(), "1:A=there;2:B=here;3:C=mine;4:D=added here;5:E=added there;");
  // Merged once: a second look before the base is retaken adds no copies.
  EXPECT_FALSE(NbSyncWithFile(mine, 0, path, base).Changed());
}

TEST_F(NbSyncWithFileTest, ConflictUnderPasswordKeepsBothAndTheCipher) {
  const TCheapStrongCost cost;
  // Both ciphers run on the same file; each pass rewrites it, reloads it and retakes the base.
  for (const TNbCipher cipher : {TNbCipher::Legacy, TNbCipher::Strong}) {
    SCOPED_TRACE(cipher == TNbCipher::Strong ? "strong" : "legacy");
    Write("1:A=a;2:B=b;", "pw", cipher);
    Load("pw");
    // Load sets only the password, so the cipher this device saves with is set here.
    mine.Cipher = cipher;
    Write("1:A=a;2:B=there;", "pw", cipher);
    mine.PutEntry("2", "B", nbmReplace, 0, 0, "here");
    // Both sides changed entry 2, so theirs is kept as copy 3 next to this device's text.
    EXPECT_EQ(Dump(NbSyncWithFile(mine, 0, path, base)), "taken[] added[] deleted[] conflicts[3]");
    ASSERT_TRUE(mine.SaveFolder(path, {}, 0));
    EXPECT_EQ(FileDump("pw"), "1:A=a;2:B=here;3:B (conflicting copy from another device)=there;");
    const std::string bytes = dir.Read("notes.dat");
    // The saved file's format follows the folder's cipher: it is strong only when Strong was
    // chosen.
    EXPECT_EQ(NbIsStrongFile(bytes.data(), bytes.size()), cipher == TNbCipher::Strong);
  }
}

TEST_F(NbSyncWithFileTest, FileUnderAnotherPasswordIsRefusedAndNothingChanges) {
  Write("1:A=a;", "old");
  Load("old");
  Write("1:A=there;", "new");
  mine.PutEntry("1", "A", nbmReplace, 0, 0, "here");
  // Kept to show that a refused read leaves the base as it was.
  const TQVFileStamp loaded = base.Stamp();
  try {
    NbSyncWithFile(mine, 0, path, base);
    ADD_FAILURE() << "read under the old password";
  } catch (const ENbDataCrypt &e) {
    EXPECT_STREQ(e.what(), "Invalid password for crypted file");
  }
  // The local edit survives when the file cannot be read.
  EXPECT_EQ(Dump(mine.Folders(0)), "1:A=here;");
  EXPECT_EQ(base.Stamp(), loaded);
}

TEST_F(NbSyncWithFileTest, VanishedFileDeletesNothing) {
  Write("1:A=a;2:B=b;");
  Load();
  // A vanished file is not read as a file with no entries: nothing is deleted and no change is
  // reported.
  ASSERT_EQ(std::remove(path.c_str()), 0);
  EXPECT_FALSE(NbSyncWithFile(mine, 0, path, base).Changed());
  EXPECT_EQ(Dump(mine.Folders(0)), "1:A=a;2:B=b;");
}

TEST_F(NbSyncWithFileTest, FileMadeThereWhileNoneWasHereIsTaken) {
  Load(); // no file yet
  mine.PutEntry("1", "A", nbmKeep, 0, 0, "here");
  Write("1:A=there;");
  // The base was taken before any entry existed here, so entry 1 counts as new on both sides under
  // one id. Theirs is renumbered 2 and listed as added, not as a conflict.
  EXPECT_EQ(Dump(NbSyncWithFile(mine, 0, path, base)), "taken[] added[2] deleted[] conflicts[]");
  EXPECT_EQ(Dump(mine.Folders(0)), "1:A=here;2:A=there;");
}

} // namespace
