// The uninstaller's window under the offscreen platform: refusal of a bad
// log, the confirmation, the removal, and the clean-up tree with Delete and
// Delete All.
#include "setup/ui/UnInstForm.h"

#include "foundation/QVHost.h"
#include "foundation/QVStream.h"
#include "setup/engine/QVSetupRun.h"
#include "setup/engine/tests/EngineTestSupport.h"
#include "testsupport/QtTestApp.h"
#include "testsupport/WidgetSupport.h"

#include <QLabel>
#include <QPushButton>
#include <cstdlib>
#include <gtest/gtest.h>
#include <map>
#include <sys/wait.h>

namespace fs = std::filesystem;

namespace {

class UnInstFormTest : public ::testing::Test {
protected:
  void SetUp() override {
    Host().MessageDialog = [this](const std::string &m, const std::string &c, int,
                                  const TQVMsgButtons &, int) {
      messages += c + ": " + m + "\n";
      return answer;
    };
  }
  void TearDown() override { Host().MessageDialog = nullptr; }
  std::string R(const std::string &rel) const { return home.Root() + rel; }

  // Installs a program whose data folder is offered for clean-up (and, as
  // the organizer's package does, its installation folder).
  std::string Install(const std::string &cleanDirs = "<install>data") {
    home.Write("src/prog", "program");
    TQVInstallList p;
    p.Settings.ProgramName = p.Settings.UninstallName = "Tester";
    p.Settings.DefaultInstallDir = "<pf>Tester/";
    p.Settings.LogPath = "<install>tester.ui2";
    p.Settings.Flags = QVFlagUninstall | QVFlagCleanDirs;
    p.TaggedText = "<clean dirs>\r\n" + cleanDirs + "\r\n</clean dirs>";
    p.AddObject(2, 0, {}, "<install>", 0, 0, 0, 2, 1, 0);
    p.AddObject(3, 0, {}, "<install>prog\r\n" + R("src/prog"), 0, 0, 0, 4, 3, -1);
    TMemoryStream package;
    p.SaveToStream(package);
    home.Write("media/setup", package.DataString());
    TQVSetupRun run;
    run.Load(R("media/setup"), 0, {});
    EXPECT_TRUE(run.Install()) << run.FailureText;
    // What the program made after installing: the user's data.
    home.Write("programs/Tester/data/notes.dat", "notes");
    home.Write("programs/Tester/data/Photos/.hidden", "h");
    home.Write("programs/Tester/data/Photos/a.jpg", "j");
    home.Write("programs/Tester/data/Archive/old.dat", "o");
    return R("programs/Tester/tester.ui2");
  }

  EngineHome home;
  std::string messages;
  int answer = mrYes;
};

// The user's own files in the folder chosen for the installation, with
// their bytes.
const std::map<std::string, std::string> kUsersFiles = {
    {"letters.txt", "Dear ..."}, {"Photos/holiday.jpg", "jpeg"}, {"data/mine.dat", "my data"}};

TEST_F(UnInstFormTest, ABadLogEndsWithItsMessage) {
  home.Write("bad.ui2", "not a log");
  TUnInstForm form;
  EXPECT_FALSE(form.Start({"\"" + R("bad.ui2") + "\""}));
  EXPECT_EQ(messages,
            "Error Starting Uninstall: Unable to open uninstall data file " + R("bad.ui2") + "\n");
  EXPECT_FALSE(form.isVisible());
}

TEST_F(UnInstFormTest, ConfirmRemoveAndCleanUp) {
  const std::string log = Install();
  TUnInstForm form;
  int finished = -1;
  QObject::connect(&form, &TUnInstForm::Finished, [&](int code) { finished = code; });
  ASSERT_TRUE(form.Start({log})) << messages;
  EXPECT_EQ(form.windowTitle(), "Confirm Uninstall");
  EXPECT_EQ(Part<QLabel>(&form, "QuestionLabel")->text(),
            "Are you sure you want to completely remove Tester and all of it's components?");
  WriteScreenshot(form, "uninstall-confirm");
  Part<QPushButton>(&form, "YesBtn")->click();
  EXPECT_EQ(form.windowTitle(), "Removing Program From Your Computer");
  EXPECT_EQ(Part<QLabel>(&form, "ProgressLabel")->text(), "Uninstall succesfully completed");
  EXPECT_FALSE(fs::exists(R("programs/Tester/prog")));
  EXPECT_FALSE(fs::exists(log));
  EXPECT_EQ(Part<TQVFileDirTreeView>(&form, "FileTree")->Dump(), R("programs/Tester/data") +
                                                                     "/\n"
                                                                     "  Archive/\n"
                                                                     "    old.dat\n"
                                                                     "  Photos/\n"
                                                                     "    .hidden\n"
                                                                     "    a.jpg\n"
                                                                     "  notes.dat\n");
  EXPECT_TRUE(Part<QPushButton>(&form, "DeleteBtn")->isEnabled());
  WriteScreenshot(form, "uninstall-cleanup");

  // Delete on a file, then on a folder (confirmed), then Delete All.
  QTreeWidgetItem *root = Part<TQVFileDirTreeView>(&form, "FileTree")->topLevelItem(0);
  Part<TQVFileDirTreeView>(&form, "FileTree")->setCurrentItem(root->child(2));
  Part<QPushButton>(&form, "DeleteBtn")->click();
  EXPECT_FALSE(fs::exists(R("programs/Tester/data/notes.dat")));
  Part<TQVFileDirTreeView>(&form, "FileTree")
      ->setCurrentItem(Part<TQVFileDirTreeView>(&form, "FileTree")->topLevelItem(0)->child(1));
  Part<QPushButton>(&form, "DeleteBtn")->click();
  EXPECT_NE(messages.find("Are you sure you want to delete folder " +
                          R("programs/Tester/data/Photos") + " and its contents?"),
            std::string::npos);
  EXPECT_FALSE(fs::exists(R("programs/Tester/data/Photos")));
  EXPECT_EQ(Part<TQVFileDirTreeView>(&form, "FileTree")->Dump(),
            R("programs/Tester/data") + "/\n  Archive/\n    old.dat\n");
  // Delete All asks first, counting what it removes; No keeps it all.
  answer = mrNo;
  Part<QPushButton>(&form, "DeleteAllBtn")->click();
  const std::string question = "Confirm: Are you sure you want to delete 1 file and 2 folders?"
                               "\r\n\r\n" +
                               R("programs/Tester/data") + "\n";
  EXPECT_NE(messages.find(question), std::string::npos) << messages;
  EXPECT_TRUE(fs::exists(R("programs/Tester/data/Archive/old.dat")));
  answer = mrYes;
  Part<QPushButton>(&form, "DeleteAllBtn")->click();
  EXPECT_FALSE(fs::exists(R("programs/Tester/data")));
  EXPECT_EQ(Part<TQVFileDirTreeView>(&form, "FileTree")->Dump(), "");
  Part<QPushButton>(&form, "CloseBtn")->click();
  EXPECT_EQ(finished, 0) << "the user's data kept in the folder are no failure";
}

// An installation into a folder that already held the user's files (the
// package names the installation folder as a clean-up folder, as the
// organizer's does): neither Delete All in the window nor an unattended
// uninstall removes any of them.
TEST_F(UnInstFormTest, AnInstallationIntoTheUsersFolderLeavesTheUsersFiles) {
  for (const auto &[name, bytes] : kUsersFiles)
    home.Write("programs/Tester/" + name, bytes);
  auto usersFilesThere = [&] {
    for (const auto &[name, bytes] : kUsersFiles) {
      SCOPED_TRACE(name);
      EXPECT_EQ(home.Dir().Read("programs/Tester/" + name), bytes);
    }
  };
  const std::string log = Install("<install>\r\n<install>data\r\n<install>cache");
  home.Write("programs/Tester/cache/made.tmp", "the program's");

  TUnInstForm form;
  ASSERT_TRUE(form.Start({log})) << messages;
  Part<QPushButton>(&form, "YesBtn")->click();
  EXPECT_FALSE(fs::exists(R("programs/Tester/prog")));
  // Only the folder the program made is offered; the data folder was the
  // user's before the installation.
  EXPECT_EQ(Part<TQVFileDirTreeView>(&form, "FileTree")->Dump(),
            R("programs/Tester/cache") + "/\n  made.tmp\n");
  messages.clear();
  Part<QPushButton>(&form, "DeleteAllBtn")->click();
  EXPECT_EQ(messages, "Confirm: Are you sure you want to delete 1 file and 1 folder?\r\n\r\n" +
                          R("programs/Tester/cache") + "\n");
  EXPECT_FALSE(fs::exists(R("programs/Tester/cache")));
  usersFilesThere();
  Part<QPushButton>(&form, "CloseBtn")->click();

  // The same installation again, removed without a window.
  const std::string again = Install("<install>\r\n<install>data");
  fs::create_directories(R("bin"));
  fs::copy_file(SETUP_PROGRAM, R("bin/qvuinst2"));
  const std::string command =
      "'" + R("bin/qvuinst2") + "' --silent '" + again + "' > '" + R("silent.log") + "' 2>&1";
  const int status = std::system(command.c_str());
  const std::string said = home.Dir().Read("silent.log");
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << said;
  EXPECT_FALSE(fs::exists(R("programs/Tester/prog"))) << said;
  usersFilesThere();
  for (const auto &[name, bytes] : kUsersFiles)
    EXPECT_NE(said.find("setup: kept (not installed by it): " + R("programs/Tester/" + name)),
              std::string::npos)
        << said;
}

// A log written before the rule may name the home itself for clean-up: the
// window never offers it.
TEST_F(UnInstFormTest, AnOldLogNamingTheHomeOffersNothingToDelete) {
  const std::string log = Install();
  {
    TQVUndoList old;
    old.LoadFromFile(log, true);
    old.TaggedText = "<clean dirs>\r\n" + R("home") + "\r\n/\r\n</clean dirs>";
    old.SaveToFile(log);
  }
  home.Write("home/letters.txt", "Dear ...");
  TUnInstForm form;
  ASSERT_TRUE(form.Start({log})) << messages;
  Part<QPushButton>(&form, "YesBtn")->click();
  EXPECT_EQ(Part<TQVFileDirTreeView>(&form, "FileTree")->Dump(), "");
  EXPECT_FALSE(Part<QPushButton>(&form, "DeleteAllBtn")->isVisible());
  Part<QPushButton>(&form, "DeleteAllBtn")->click();
  EXPECT_EQ(home.Dir().Read("home/letters.txt"), "Dear ...");
}

} // namespace
