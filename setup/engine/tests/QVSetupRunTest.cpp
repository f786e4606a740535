// The installer's run without windows: loading the appended and the carried
// packages, the refusals before installing, an installation that completes,
// and installations that fail or are cancelled in the middle and give back
// everything, replaced files and values included. Also the uninstaller's
// run and its refusals, and the role by file name.
#include "setup/engine/QVSetupRun.h"

#include "foundation/QVHost.h"
#include "foundation/QVStream.h"
#include "setup/engine/QVInstMacros.h"
#include "setup/engine/QVPackageOffset.h"
#include "setup/engine/QVSetupRole.h"
#include "setup/engine/QVUninstallRun.h"
#include "setup/engine/tests/EngineTestSupport.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

// These bytes are written in front of every package, so packages begin at offset 13, the length of
// this text.
const std::string kImage = "PROGRAM-IMAGE"; // the setup program's own bytes

// Only the file name decides the role. qvuinst2 or fetchmate, bare or with one ".exe" in any case,
// picks the uninstaller or the Download Assistant. A folder of that name, another extension or a
// doubled ".exe" means the installer.
TEST(QVSetupRoleTest, RoleFromFileName) {
  const struct {
    const char *path;
    TSetupRole role;
  } cases[] = {
      {"/a/qvuinst2", TSetupRole::Uninstaller},
      {"/a/QVUINST2.EXE", TSetupRole::Uninstaller},
      {"QvUInst2.exe", TSetupRole::Uninstaller},
      {"/a/fetchmate", TSetupRole::DownloadAssistant},
      {"/a/FetchMate.Exe", TSetupRole::DownloadAssistant},
      {"/a/setup", TSetupRole::Installer},
      {"/a/qvuinst2.bin", TSetupRole::Installer},
      {"/qvuinst2/penwick-setup", TSetupRole::Installer},
      {"/a/fetchmate.exe.exe", TSetupRole::Installer},
  };
  for (const auto &c : cases)
    EXPECT_EQ(SetupRoleOf(c.path), c.role) << c.path;
}

class QVSetupRunTest : public ::testing::Test {
protected:
  // Every dialog is recorded in messages and answered No.
  void SetUp() override {
    Host().MessageDialog = [this](const std::string &m, const std::string &c, int,
                                  const TQVMsgButtons &, int) {
      messages += c + ": " + m + "\n";
      return mrNo;
    };
    // Each test starts with a source file, a file that a product may replace, and an existing
    // value that it may overwrite.
    home.Write("src/new", "new bytes");
    home.Write("shared/old.txt", "old bytes");
    {
      TQVRegistry reg;
      reg.SetRootKey(HKEY_CURRENT_USER);
      reg.OpenKey("\\Software\\Existing", true);
      reg.WriteString("Name", "old value");
    }
    // The carried package is built once per test and passed to every Load.
    carried = CarriedPackage();
  }
  void TearDown() override { Host().MessageDialog = nullptr; }
  std::string R(const std::string &rel) const { return home.Root() + rel; }

  // A Download Assistant package: its folder and a copy of the program.
  static std::string CarriedPackage() {
    // This package installs the Download Assistant: the <qvui> folder, then a copy of the setup
    // program named qvuinst2. Its last line, 0 here, is set at load time to where the main package
    // begins, so the copy takes only the program's bytes.
    TQVInstallList a;
    a.Settings.ProgramName = a.Settings.UninstallName = QVAssistantName;
    a.Settings.ProductNumber = QVAssistantProduct;
    a.Settings.UninstallerPath = "<qvui>qvuinst2";
    a.Settings.LogPath = "<qvui>assistant.ui2";
    a.Settings.Flags = QVFlagUninstall;
    a.AddObject(2, 0, {}, "<qvui>", 0, 0, 0, 2, 1, 0);
    a.AddObject(3, 9, {}, "<qvui>qvuinst2\r\n<setup><setupexe>\r\n0\r\n0", 0, 0, 0, 4, 3, -1);
    return Bytes(a);
  }

  // The product: a new file, a replaced file, a new key, an overwritten value
  // and, with failAt set, a last file that cannot be written.
  void WriteProgram(bool replacing, bool failing) {
    // Each call rewrites media/setup as kImage followed by this package, so a test can load a
    // different product each time.
    TQVInstallList p;
    p.Settings.ProgramName = "Tester";
    p.Settings.UninstallName = "Tester";
    p.Settings.ProductNumber = 100300;
    p.Settings.DefaultInstallDir = "<pf>Tester/";
    p.Settings.DefaultGroup = "Tester";
    p.Settings.UninstallerPath = "<qvui>qvuinst2";
    p.Settings.LogPath = "<install>tester.ui2";
    p.Settings.Flags = QVFlagUninstall;
    p.AddObject(2, 0, {}, "<install>", 0, 0, 0, 2, 1, 0);
    p.AddObject(3, 0, {}, "<install>new.txt\r\n" + R("src/new"), 0, 0, 0, 4, 3, -1);
    if (replacing)
      p.AddObject(3, 0, {}, R("shared/old.txt") + "\r\n" + R("src/new"), 0, 0, 0, 4, 3, -1);
    // A new key and a value inside it, both under HKEY_CURRENT_USER. With replacing set, the Name
    // value written in SetUp is overwritten too.
    p.AddObject(6, 0, {}, "Software\\Tester\\Deep", 0, 0, HKEY_CURRENT_USER, 14, 13, 0);
    p.AddObject(6, 14, {}, "Software\\Tester\\Deep\r\nPath\r\n<install>", 0, 0, HKEY_CURRENT_USER,
                16, 15, 0);
    if (replacing)
      p.AddObject(6, 14, {}, "Software\\Existing\r\nName\r\nnew value", 0, 0, HKEY_CURRENT_USER, 16,
                  15, 0);
    if (failing) // a folder stands where the file should go
      p.AddObject(3, 0, {}, R("shared") + "\r\n" + R("src/new"), 0, 0, 0, 4, 3, -1);
    home.Write("media/setup", kImage + Bytes(p));
  }

  void Load(TQVSetupRun &run) {
    // The offset is kImage's size, which is where WriteProgram appended the package.
    run.Load(R("media/setup"), static_cast<std::uint32_t>(kImage.size()), carried);
  }

  EngineHome home;
  std::string carried;
  std::string messages;
};

TEST_F(QVSetupRunTest, LoadsTheAppendedAndTheCarriedPackage) {
  WriteProgram(false, false);
  TQVSetupRun run;
  Load(run);
  EXPECT_EQ(run.Main.Settings.ProgramName, "Tester");
  EXPECT_TRUE(run.WithAssistant());
  EXPECT_EQ(run.Assistant.Settings.ProgramName, QVAssistantName);
  EXPECT_EQ(InstallGlobals().Install, R("programs/Tester/"));
  // 13 is the length of kImage.
  EXPECT_EQ(run.Assistant.Items[1].Lines, "<qvui>qvuinst2\r\n<setup><setupexe>\r\n0\r\n13")
      << "the copies of the program end where its package begins";
  EXPECT_EQ(run.DestinationText(), "Setup will install Tester in the following directory.\r\n\r\n"
                                   "To install to a different directory, click Browse and select "
                                   "another.");
}

TEST_F(QVSetupRunTest, WithoutAPackageTheAssistantIsInstalledAlone) {
  home.Write("media/setup", kImage);
  TQVSetupRun run;
  // With QVNoPackage there is no product, so Main becomes the carried Download Assistant package.
  run.Load(R("media/setup"), QVNoPackage, carried);
  EXPECT_FALSE(run.WithAssistant());
  EXPECT_EQ(run.Main.Settings.ProgramName, QVAssistantName);
  ASSERT_TRUE(run.Install()) << run.FailureText;
  // The installed copy is the whole setup file, since no package follows the image.
  EXPECT_EQ(home.Dir().Read("programs/Common Files/Quorvane Uninstall/qvuinst2"), kImage);
}

// Each damaged file is refused with an ESetupStop whose text ends with the setup file's path. Cut
// or overwritten bytes count as corrupted data, and format 2002 counts as the wrong version.
TEST_F(QVSetupRunTest, DamagedPackagesAreRefused) {
  WriteProgram(false, false);
  const std::string whole = home.Dir().Read("media/setup");
  TQVInstallList other;
  other.Settings.Format = 2002;
  other.AddObject(2, 0, {}, "<install>", 0, 0, 0, 2, 1, 0);
  const struct {
    const char *name;
    std::string bytes;
    std::string message;
  } cases[] = {
      {"truncated", whole.substr(0, whole.size() - 40), "Setup data file is corrupted "},
      {"tampered", whole.substr(0, 40) + std::string(200, '\x5A') + whole.substr(240),
       "Setup data file is corrupted "},
      {"other_format", kImage + Bytes(other), "Incorrect version: "},
  };
  for (const auto &c : cases) {
    home.Write("media/setup", c.bytes);
    TQVSetupRun run;
    try {
      Load(run);
      ADD_FAILURE() << c.name << " was loaded";
    } catch (const ESetupStop &e) {
      EXPECT_EQ(e.what(), c.message + R("media/setup")) << c.name;
      EXPECT_EQ(e.Caption, "Error Starting Setup") << c.name;
    }
  }
}

// Both packages install: the product's files and log, plus the assistant's copy and log. The
// replaced file gets the new bytes, and no ".qvkeep" file of a kept old copy remains after the run
// completes.
TEST_F(QVSetupRunTest, InstallsBothAndWritesBothLogs) {
  WriteProgram(true, false);
  TQVSetupRun run;
  Load(run);
  ASSERT_TRUE(run.Install()) << run.FailureText;
  EXPECT_EQ(home.Dir().Read("programs/Tester/new.txt"), "new bytes");
  EXPECT_EQ(home.Dir().Read("shared/old.txt"), "new bytes");
  EXPECT_TRUE(fs::exists(R("programs/Tester/tester.ui2")));
  EXPECT_TRUE(fs::exists(R("programs/Common Files/Quorvane Uninstall/assistant.ui2")));
  EXPECT_EQ(home.Dir().Read("programs/Common Files/Quorvane Uninstall/qvuinst2"), kImage);
  for (const auto &e : fs::recursive_directory_iterator(home.Root()))
    EXPECT_EQ(e.path().filename().string().find(".qvkeep"), std::string::npos)
        << "kept old file left behind: " << e.path();
  TQVRegistry reg;
  reg.SetRootKey(HKEY_CURRENT_USER);
  ASSERT_TRUE(reg.OpenKeyReadOnly("\\Software\\Existing"));
  EXPECT_EQ(reg.ReadString("Name"), "new value");
}

// Each way an installation can fail in the middle leaves the files and the
// registry exactly as they were before it started.
TEST_F(QVSetupRunTest, AFailedInstallationGivesEverythingBack) {
  // The four failures are a file blocked by a folder, Cancel at object 5 or at object 1, and a log
  // path taken by a folder. Each must return files and registry to the snapshot with no rollback
  // problem.
  const struct {
    const char *name;
    bool failingFile;
    int cancelAt; // the object before which Cancel is pressed, or -1
    bool logUnwritable;
    const char *reason;
  } cases[] = {
      {"file_cannot_be_written", true, -1, false, "Cannot create file "},
      {"cancel_in_the_middle", false, 5, false, "Installation cancelled"},
      {"cancel_in_the_assistant", false, 1, false, "Installation cancelled"},
      {"log_cannot_be_written", false, -1, true, "Error writing uninstall data!"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    WriteProgram(true, c.failingFile);
    if (c.logUnwritable) // the log's place is taken by a folder
      fs::create_directories(R("programs/Tester/tester.ui2/x"));
    // The snapshot is taken after media/setup is written and any blocking folder is made, so only
    // the run's own changes are compared.
    const std::string tree = FileTree(home.Root()), registry = RegistryTree();
    TQVSetupRun run;
    Load(run);
    int objects = 0;
    // Each call increments the counter, and the call numbered cancelAt throws EQVInstCancelled.
    // Since the counter starts at 0, -1 is never matched and no cancel happens.
    run.CheckCancel = [&] {
      if (objects++ == c.cancelAt) throw EQVInstCancelled();
    };
    EXPECT_FALSE(run.Install());
    EXPECT_EQ(run.FailureText.find(c.reason), 0u) << run.FailureText;
    EXPECT_TRUE(run.RollbackProblems.empty()) << run.RollbackProblems.front();
    EXPECT_EQ(FileTree(home.Root()), tree);
    EXPECT_EQ(RegistryTree(), registry);
    EXPECT_EQ(home.Dir().Read("shared/old.txt"), "old bytes");
    // The folder that blocked the log is removed so later cases start without it.
    if (c.logUnwritable) fs::remove_all(R("programs/Tester"));
  }
}

TEST_F(QVSetupRunTest, RefusalsBeforeInstalling) {
  WriteProgram(false, false);
  TQVSetupRun run;
  Load(run);
  // Both checks return empty text when there is nothing to refuse, and otherwise the message to
  // show.
  EXPECT_EQ(run.RunningRefusal(R("programs/Tester/")), "");
  EXPECT_EQ(run.WriteRefusal(R("programs/Tester/deeper/")), "");
  home.Write("plain", "x"); // nothing below a plain file can be written
  EXPECT_EQ(run.WriteRefusal(R("plain/inst/")), "Setup cannot write to " + R("plain/"))
      << "the nearest existing folder is the file itself";
}

// Installing both packages and then uninstalling each log must give back the snapshot taken before
// installing.
TEST_F(QVSetupRunTest, UninstallingBothLeavesNothing) {
  WriteProgram(false, false);
  const std::string tree = FileTree(home.Root()), registry = RegistryTree();
  {
    TQVSetupRun run;
    Load(run);
    ASSERT_TRUE(run.Install()) << run.FailureText;
  }
  // The product's log goes first. The refusal test below shows that the assistant's uninstall can
  // be refused while a product is recorded.
  for (const std::string &log : {R("programs/Tester/tester.ui2"),
                                 R("programs/Common Files/Quorvane Uninstall/assistant.ui2")}) {
    TQVUninstallRun un;
    // The path may arrive quoted, as it is written in the uninstall command.
    un.Load("\"" + log + "\"");
    EXPECT_NE(un.ConfirmText().find("completely remove"), std::string::npos);
    EXPECT_TRUE(un.Run()) << log;
    EXPECT_TRUE(un.Left().empty());
  }
  EXPECT_EQ(FileTree(home.Root()), tree);
  EXPECT_EQ(RegistryTree(), registry);
}

// After the program ran: it made skin files in its folder (listed as made
// files) and the user saved data files there. The made files go with the
// program; the user's files stay, are named, and staying is success. Without
// the list the skin files are kept as the user's too; still success.
TEST_F(QVSetupRunTest, WhatTheProgramMadeGoesAndTheUsersFilesStay) {
  // The loop runs once with a made-files list and once without. Each pass cleans up at its end so
  // the second starts from the same home.
  for (const bool listed : {true, false}) {
    SCOPED_TRACE(listed ? "made files listed" : "no list");
    TQVInstallList p;
    p.Settings.ProgramName = p.Settings.UninstallName = "Tester";
    p.Settings.ProductNumber = 100300;
    p.Settings.DefaultInstallDir = "<pf>Tester/";
    p.Settings.UninstallerPath = "<qvui>qvuinst2";
    p.Settings.LogPath = "<install>tester.ui2";
    p.Settings.Flags = QVFlagUninstall;
    if (listed)
      p.TaggedText = "<made files>\r\n<install>SkinFiles/\r\n<install>../outside\r\n"
                     "<install>link/\r\n<install>*.toc\r\n</made files>";
    p.AddObject(2, 0, {}, "<install>", 0, 0, 0, 2, 1, 0);
    p.AddObject(3, 0, {}, "<install>new.txt\r\n" + R("src/new"), 0, 0, 0, 4, 3, -1);
    p.AddObject(6, 0, {}, "Software\\Tester\\Settings", 0, 0, HKEY_CURRENT_USER, 14, 13, 0);
    home.Write("media/setup", kImage + Bytes(p));
    {
      TQVSetupRun run;
      Load(run);
      ASSERT_TRUE(run.Install()) << run.FailureText;
    }
    home.Write("programs/Tester/SkinFiles/default/default0.wav", "carried");
    home.Write("programs/Tester/notes.dat", "my notes");
    home.Write("programs/Tester/main0_2.toc", "a catalogue");
    home.Write("programs/Tester/SkinFiles/deep.toc", "a catalogue further down");
    home.Write("programs/outside", "not the program's");
    home.Write("elsewhere/theirs", "theirs");
    // A directory link inside the program folder leads to "elsewhere", outside it.
    fs::create_directory_symlink(R("elsewhere"), R("programs/Tester/link"));
    {
      // The program's settings, written as it ran.
      TQVRegistry reg;
      reg.SetRootKey(HKEY_CURRENT_USER);
      reg.OpenKey("\\Software\\Tester\\Settings", true);
      reg.WriteString("Skin", "default.pwr");
    }

    TQVUninstallRun un;
    un.Load(R("programs/Tester/tester.ui2"));
    EXPECT_TRUE(un.Run());
    EXPECT_TRUE(un.Left().empty());
    EXPECT_FALSE(fs::exists(R("programs/Tester/new.txt")));
    // SkinFiles goes only when listed; otherwise its files stay and are reported as kept.
    EXPECT_EQ(fs::exists(R("programs/Tester/SkinFiles")), !listed);
    EXPECT_EQ(home.Dir().Read("programs/Tester/notes.dat"), "my notes");
    EXPECT_EQ(home.Dir().Read("programs/outside"), "not the program's") << "only below the folder";
    EXPECT_EQ(home.Dir().Read("elsewhere/theirs"), "theirs") << "never through a link";
    // A listed link goes itself, not what it leads to.
    EXPECT_EQ(fs::is_symlink(R("programs/Tester/link")), !listed);
    // Kept names the user's file and the program's settings key, which gained a value after
    // install. Without the list it also names the link and the unlisted skin and catalogue files.
    std::vector<std::string> kept = {R("programs/Tester/notes.dat"),
                                     "registry key Software\\Tester\\Settings"};
    if (!listed) {
      kept.push_back(R("programs/Tester/link"));
      kept.push_back(R("programs/Tester/SkinFiles/default/default0.wav"));
      kept.push_back(R("programs/Tester/SkinFiles/deep.toc"));
      kept.push_back(R("programs/Tester/main0_2.toc"));
    }
    // The expected list is sorted to match the order Kept returns.
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(un.Kept(), kept);
    // KeptText opens with a line naming the program, and the first sorted item follows right after
    // it.
    EXPECT_EQ(un.KeptText().rfind("What Tester did not install was kept:\r\n" + kept[0], 0), 0u)
        << un.KeptText();

    // What is left is removed by hand, the key included, so the next pass starts without it.
    fs::remove_all(R("programs/Tester"));
    fs::remove(R("programs/outside"));
    TQVRegistry reg;
    reg.SetRootKey(HKEY_CURRENT_USER);
    reg.DeleteKey("\\Software\\Tester");
    fs::remove_all(R("elsewhere"));
  }
}

class QVUninstallRunTest : public QVSetupRunTest {
protected:
  // A log of one file deletion, written to logs/test.ui2.
  std::string WriteLog(const std::string &file, std::uint32_t format = 2021,
                       const std::string &uninstallName = "Tester") {
    // The log holds one entry that deletes the given file; its format and uninstall name are
    // chosen per case.
    TQVUndoList log;
    log.UHeader.Format = format;
    log.UHeader.AppName = "Tester";
    log.UHeader.UninstallName = uninstallName;
    log.UHeader.InstallDir = R("inst/");
    log.UHeader.LogPath = R("logs/test.ui2");
    TQVInstallObject o;
    o.Stage = 3;
    o.Action = 3;
    o.UndoAction = 4;
    o.Lines = file;
    log.Items.push_back(o);
    fs::create_directories(R("logs"));
    log.SaveToFile(R("logs/test.ui2"));
    return R("logs/test.ui2");
  }
};

// Load must throw ESetupStop for each bad log and leave every file in place. The bad logs name a
// file outside the install folder, a path through a link out of it, or an unknown format, or try
// to remove the assistant while a product is recorded.
TEST_F(QVUninstallRunTest, LogsThatCannotBeUndoneSafelyAreRefusedBeforeAnything) {
  home.Write("inst/ours", "ours");
  home.Write("elsewhere/theirs", "theirs");
  fs::create_symlink(R("elsewhere"), R("inst/link"));
  {
    TQVRegistry reg;
    reg.SetRootKey(HKEY_CURRENT_USER);
    // This recorded product is what the assistant case is refused over.
    reg.OpenKey("\\Software\\Quorvane\\Install\\Data\\PROG", true);
    reg.WriteInteger("Data", 100300);
  }
  const struct {
    const char *name;
    std::string file;
    std::uint32_t format;
    std::string uninstallName;
    std::string message;
  } cases[] = {
      {"outside", R("elsewhere/theirs"), 2021, "Tester",
       "names a file outside the installation: " + R("elsewhere/theirs")},
      {"through_a_link", R("inst/link/theirs"), 2021, "Tester",
       "names a file outside the installation: " + R("inst/link/theirs")},
      {"other_format", R("inst/ours"), 1999, "Tester", "Incorrect version: " + R("logs/test.ui2")},
      {"assistant_before_products", R("inst/ours"), 2021, QVAssistantName,
       "Quorvane Download Assistant can only be uninstalled after you uninstall all Quorvane "
       "Programs"},
  };
  for (const auto &c : cases) {
    TQVUninstallRun run;
    try {
      run.Load(WriteLog(c.file, c.format, c.uninstallName));
      ADD_FAILURE() << c.name << " was accepted";
    } catch (const ESetupStop &e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos)
          << c.name << ": " << e.what();
    }
    // The files are checked after each case, so a refused log must not have removed anything, even
    // in part.
    EXPECT_EQ(home.Dir().Read("elsewhere/theirs"), "theirs") << c.name;
    EXPECT_EQ(home.Dir().Read("inst/ours"), "ours") << c.name;
  }
  TQVUninstallRun unreadable;
  home.Write("logs/bad.ui2", "not a log");
  // A file that is not a log at all is refused the same way.
  EXPECT_THROW(unreadable.Load(R("logs/bad.ui2")), ESetupStop);
  // A link inside the installation is removed as a link; what it points to stays.
  TQVUninstallRun link;
  // Unlike the through_a_link case, this path ends at the link itself, so it lies inside inst and
  // Load accepts it.
  link.Load(WriteLog(R("inst/link")));
  EXPECT_TRUE(link.Run());
  EXPECT_FALSE(fs::is_symlink(R("inst/link")));
  EXPECT_EQ(home.Dir().Read("elsewhere/theirs"), "theirs");
}

} // namespace
