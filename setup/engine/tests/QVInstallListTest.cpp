// Install packages: the settings record, reading damaged packages, old-version
// detection, conditions and the installation run.
#include "setup/engine/QVInstallList.h"

#include "foundation/QVHost.h"
#include "foundation/QVRStream.h"
#include "foundation/QVRegistry.h"
#include "foundation/QVStream.h"
#include "foundation/QVSysUtils.h"
#include "platform/Folders.h"
#include "setup/engine/QVInstActions.h"
#include "setup/engine/QVInstDump.h"
#include "setup/engine/QVUndoList.h"
#include "setup/engine/tests/EngineTestSupport.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

// Store writes a fixed 3900-byte record: numbers little-endian at fixed offsets, and strings as a
// length byte followed by the text in fixed-size fields. Load reads it back and rejects a record
// even one byte short.
TEST(QVInstallSettingsTest, FieldOffsets) {
  TQVInstallSettings s;
  s.ProductNumber = 100300;
  s.Revision = 0;
  s.Version = {3, 5, 0, 1};
  s.ProgramName = "Penwick";
  s.Comments2 = "two";
  s.Flags = 0x108;
  s.RestCount = 7;
  const std::string r = s.Store();
  ASSERT_EQ(r.size(), 3900u);
  EXPECT_EQ(r.substr(0, 4), std::string("\xCC\x87\x01\x00", 4)); // product 100300
  EXPECT_EQ(r.substr(8, 4), std::string("\xE5\x07\x00\x00", 4)); // format 2021
  EXPECT_EQ(r[12], 9) << "revision 0 is written as 9";
  EXPECT_EQ(r.substr(16, 4), std::string("\x03\x00\x00\x00", 4));   // major
  EXPECT_EQ(r.substr(288, 8), std::string("\x07Penwick"));          // program name
  EXPECT_EQ(r.substr(2088, 4), std::string("\x08\x01\x00\x00", 4)); // flags
  EXPECT_EQ(r[2104], 7);                                            // remaining objects
  EXPECT_EQ(r.substr(3644, 4), std::string("\x03two"));             // second comment string
  const TQVInstallSettings back = TQVInstallSettings::Load(r);
  EXPECT_EQ(back.ProgramName, "Penwick");
  EXPECT_EQ(back.VersionText(), "3.5.0.1");
  EXPECT_THROW(TQVInstallSettings::Load(r.substr(1)), EQVInstFormatError);
  // A 300-character name is cut to 255, the most its length byte can count.
  s.ProgramName = std::string(300, 'x'); // cut to what the field holds
  EXPECT_EQ(TQVInstallSettings::Load(s.Store()).ProgramName, std::string(255, 'x'));
}

// Message dialogs are written into messages and answered Ok, so errors appear as text. TearDown
// removes that hook and resets the current-user-only switch that one test turns on.
class QVInstallListTest : public ::testing::Test {
protected:
  void SetUp() override {
    Host().MessageDialog = [this](const std::string &m, const std::string &c, int,
                                  const TQVMsgButtons &, int) {
      messages += c + ": " + m + "\n";
      return mrOk;
    };
  }
  void TearDown() override {
    Host().MessageDialog = nullptr;
    SetInstallForCurrentUserOnly(false);
  }

  // Saves the maker's list and reads it back as the installer does.
  void Reload(TQVInstallList &maker) {
    package.Clear();
    maker.SaveToStream(package);
    list.LoadFromStream(package, true);
    // SetGlobals fills the install globals from the loaded settings, which lets <install> expand
    // to the default folder in the steps that follow.
    list.SetGlobals();
  }
  // Install writes its log into undo and the stage-9 temporary objects into temp, and it takes the
  // package stream for file contents.
  bool RunInstall() { return list.Install(undo, temp, package); }

  EngineHome home;
  TMemoryStream package;
  TQVInstallList list;
  TQVUndoList undo, temp;
  std::string messages;
  std::string R(const std::string &rel) { return home.Root() + rel; }
};

// The objects are added out of stage order. After the reload, the stage-0 and stage-1 objects come
// first and the rest keep their order, so the stage-2 folder is #2, a.txt #3 and b.txt #4. With
// NumberFiles on, files are numbered from 0, so b.txt, the second file, gets file 1.
TEST_F(QVInstallListTest, RoundTripRegroupsAndNumbersFiles) {
  home.Write("a.txt", "AAA");
  home.Write("b.txt", "BB");
  TQVInstallList maker;
  maker.NumberFiles = true;
  maker.Settings.DefaultInstallDir = "<pf>Q/";
  maker.TaggedText = "<Clean Dirs>/x/y</CLEAN DIRS>";
  // The dump below shows the argument order: stage and option come first, and the undo action
  // comes just before the action near the end.
  maker.AddObject(2, 0, {}, "<install>", 0, 0, 0, 2, 1, 0);
  maker.AddObject(3, 0, R("a.txt"), "<install>a.txt", 0, 0, 0, 4, 3, 0);
  maker.AddObject(0, 11, {}, "<install>a.txt\r\n1.0\r\n1.9", 0, 0, 0, 0, 22, 0);
  maker.AddObject(3, 0, R("b.txt"), "<install>b.txt", 0, 0, 0, 4, 3, 0);
  maker.AddObject(1, 0, {}, "kept apart", 0, 0, 0, 0, 0, 0);
  Reload(maker);
  EXPECT_EQ(list.Settings.Stage0Count, 1u);
  EXPECT_EQ(list.Settings.Stage1Count, 1u);
  EXPECT_EQ(list.Settings.RestCount, 3u);
  EXPECT_EQ(list.FirstFileEntry(), 11);
  // The section name matches regardless of case, since the opening and closing tags here differ in
  // case.
  EXPECT_EQ(list.TaggedSection("clean dirs"), "/x/y");
  const std::string dump = DumpPackage(list);
  EXPECT_NE(dump.find("#0 stage 0 action 22 undo 0 option 11"), std::string::npos) << dump;
  EXPECT_NE(dump.find("#1 stage 1 action 0"), std::string::npos) << dump;
  EXPECT_NE(dump.find("#4 stage 3 action 3 undo 4 option 0 condition 0 value 0x00000002 file 1 | "
                      "<install>b.txt | "),
            std::string::npos)
      << dump;
  // <pf> is the home's programs folder, so the default folder <pf>Q/ becomes programs/Q/.
  EXPECT_EQ(InstallGlobals().Install, R("programs/Q/"));
  ASSERT_TRUE(RunInstall());
  EXPECT_EQ(home.Dir().Read("programs/Q/a.txt"), "AAA");
  EXPECT_EQ(home.Dir().Read("programs/Q/b.txt"), "BB");
  ASSERT_EQ(undo.Count(), 3);
  // The third log entry belongs to b.txt and starts with its expanded path, not with the macro.
  EXPECT_EQ(undo.Items[2].Lines.substr(0, R("programs/Q/b.txt").size()), R("programs/Q/b.txt"))
      << "the log keeps expanded lines";
}

// Every damaged copy of a one-object package must end either in a load or in an EQVInstFormatError
// with a fixed message. A crash or any other exception fails the test.
TEST_F(QVInstallListTest, DamagedPackagesGiveMessagesNotCrashes) {
  TQVInstallList maker;
  maker.AddObject(3, 0, {}, "x", 0, 0, 0, 4, 0, 0);
  TMemoryStream good;
  maker.SaveToStream(good);
  const std::string bytes = good.DataString();
  // The data is loaded into a fresh list, and the outcome becomes text: "loaded" on success,
  // otherwise the error message.
  auto load = [](const std::string &data) {
    TMemoryStream s;
    s.SetData(data);
    TQVInstallList l;
    try {
      l.LoadFromStream(s, true);
      return std::string("loaded");
    } catch (const EQVInstFormatError &e) {
      return std::string(e.what());
    }
  };
  std::string counts = bytes;
  // The settings record follows the 8-byte header and seven 8-byte directory entries, at 8 + 7 * 8
  // = 64. So the byte at 64 + 2104 is its remaining-objects count, the offset that FieldOffsets
  // checks.
  counts[8 + 7 * 8 + 2104] = 5; // settings entry is stored: bump the remaining count to 5
  std::string directory = bytes;
  // With 40 entries claimed, the directory ends at 8 + 40 * 8 = 328. The loader looks for the
  // 3900-byte settings record there, past the end of the data.
  directory[4] = 40; // 40 entries claimed: the directory runs into the data
  std::string absurd = bytes;
  absurd.replace(4, 4, std::string("\xFF\xFF\xFF\x7F", 4)); // more entries than the file can list
  // The result is a well-formed container of one 16-byte entry, fewer entries than a package
  // needs.
  std::string shortRecord = bytes.substr(0, 8);
  shortRecord += std::string("\x05\x00\x00\x00\x10\x00\x00\x00", 8); // one stored entry of 16 bytes
  shortRecord += std::string(16, '\0');
  // The entry count sits at byte 4 of the header, as the directory case above also uses.
  shortRecord.replace(4, 4, std::string("\x01\x00\x00\x00", 4));
  struct Case {
    const char *name;
    std::string data;
    std::string message;
  } cases[] = {
      {"good", bytes, "loaded"},
      {"empty stream", "", "loaded"}, // nothing appended: an empty list
      {"truncated header", bytes.substr(0, 6),
       "No container at offset 0: header or directory cut short"},
      {"absurd entry count", absurd, "No container at offset 0: header or directory cut short"},
      {"directory over the data", directory,
       "Settings record: Container entry 0 (3900 bytes at 328) lies beyond the end of the data"},
      {"too few entries", shortRecord,
       "Install package with 1 entries where at least 6 are needed"},
      {"counts disagree", counts, "Settings record counts 5 objects but the package has 7 entries"},
      {"truncated object", bytes.substr(0, bytes.size() - 3), ""},
  };
  for (const Case &c : cases) {
    const std::string got = load(c.data);
    // An empty expected message marks the truncated object. Its error only has to name entry 6,
    // where the package's single object is stored after entries 0 to 5.
    if (c.message.empty())
      EXPECT_NE(got.find("Installation object in entry 6"), std::string::npos)
          << c.name << ": " << got;
    else
      EXPECT_EQ(got, c.message) << c.name;
  }
}

TEST_F(QVInstallListTest, ConditionsAndOldVersions) {
  // The "old" version is a copy of this test program, which carries our version record.
  fs::create_directories(R("old"));
  fs::copy_file(qvos::ExecutablePath(), R("old/penwick"));
  TQVInstallList maker;
  maker.Settings.DefaultInstallDir = R("inst");
  maker.AddObject(0, 11, {}, R("old/penwick") + "\r\n0.0.0.0\r\n999.0.0.0", 0, 0, 0, 0, 22, 0);
  maker.AddObject(2, 0, {}, "<install>", 0, 0, 0, 2, 1, 0);
  // There is one file object per condition from 0 to 5, each with file index -1. The source path
  // appended after the reload supplies its bytes.
  for (int condition = 0; condition <= 5; ++condition)
    maker.AddObject(3, 0, {}, "<install>c" + std::to_string(condition), 0,
                    static_cast<std::uint8_t>(condition), 0, 4, 3, -1);
  Reload(maker);
  home.Write("src", "s");
  for (TQVInstallObject &o : list.Items)
    if (o.Action == 3) o.Lines += "\r\n" + R("src");
  list.DetectOldVersions();
  EXPECT_EQ(InstallGlobals().Old, R("old/"));
  EXPECT_TRUE(list.OldVersionIn(R("old")));
  EXPECT_FALSE(list.OldVersionIn(R("inst")));
  ASSERT_TRUE(RunInstall());
  // No installation in <install>, an old version found.
  for (int c = 0; c <= 5; ++c)
    EXPECT_EQ(fs::exists(R("inst/c" + std::to_string(c))), c == 0 || c == 2 || c == 3) << c;
}

// Objects of the autostart condition run only when the package offers the
// choice and the user made it; condition 5 and the values after 6 never run.
TEST_F(QVInstallListTest, TheAutostartConditionFollowsTheUsersChoice) {
  const struct {
    const char *name;
    bool offered, chosen;
    std::string created; // the files c5, c6 and c7 that were made
  } cases[] = {
      {"offered and chosen", true, true, "c6"},
      {"offered, not chosen", true, false, ""},
      {"chosen but not offered", false, true, ""},
  };
  // One source serves all three runs. The install folder is removed at the start of each run, so
  // files from an earlier case are not counted.
  home.Write("src", "s");
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(R("inst"));
    TQVInstallList maker;
    maker.Settings.DefaultInstallDir = R("inst");
    // The offer is the QVFlagAutostart bit of the settings flags, which OfferAutostart reads back
    // after the reload.
    maker.Settings.Flags = c.offered ? std::uint32_t{QVFlagAutostart} : 0u;
    maker.AddObject(2, 0, {}, "<install>", 0, 0, 0, 2, 1, 0);
    for (int condition : {5, 6, 7})
      maker.AddObject(3, 0, {}, "<install>c" + std::to_string(condition) + "\r\n" + R("src"), 0,
                      static_cast<std::uint8_t>(condition), 0, 4, 3, -1);
    Reload(maker);
    EXPECT_EQ(list.OfferAutostart(), c.offered);
    // The choice is set after Reload, so it is in place when Install evaluates the conditions.
    InstallGlobals().Autostart = c.chosen;
    ASSERT_TRUE(RunInstall());
    std::string created;
    for (int condition : {5, 6, 7})
      if (fs::exists(R("inst/c" + std::to_string(condition))))
        created += "c" + std::to_string(condition);
    EXPECT_EQ(created, c.created);
  }
}

// In current-user-only mode, the uninstall entry goes under HKEY_CURRENT_USER and the log records
// that root. The registry object aimed at HKEY_LOCAL_MACHINE has condition 5, so it never runs and
// leaves no log entry.
TEST_F(QVInstallListTest, LocalMachineFallsBackToCurrentUserAndStageNineIsTemporary) {
  SetInstallForCurrentUserOnly(true);
  TQVInstallList maker;
  maker.Settings.DefaultInstallDir = R("inst");
  maker.Settings.UninstallName = "Penwick";
  maker.Settings.ProgramName = "Penwick Lite";
  maker.Settings.Flags = QVFlagUninstall;
  maker.Settings.UninstallerPath = "<install>qvuinst2";
  maker.Settings.LogPath = "<install>penwick.ui2";
  maker.AddObject(9, 0, {}, "<install>scratch", 0, 0, 0, 4, 0, 0);
  maker.AddObject(6, 0, {}, "Software\\Quorvane\\Never", 0, 5, HKEY_LOCAL_MACHINE, 14, 13, 0);
  Reload(maker);
  // AddUninstallEntry appends to the list the objects that write the uninstall key and its values,
  // plus the log's own delete, so they run with the package.
  list.AddUninstallEntry();
  ASSERT_TRUE(RunInstall());
  SetInstallForCurrentUserOnly(false);
  TQVRegistry user;
  user.SetRootKey(HKEY_CURRENT_USER);
  ASSERT_TRUE(
      user.OpenKey("\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Penwick", false));
  EXPECT_EQ(user.ReadString("DisplayName"), "Penwick Lite");
  // The command quotes the expanded uninstaller path and the expanded log path.
  EXPECT_EQ(user.ReadString("UninstallString"),
            "\"" + R("inst/qvuinst2") + "\" \"" + R("inst/penwick.ui2") + "\"");
  TQVRegistry machine;
  machine.SetRootKey(HKEY_LOCAL_MACHINE);
  EXPECT_FALSE(
      machine.KeyExists("\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Penwick"));
  // The uninstall key that the run made on the way, the key, nine values,
  // the log's own delete.
  ASSERT_EQ(undo.Count(), 12);
  EXPECT_EQ(undo.Items[0].Lines, "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall");
  EXPECT_EQ(undo.Items[0].UndoAction, 14);
  EXPECT_EQ(undo.Items[0].Value, HKEY_CURRENT_USER) << "recorded with the root it was written to";
  EXPECT_EQ(undo.Items[1].Value, HKEY_CURRENT_USER) << "recorded with the root it was written to";
  EXPECT_EQ(undo.Items[11].UndoAction, 4);
  // The stage-9 file is logged only in the temporary list, under its expanded path.
  ASSERT_EQ(temp.Count(), 1);
  EXPECT_EQ(temp.Items[0].Lines, R("inst/scratch"));
  // The log header keeps the expanded log path.
  EXPECT_EQ(undo.UHeader.LogPath, R("inst/penwick.ui2"));
}

// Each parent folder made during the run gets its own log entry, so Undo can remove all of them.
// inst existed before and holds a user file, so it is never logged and stays.
TEST_F(QVInstallListTest, FoldersMadeOnTheWayAreRemovedAgain) {
  fs::create_directories(R("inst"));
  home.Write("inst/kept.txt", "the user's own");
  home.Write("src", "s");
  TQVInstallList maker;
  maker.Settings.DefaultInstallDir = R("inst");
  maker.AddObject(2, 0, {}, "<install>docs/en", 0, 0, 0, 2, 1, 0);
  maker.AddObject(2, 0, {}, "<install>data/2026/x", 0, 0, 0, 2, 1, 0);
  maker.AddObject(3, 0, {}, "<install>docs/en/read.txt", 0, 0, 0, 4, 3, -1);
  Reload(maker);
  for (TQVInstallObject &o : list.Items)
    if (o.Action == 3) o.Lines += "\r\n" + R("src");
  ASSERT_TRUE(RunInstall());
  EXPECT_TRUE(fs::exists(R("inst/docs/en/read.txt")));
  EXPECT_TRUE(fs::is_directory(R("inst/data/2026/x")));
  // The folders made on the way, outermost first, each before its object.
  std::vector<std::string> recorded;
  for (const TQVInstallObject &o : undo.Items)
    recorded.push_back(o.Line(0));
  EXPECT_EQ(recorded, (std::vector<std::string>{R("inst/docs"), R("inst/docs/en"), R("inst/data"),
                                                R("inst/data/2026"), R("inst/data/2026/x"),
                                                R("inst/docs/en/read.txt")}));
  ASSERT_TRUE(undo.Undo(false));
  EXPECT_FALSE(fs::exists(R("inst/docs")));
  EXPECT_FALSE(fs::exists(R("inst/data")));
  EXPECT_EQ(home.Dir().Read("inst/kept.txt"), "the user's own"); // what was there stays
}

// An uninstall name of a single space counts as no name. AddUninstallEntry then adds only the
// delete of the log file and no registry objects.
TEST_F(QVInstallListTest, NoUninstallEntryWithoutAName) {
  TQVInstallList maker;
  maker.Settings.Flags = QVFlagUninstall;
  maker.Settings.UninstallName = " ";
  Reload(maker);
  list.AddUninstallEntry();
  ASSERT_EQ(list.Count(), 1) << "the system's uninstall key itself is never recorded";
  EXPECT_EQ(list.Items[0].UndoAction, 4);
  EXPECT_EQ(list.Items[0].Lines, "<logname>");
}

// A file that cannot be created is reported and the run goes on. A file entry missing from the
// package is reported and stops the run, so "never" is not made and Install returns false.
TEST_F(QVInstallListTest, CreateErrorsContinueOtherErrorsStop) {
  home.Write("src", "s");
  TQVInstallList maker;
  maker.AddObject(3, 0, {}, R("no/such/dir/f") + "\r\n" + R("src"), 0, 0, 0, 4, 3, -1);
  maker.AddObject(3, 0, {}, R("ok") + "\r\n" + R("src"), 0, 0, 0, 4, 3, -1);
  maker.AddObject(3, 0, {}, R("bad"), 0, 0, 0, 4, 3, 99); // a file entry that does not exist
  maker.AddObject(3, 0, {}, R("never") + "\r\n" + R("src"), 0, 0, 0, 4, 3, -1);
  Reload(maker);
  EXPECT_FALSE(RunInstall());
  // Both errors pass through the host dialog with caption Error and a hint to restart.
  EXPECT_EQ(messages, "Error: Cannot create file " + R("no/such/dir/f") +
                          "\r\nTry restarting your computer and start the setup again.\n"
                          "Error: Setup error creating " +
                          R("bad") +
                          "\r\nTry restarting your computer and start the setup again.\n");
  EXPECT_TRUE(fs::exists(R("ok")));
  EXPECT_FALSE(fs::exists(R("never")));
  // Only ok is logged, because neither failed object leaves an entry.
  EXPECT_EQ(undo.Count(), 1);
}

} // namespace
