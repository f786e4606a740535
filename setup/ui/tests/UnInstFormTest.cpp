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
#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

class UnInstFormTest : public ::testing::Test {
protected:
  void SetUp() override {
    Host().MessageDialog = [this](const std::string &m, const std::string &c, int,
                                  const TQVMsgButtons &, int) {
      messages += c + ": " + m + "\n";
      return mrYes;
    };
  }
  void TearDown() override { Host().MessageDialog = nullptr; }
  std::string R(const std::string &rel) const { return home.Root() + rel; }

  // Installs a program whose data folder is offered for clean-up.
  std::string Install() {
    home.Write("src/prog", "program");
    TQVInstallList p;
    p.Settings.ProgramName = p.Settings.UninstallName = "Tester";
    p.Settings.DefaultInstallDir = "<pf>Tester/";
    p.Settings.LogPath = "<install>tester.ui2";
    p.Settings.Flags = QVFlagUninstall | QVFlagCleanDirs;
    p.TaggedText = "<clean dirs>\r\n<install>data\r\n</clean dirs>";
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
};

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
  EXPECT_EQ(form.QuestionLabel->text(),
            "Are you sure you want to completely remove Tester and all of it's components?");
  WriteScreenshot(form, "uninstall-confirm");
  form.YesBtn->click();
  EXPECT_EQ(form.windowTitle(), "Removing Program From Your Computer");
  EXPECT_EQ(form.ProgressLabel->text(), "Uninstall succesfully completed");
  EXPECT_FALSE(fs::exists(R("programs/Tester/prog")));
  EXPECT_FALSE(fs::exists(log));
  EXPECT_EQ(form.FileTree->Dump(), R("programs/Tester/data") + "/\n"
                                                               "  Archive/\n"
                                                               "    old.dat\n"
                                                               "  Photos/\n"
                                                               "    .hidden\n"
                                                               "    a.jpg\n"
                                                               "  notes.dat\n");
  EXPECT_TRUE(form.DeleteBtn->isEnabled());
  WriteScreenshot(form, "uninstall-cleanup");

  // Delete on a file, then on a folder (confirmed), then Delete All.
  QTreeWidgetItem *root = form.FileTree->topLevelItem(0);
  form.FileTree->setCurrentItem(root->child(2));
  form.DeleteBtn->click();
  EXPECT_FALSE(fs::exists(R("programs/Tester/data/notes.dat")));
  form.FileTree->setCurrentItem(form.FileTree->topLevelItem(0)->child(1));
  form.DeleteBtn->click();
  EXPECT_NE(messages.find("Are you sure you want to delete folder " +
                          R("programs/Tester/data/Photos") + " and its contents?"),
            std::string::npos);
  EXPECT_FALSE(fs::exists(R("programs/Tester/data/Photos")));
  EXPECT_EQ(form.FileTree->Dump(), R("programs/Tester/data") + "/\n  Archive/\n    old.dat\n");
  form.DeleteAllBtn->click();
  EXPECT_FALSE(fs::exists(R("programs/Tester/data")));
  EXPECT_EQ(form.FileTree->Dump(), "");
  form.CloseBtn->click();
  EXPECT_EQ(finished, 1) << "the installation folder stayed while the data were in it";
}

} // namespace
