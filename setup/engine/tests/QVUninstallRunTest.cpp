// UninstallWithAssistant in a private home: a program installed beside the
// Download Assistant is removed, and the assistant after it unless it runs
// or its log is damaged; the exit status says whether everything is gone.
#include "setup/engine/QVUninstallRun.h"

#include "foundation/QVHost.h"
#include "foundation/QVReminderSchedule.h"
#include "foundation/QVStream.h"
#include "platform/NamedMutex.h"
#include "setup/engine/QVInstMacros.h"
#include "setup/engine/QVPackageOffset.h"
#include "setup/engine/QVSetupRun.h"
#include "setup/engine/tests/EngineTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

namespace {

// Stands for the setup program's bytes; a package appended after it starts at its length.
const std::string kImage = "PROGRAM-IMAGE"; // the setup program's own bytes

class UninstallWithAssistantTest : public ::testing::Test {
protected:
  void SetUp() override {
    // Every question is answered No, so no case stops at a dialog waiting for input.
    Host().MessageDialog = [](const std::string &, const std::string &, int, const TQVMsgButtons &,
                              int) { return mrNo; };
    home.Write("src/prog", "program");
  }
  // Clears the hook so later tests in the same process do not inherit this answer.
  void TearDown() override { Host().MessageDialog = nullptr; }
  std::string R(const std::string &rel) const { return home.Root() + rel; }

  // The Download Assistant alone, with its log where the uninstaller looks
  // for it and the running check of its mutex.
  void InstallAssistant() {
    TQVInstallList a;
    a.Settings.ProgramName = a.Settings.UninstallName = QVAssistantName;
    a.Settings.ProductNumber = QVAssistantProduct;
    a.Settings.RunningCheckNames = kQVAssistantMutex;
    a.Settings.UninstallerPath = "<qvui>qvuinst2";
    a.Settings.LogPath = QVAssistantLog;
    a.Settings.Flags = QVFlagUninstall;
    a.AddObject(2, 0, {}, "<qvui>", 0, 0, 0, 2, 1, 0);
    a.AddObject(3, 9, {}, "<qvui>fetchmate\r\n<setup><setupexe>\r\n0\r\n0", 0, 0, 0, 4, 3, -1);
    // This medium holds only the image; the list is handed to Load directly, with QVNoPackage,
    // instead of being read from the file.
    home.Write("media/assistant", kImage);
    TQVSetupRun run;
    run.Load(R("media/assistant"), QVNoPackage, Bytes(a));
    ASSERT_TRUE(run.Install()) << run.FailureText;
    // The log and program paths are expanded after Install, in the macro state the installation
    // left, and used later to check what was removed.
    assistantLog = ExpandMacros(QVAssistantLog);
    assistantProgram = ExpandMacros("<qvui>fetchmate");
    ASSERT_TRUE(std::filesystem::exists(assistantProgram));
  }
  // The program; returns its log.
  std::string InstallProgram() {
    TQVInstallList p;
    p.Settings.ProgramName = p.Settings.UninstallName = "Tester";
    p.Settings.ProductNumber = 100300;
    p.Settings.DefaultInstallDir = "<pf>Tester/";
    p.Settings.LogPath = "<install>tester.ui2";
    p.Settings.Flags = QVFlagUninstall;
    p.AddObject(2, 0, {}, "<install>", 0, 0, 0, 2, 1, 0);
    p.AddObject(3, 0, {}, "<install>prog\r\n" + R("src/prog"), 0, 0, 0, 4, 3, -1);
    // Here the package follows the image, and Load gets the image length as the offset and no
    // list, so the list is read from the file.
    home.Write("media/setup", kImage + Bytes(p));
    TQVSetupRun run;
    run.Load(R("media/setup"), static_cast<std::uint32_t>(kImage.size()), {});
    EXPECT_TRUE(run.Install()) << run.FailureText;
    // This matches the LogPath "<install>tester.ui2" once <install> holds the folder just
    // installed.
    return InstallGlobals().Install + "tester.ui2";
  }

  EngineHome home;
  std::string assistantLog, assistantProgram;
};

TEST_F(UninstallWithAssistantTest, TheStatusSaysWhetherTheAssistantWentToo) {
  struct Case {
    const char *name;
    bool assistant, running, damaged;
    int status;
    const char *problem;
    bool assistantStays;
    const char *reported;
  };
  // reported collects, per run, the program name, with "(assistant)" for the assistant, then " "
  // when everything was removed or "(left) " otherwise; a missing assistant name means its run
  // never started.
  const Case cases[] = {
      {"no assistant", false, false, false, 0, "", false, "Tester "},
      {"assistant removed after the program", true, false, false, 0, "", false,
       "Tester Quorvane Download Assistant(assistant) "},
      {"assistant running", true, true, false, 1,
       "Quorvane Download Assistant is running! Exit from Quorvane Download Assistant and then "
       "click OK.",
       true, "Tester "},
      {"assistant's log damaged", true, false, true, 1, "Incorrect version: ", true, "Tester "},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    if (c.assistant) InstallAssistant();
    const std::string log = InstallProgram();
    const std::string program = InstallGlobals().Install + "prog";
    ASSERT_TRUE(std::filesystem::exists(program));
    // The unknown format 1999 makes the assistant's log unusable, which must stop its removal with
    // an "Incorrect version" problem and status 1.
    if (c.damaged) {
      TQVUndoList damaged;
      damaged.LoadFromFile(assistantLog, true);
      damaged.UHeader.Format = 1999;
      damaged.SaveToFile(assistantLog);
    }
    std::unique_ptr<qvos::NamedMutex> running;
    // Holding the assistant's named mutex makes it count as running for as long as this pointer
    // lives.
    if (c.running) running = std::make_unique<qvos::NamedMutex>(kQVAssistantMutex);

    TQVUninstallRun run;
    run.Load(log);
    std::string reported;
    TQVUninstallReport report;
    report.Starting = [&](TQVUninstallRun &one, bool assistant) {
      reported += one.Log.UHeader.AppName + (assistant ? "(assistant)" : "");
    };
    report.Finished = [&](TQVUninstallRun &, bool all) { reported += all ? " " : "(left) "; };
    // Starting with "stale" checks that the call also clears the problem text when nothing went
    // wrong.
    std::string problem = "stale";
    // Status 0 means everything is gone; 1 means the assistant stayed.
    EXPECT_EQ(UninstallWithAssistant(run, report, problem), c.status);
    EXPECT_EQ(problem.substr(0, std::string(c.problem).size()), c.problem) << problem;
    EXPECT_EQ(problem.empty(), std::string(c.problem).empty()) << problem;
    EXPECT_EQ(reported, c.reported);
    EXPECT_FALSE(std::filesystem::exists(program));
    EXPECT_EQ(std::filesystem::exists(assistantLog), c.assistantStays);
    EXPECT_EQ(std::filesystem::exists(assistantProgram), c.assistantStays);

    // What stays is removed on its own once it may be.
    running.reset();
    // A damaged log cannot be run, so that assistant stays until the folders are cleared below.
    if (c.assistantStays && !c.damaged) {
      TQVUninstallRun assistant;
      assistant.Load(assistantLog);
      EXPECT_TRUE(assistant.Run());
    }
    // Both install roots are cleared so the next case installs from scratch in the same home.
    std::filesystem::remove_all(R("programs"));
    std::filesystem::remove_all(R("home/.local/opt"));
  }
}

} // namespace
