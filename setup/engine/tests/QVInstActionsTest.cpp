// The actions of installation objects on real files, desktop entries,
// registries and profile files in a private home.
#include "setup/engine/QVInstActions.h"

#include "foundation/QVHost.h"
#include "foundation/QVRegistry.h"
#include "foundation/QVStrings.h"
#include "setup/engine/QVInstObject.h"
#include "setup/engine/tests/EngineTestSupport.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

// Lines holds the object's text lines, separated by CRLF in these tests; the other fields default
// to 0.
TQVInstallObject Obj(std::string lines, std::uint8_t option = 0, std::uint32_t value = 0,
                     std::int32_t fileIndex = 0) {
  TQVInstallObject o;
  o.Lines = std::move(lines);
  o.Option = option;
  o.Value = value;
  o.FileIndex = fileIndex;
  return o;
}

// Runs one action number on the object with an empty third argument and returns what the action
// reports.
bool Act(int action, const TQVInstallObject &o) {
  return RunInstallAction(action, o, {});
}

class QVInstActionsTest : public ::testing::Test {
protected:
  EngineHome home;
  // R turns a path relative to the private home into a full path.
  std::string R(const std::string &rel) { return home.Root() + rel; }
};

// Action 1 makes a folder together with its parents, action 2 removes a folder only when it is
// empty, and action 4 deletes a file.
TEST_F(QVInstActionsTest, DirectoriesAndFileDeletion) {
  EXPECT_TRUE(Act(1, Obj(R("a/b/c/"))));
  EXPECT_TRUE(fs::is_directory(R("a/b/c")));
  home.Write("a/b/c/x.hlp", "h");
  home.Write("a/b/c/x.GID", "g");
  EXPECT_FALSE(Act(2, Obj(R("a/b/c/")))) << "a folder with files is not removed";
  // Deleting x.hlp also removes x.GID with the same base name, even though its extension is in
  // another case.
  EXPECT_TRUE(Act(4, Obj(R("a/b/c/x.hlp"))));
  EXPECT_FALSE(fs::exists(R("a/b/c/x.GID"))) << "help index goes with its help file";
  EXPECT_TRUE(Act(4, Obj(R("a/b/c/missing")))) << "a missing file counts as deleted";
  EXPECT_TRUE(Act(2, Obj(R("a/b/c/"))));
  EXPECT_FALSE(Act(1, Obj(""))) << "no directory line";
}

TEST_F(QVInstActionsTest, DeletingALinkLeavesItsTarget) {
  home.Write("outside.txt", "keep");
  fs::create_directories(R("inst"));
  fs::create_symlink(R("outside.txt"), R("inst/link.txt"));
  fs::create_directories(R("elsewhere"));
  home.Write("elsewhere/data.txt", "keep");
  fs::create_directory_symlink(R("elsewhere"), R("inst/sub"));
  // Action 4 on a link removes the link and leaves the file it points to.
  EXPECT_TRUE(Act(4, Obj(R("inst/link.txt"))));
  // Action 6 takes masks and a folder with file index 1 and walks the folder, but it does not
  // enter the sub link, so elsewhere/data.txt stays.
  TQVInstallObject masks = Obj("*.*\r\n" + R("inst"), 0, 0, 1);
  EXPECT_TRUE(Act(6, masks));
  EXPECT_EQ(home.Dir().Read("outside.txt"), "keep");
  EXPECT_EQ(home.Dir().Read("elsewhere/data.txt"), "keep") << "a linked folder is not entered";
}

TEST_F(QVInstActionsTest, CopyWithMasksRenameAndExtensions) {
  home.Write("src/a.txt", "A");
  home.Write("src/b.DAT", "B");
  home.Write("src/c.bin", "C");
  home.Write("src/sub/d.txt", "D");
  // Action 5 takes masks separated by semicolons, then the destination, then the source, and
  // copies from sub-folders as well: a.txt, b.DAT and sub/d.txt are copied, c.bin is not.
  EXPECT_TRUE(Act(5, Obj("*.txt;*.dat\r\n" + R("dst") + "\r\n" + R("src"), 0, 0, 1)));
  EXPECT_EQ(home.Dir().Read("dst/a.txt"), "A");
  EXPECT_EQ(home.Dir().Read("dst/b.DAT"), "B") << "masks match in either case";
  EXPECT_FALSE(fs::exists(R("dst/c.bin")));
  EXPECT_EQ(home.Dir().Read("dst/sub/d.txt"), "D");
  // Action 8 takes a folder, the new extension and the old one, and renames through the
  // sub-folders: a.txt becomes a.old and sub/d.txt becomes sub/d.old.
  EXPECT_TRUE(Act(8, Obj(R("dst") + "\r\n.old\r\n.txt", 0, 0, 1)));
  EXPECT_TRUE(fs::exists(R("dst/a.old")));
  EXPECT_TRUE(fs::exists(R("dst/sub/d.old")));
  home.Write("dst/new.txt", "in the way");
  // Action 7 takes the target and then the source, and replaces the existing new.txt with the
  // content of a.old, which is A.
  EXPECT_TRUE(Act(7, Obj(R("dst/new.txt") + "\r\n" + R("dst/a.old"))));
  EXPECT_EQ(home.Dir().Read("dst/new.txt"), "A");
  // Deleting by masks removes files down the tree but leaves the emptied sub folder in place.
  EXPECT_TRUE(Act(6, Obj("*.old;*.txt;*.dat\r\n" + R("dst"), 0, 0, 1)));
  EXPECT_TRUE(fs::is_empty(R("dst/sub")));
}

TEST_F(QVInstActionsTest, CopySliceOfAFile) {
  home.Write("setup", "PROGRAMpackage");
  // With file index -1, action 3 copies part of a file, reading the target, source, offset and
  // length lines. Offset 0 with length 7 of PROGRAMpackage gives PROGRAM, and length 0 at offset 7
  // takes the rest, package.
  EXPECT_TRUE(Act(3, Obj(R("out") + "\r\n" + R("setup") + "\r\n0\r\n7", 0, 0, -1)));
  EXPECT_EQ(home.Dir().Read("out"), "PROGRAM");
  EXPECT_TRUE(Act(3, Obj(R("rest") + "\r\n" + R("setup") + "\r\n7\r\n0", 0, 0, -1)));
  EXPECT_EQ(home.Dir().Read("rest"), "package");
  // A missing source, or a target folder that does not exist, throws instead of returning false.
  EXPECT_THROW(Act(3, Obj(R("x") + "\r\n" + R("missing"), 0, 0, -1)), EQVInstFileCreateError);
  EXPECT_THROW(Act(3, Obj(R("nofolder/x") + "\r\n" + R("setup"), 0, 0, -1)),
               EQVInstFileCreateError);
}

TEST_F(QVInstActionsTest, OverwriteRules) {
  home.Write("src", "new");
  struct Case {
    const char *name;
    std::uint8_t option;
    bool answer;
    bool result;
    const char *content;
    int questions;
  } cases[] = {
      {"0 replaces silently", 0, false, true, "new", 0},
      {"7 keeps and is not recorded", 7, false, false, "old", 0},
      {"8 asks, yes", 8, true, true, "new", 1},
      {"8 asks, no", 8, false, false, "old", 1},
      {"9 replaces the older file", 9, false, true, "new", 0},
      {"11 keeps", 11, false, false, "old", 0},
  };
  for (const Case &c : cases) {
    home.Write("target", "old");
    int questions = 0;
    std::string caption, text;
    // Declared inside the loop body, the restorer is destroyed at the end of each case.
    TQVHostRestorer restore;
    // The replaced dialog counts the questions, keeps the caption and text, and answers yes or no
    // as the case says.
    Host().MessageDialog = [&](const std::string &m, const std::string &t, int,
                               const TQVMsgButtons &, int) {
      ++questions;
      caption = t;
      text = m;
      return c.answer ? mrYes : mrNo;
    };
    // The target is made 48 hours older than the source, so option 9 sees the source as newer and
    // replaces the target.
    fs::last_write_time(R("target"), fs::last_write_time(R("src")) - std::chrono::hours(48));
    // The result tells whether the file was written: with option 7, option 11, or an answer of no,
    // it is false and the old content remains.
    EXPECT_EQ(Act(3, Obj(R("target") + "\r\n" + R("src"), c.option, 0, -1)), c.result) << c.name;
    EXPECT_EQ(home.Dir().Read("target"), c.content) << c.name;
    EXPECT_EQ(questions, c.questions) << c.name;
    if (questions) {
      EXPECT_EQ(caption, "Confirm Overwrite");
      EXPECT_EQ(text.rfind("Would you like to replace existing file\r\n" + R("target") +
                               "\r\nversion: 0.0.0.0 modified on ",
                           0),
                0u)
          << text;
    }
  }
  fs::remove(R("target"));
  EXPECT_TRUE(Act(3, Obj(R("target") + "\r\n" + R("src"), 7, 0, -1)))
      << "a missing target is written";
}

TEST_F(QVInstActionsTest, ShortcutsAsDesktopEntries) {
  // Shortcut lines are the name, the description, the target, the parameters and the working
  // folder. Option 2 with value 2 places it in the group folder, and option 1 with value 0 places
  // it on the desktop.
  TQVInstallObject link =
      Obj("Quorvane Penwick/Penwick.lnk\r\nOrganizer\r\n/opt/p/penwick\r\n/A\r\n/opt/p", 2, 2);
  TQVInstallObject desk = Obj("Penwick.lnk\r\nOrganizer\r\n/opt/p/penwick\r\n\r\n/opt/p", 1, 0);
  desk.Value = 0;
  // Action 9 with value 2 makes the group folder, and action 10 removes it again.
  TQVInstallObject folder = Obj("Quorvane Penwick");
  folder.Value = 2;
  EXPECT_TRUE(Act(9, folder));
  EXPECT_TRUE(Act(11, link));
  const std::string entry =
      home.Dir().Read("home/.local/share/applications/Quorvane Penwick/Penwick.desktop");
  EXPECT_NE(entry.find("Exec=/opt/p/penwick /A"), std::string::npos) << entry;
  // After the group shortcut is made, the launch path holds its target.
  EXPECT_EQ(InstallGlobals().LaunchPath, "/opt/p/penwick");
  InstallGlobals().DesktopShortcut = false;
  EXPECT_FALSE(Act(11, desk)) << "no desktop shortcut unless asked for";
  EXPECT_FALSE(fs::exists(R("home/Desktop/Penwick.desktop")));
  InstallGlobals().DesktopShortcut = true;
  EXPECT_TRUE(Act(11, desk));
  EXPECT_TRUE(fs::exists(R("home/Desktop/Penwick.desktop")));
  // Three lines are fewer than a shortcut needs, so the action fails.
  EXPECT_FALSE(Act(11, Obj("x.lnk\r\ntoo few\r\nlines", 0, 2)));
  // Action 12 removes both shortcuts, which leaves the group folder empty for action 10.
  EXPECT_TRUE(Act(12, desk));
  EXPECT_TRUE(Act(12, link));
  EXPECT_TRUE(Act(10, folder));
  EXPECT_FALSE(fs::exists(R("home/.local/share/applications/Quorvane Penwick")));
}

TEST_F(QVInstActionsTest, RegistryValueTypes) {
  const std::string key = "Software\\Quorvane\\Test";
  // Value holds the root key; action 15 writes a value only into an existing key, and action 13
  // creates that key.
  EXPECT_FALSE(Act(15, Obj(key + "\r\nS\r\nx", 14, HKEY_CURRENT_USER))) << "key must exist first";
  EXPECT_TRUE(Act(13, Obj(key, 0, HKEY_CURRENT_USER)));
  struct Case {
    const char *name;
    std::uint8_t option;
    const char *data;
  } cases[] = {{"Bool", 13, "True"}, {"Str", 14, "text"}, {"Float", 15, "2.25"},
               {"Neg", 15, "-1.5"},  {"Int", 16, "-42"},  {"Days", 17, "45000"},
               {"Time", 18, "25"},   {"Money", 19, "3.5"}};
  // Options 13 to 19 choose the value type. Time written as 25 reads back as 0.25, while Days
  // written as 45000 reads back unchanged.
  for (const Case &c : cases)
    EXPECT_TRUE(Act(15, Obj(key + "\r\n" + c.name + "\r\n" + c.data, c.option, HKEY_CURRENT_USER)))
        << c.name;
  TQVRegistry reg;
  reg.SetRootKey(HKEY_CURRENT_USER);
  ASSERT_TRUE(reg.OpenKey("\\" + key, false));
  EXPECT_TRUE(reg.ReadBool("Bool"));
  EXPECT_EQ(reg.ReadString("Str"), "text");
  EXPECT_DOUBLE_EQ(reg.ReadFloat("Float"), 2.25);
  EXPECT_DOUBLE_EQ(reg.ReadFloat("Neg"), -1.5);
  EXPECT_EQ(reg.ReadInteger("Int"), -42);
  EXPECT_DOUBLE_EQ(reg.ReadDateTime("Days"), 45000.0);
  EXPECT_DOUBLE_EQ(reg.ReadDateTime("Time"), 0.25);
  EXPECT_DOUBLE_EQ(reg.ReadFloat("Money"), 3.5);
  // 20 to 26 write only missing values, and report only what they wrote.
  EXPECT_FALSE(Act(15, Obj(key + "\r\nStr\r\nother", 21, HKEY_CURRENT_USER)));
  EXPECT_EQ(reg.ReadString("Str"), "text");
  // Fresh is missing, so option 23 writes it as the integer 7 and reports success.
  EXPECT_TRUE(Act(15, Obj(key + "\r\nFresh\r\n7", 23, HKEY_CURRENT_USER)));
  EXPECT_EQ(reg.ReadInteger("Fresh"), 7);
  EXPECT_FALSE(Act(15, Obj(key + "\r\nX\r\n1", 12, HKEY_CURRENT_USER))) << "unknown type";
  // A key that still holds values is not deleted.
  EXPECT_FALSE(Act(14, Obj(key, 0, HKEY_CURRENT_USER)));
  for (const char *name : {"Bool", "Str", "Float", "Neg", "Int", "Days", "Time", "Money", "Fresh"})
    EXPECT_TRUE(Act(16, Obj(key + "\r\n" + name, 0, HKEY_CURRENT_USER))) << name;
  reg.CloseKey();
  // Once action 16 has deleted all nine values, the empty key can be removed.
  EXPECT_TRUE(Act(14, Obj(key, 0, HKEY_CURRENT_USER)));
  EXPECT_FALSE(reg.KeyExists("\\" + key));
  EXPECT_TRUE(Act(16, Obj(key + "\r\nGone", 0, HKEY_CURRENT_USER))) << "missing key counts as done";
  EXPECT_FALSE(Act(13, Obj(key, 0, 0x12345678))) << "unknown root";
}

TEST_F(QVInstActionsTest, ProfilesProgramsAndNoOps) {
  const std::string ini = R("p.ini");
  // Option 27 writes one key from the section, key, value and file lines; option 28 writes a whole
  // section, with its entries between the section line and the file line.
  EXPECT_TRUE(Act(18, Obj("Main\r\nPath\r\n/opt/x\r\n" + ini, 27)));
  EXPECT_TRUE(Act(18, Obj("Fonts\r\na=1\r\nb=2\r\n" + ini, 28)));
  EXPECT_EQ(home.Dir().Read("p.ini"), "[Main]\r\nPath=/opt/x\r\n[Fonts]\r\na=1\r\nb=2\r\n");
  // Option 29 needs no file line; it writes to win.ini under the home's .config/quorvane folder.
  EXPECT_TRUE(Act(18, Obj("Sys\r\nk\r\nv", 29)));
  EXPECT_EQ(home.Dir().Read("home/.config/quorvane/win.ini"), "[Sys]\r\nk=v\r\n");
  EXPECT_FALSE(Act(18, Obj("Main\r\nPath\r\nx", 27))) << "no file line";
  // Option 3 with value 97 succeeds without any file line.
  TQVInstallObject sysParam = Obj("1\r\n0", 3, 97);
  EXPECT_TRUE(Act(18, sysParam));
  // Action 19 with value 26 needs two lines; with one line it fails.
  EXPECT_TRUE(Act(19, Obj("0\r\n0", 0, 26)));
  EXPECT_FALSE(Act(19, Obj("0", 0, 26)));
  // Actions 0 and 20 to 23 do nothing and report success, while 24 fails.
  for (int a : {0, 20, 21, 22, 23})
    EXPECT_TRUE(Act(a, Obj(""))) << a;
  EXPECT_FALSE(Act(24, Obj("")));

  // Action 17 runs the program on line one with line two as its parameters; here the shell writes
  // ran.txt.
  EXPECT_TRUE(Act(17, Obj("/bin/sh\r\n-c \"echo ran > '" + R("ran.txt") + "'\"\r\n")));
  EXPECT_EQ(home.Dir().Read("ran.txt"), "ran\n");
  EXPECT_FALSE(Act(17, Obj(R("no-such-program"))));
  // With option 2 the call succeeds for a program path the test never creates, and line two is
  // kept as the launch parameters.
  EXPECT_TRUE(Act(17, Obj("/opt/p/penwick\r\n/A\r\n/opt/p", 2)));
  EXPECT_EQ(InstallGlobals().LaunchParameters, "/A");
}

// What an object may create, for the folders that uninstalling removes again
// when empty: a Run value of the current user lives in the autostart folder.
TEST_F(QVInstActionsTest, CreatedPathsIncludeTheAutostartFolder) {
  const std::string autostart = home.Root() + "home/.config/autostart/";
  const std::string run = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";
  // Only a current-user Run value maps to a created path, an entry in the autostart folder,
  // whatever the case of the key name; other keys, the machine root and deletions give no path.
  const struct {
    const char *name;
    int action;
    TQVInstallObject object;
    std::string path;
  } cases[] = {
      {"folder", 1, Obj(R("a/b/")), R("a/b")},
      {"file", 3, Obj(R("a/f.txt")), R("a/f.txt")},
      {"Run value", 15, Obj(run + "\r\nPenwick\r\npenwick /a", 14, HKEY_CURRENT_USER),
       autostart + "entry"},
      {"Run value, other case", 15,
       Obj("software\\microsoft\\windows\\currentversion\\run\r\nX\r\nx", 14, HKEY_CURRENT_USER),
       autostart + "entry"},
      {"another key", 15, Obj("Software\\Quorvane\r\nX\r\nx", 14, HKEY_CURRENT_USER), ""},
      {"the machine's Run key", 15, Obj(run + "\r\nX\r\nx", 14, HKEY_LOCAL_MACHINE), ""},
      {"deleting a Run value", 16, Obj(run + "\r\nX", 0, HKEY_CURRENT_USER), ""},
  };
  for (auto c : cases) {
    SCOPED_TRACE(c.name);
    // c is a copy, so its Action can be set here; CreatedPathOf reads the action from the object
    // itself.
    c.object.Action = static_cast<std::uint8_t>(c.action);
    EXPECT_EQ(CreatedPathOf(c.object), c.path);
  }
  // In the fresh home only the autostart folder is missing, so it is the single folder listed,
  // without its trailing slash.
  EXPECT_EQ(MissingFoldersAbove(autostart + "entry"),
            std::vector<std::string>{ExcludeDelimiter(autostart)});
}

} // namespace
