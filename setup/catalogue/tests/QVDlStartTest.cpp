// Starting a downloaded program: the file made executable and started with
// its parameters, and for each way a start fails, the message that names the
// file and says why; then the same through a catalogue page whose user said
// Yes, with the download from a scripted HTTP server on 127.0.0.1.
#include "setup/catalogue/QVDlStart.h"

#include "foundation/QVHost.h"
#include "foundation/QVPaths.h"
#include "setup/catalogue/QVDlIntegrity.h"
#include "setup/catalogue/QVDlSignature.h"
#include "setup/catalogue/QVDownload.h"
#include "setup/catalogue/QVDownloadBox.h"
#include "setup/catalogue/tests/DialogTest.h"
#include "testsupport/RealServers.h"
#include "testsupport/TestSupport.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A program that writes its arguments into a file beside it, started once.
std::string Recorder(const std::string &marker) {
  return "#!/bin/sh\necho \"$@\" > '" + marker + "'\n";
}

std::string WaitForText(const std::string &path) {
  std::string text;
  for (int i = 0; i < 250 && text.empty(); ++i) {
    ::usleep(20000);
    text = ReadAll(path);
  }
  return text;
}

// The ways a saved program fails to start, each with its message's reason.
struct TFailure {
  const char *name;
  std::string bytes;
  std::string why;
};

const TFailure kFailures[] = {
    {"no format the system runs", std::string("PK\x03\x04\x14\0\0\0", 8),
     "it is not a program this system can run (Exec format error)"},
    {"an interpreter that is not installed", "#!/no/such/shell\nexit 0\n",
     "the program it needs to run (its interpreter) is missing (No such file or directory)"},
};

std::string Message(const std::string &path, const std::string &why) {
  return "The program " + path + " was saved but could not be started: " + why + ".";
}

} // namespace

TEST(QVDlStartTest, AStartedProgramIsMadeExecutableAndGetsItsParameters) {
  TempDir dir;
  const std::string program = dir.Write("tool", Recorder(dir.File("marker")));
  ::chmod(program.c_str(), 0644); // as a download arrives
  StartDownloadedProgram(program, "-w\t--quiet  x");
  EXPECT_EQ(WaitForText(dir.File("marker")), "-w --quiet x\n");
  struct stat info {};
  ASSERT_EQ(::stat(program.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0744u) << "executable for its owner only";
}

TEST(QVDlStartTest, AProgramThatCannotStartIsNamedWithTheReason) {
  TempDir dir;
  for (const TFailure &c : kFailures) {
    SCOPED_TRACE(c.name);
    const std::string program = dir.Write("program", c.bytes);
    try {
      StartDownloadedProgram(program, "-w");
      ADD_FAILURE() << "started";
    } catch (const EQVDlStartError &e) {
      EXPECT_EQ(std::string(e.what()), Message(program, c.why));
    }
    EXPECT_EQ(ReadAll(program), c.bytes) << "the saved file stays";
  }
  const std::string gone = dir.File("gone");
  try {
    StartDownloadedProgram(gone, "");
    ADD_FAILURE() << "started";
  } catch (const EQVDlStartError &e) {
    EXPECT_EQ(std::string(e.what()),
              "The program " + gone +
                  " was saved but could not be started: it is no longer there (No such file or "
                  "directory).");
  }
}

namespace {
// A page whose catalogue verified, with one program item served by a
// scripted server; the user says Yes to starting it.
class DownloadBoxStartTest : public DialogTest {
protected:
  void SetUp() override {
    RefreshFolders();
    box.Signature = TQVDlSignature::Verified;
    box.AskStart = [this](const std::string &path) {
      asked.push_back(path);
      return true;
    };
    box.OnNotStarted = [this](const std::string &m) { notStarted.push_back(m); };
    box.OnStartFailed = [this](const std::string &m) { startFailed.push_back(m); };
  }
  void TearDown() override {
    home.env.Set("HOME", "/nonexistent-after-test");
    RefreshFolders();
  }
  TQVDlContents Program(const std::string &bytes) {
    (*routes)["GET /pub/tool"] = bytes;
    TQVDlContents item;
    item.Title = "Tool";
    item.Required = "0";
    item.ItemType = kQVDlProgram;
    item.DownloadURL = "http://127.0.0.1:" + std::to_string(server.Port()) + "/pub/tool";
    item.LocalPath = "<tmp>tool";
    item.Parameters = "<param>--from-box</param>";
    item.SetIntegrity(IntegrityOfBytes(bytes));
    return item;
  }

  PrivateHome home;
  TQVHostRestorer restoreHost;
  TRoutes routes = std::make_shared<std::map<std::string, std::string>>();
  TScriptedServer server{Routes(routes)};
  TQVDownload download;
  TQVDownloadBox box{download, dialog};
  std::vector<std::string> asked, notStarted, startFailed;
};
} // namespace

TEST_F(DownloadBoxStartTest, YesStartsTheProgram) {
  const std::string marker = home.dir.File("marker");
  std::string path;
  ASSERT_TRUE(box.StartDownload(Program(Recorder(marker)), {}, path)) << dialog.Reason();
  EXPECT_EQ(path, home.dir.Path() + "tmp/tool");
  EXPECT_EQ(asked, std::vector<std::string>{path});
  EXPECT_EQ(WaitForText(marker), "--from-box\n");
  EXPECT_TRUE(startFailed.empty()) << startFailed[0];
  EXPECT_TRUE(notStarted.empty());
}

TEST_F(DownloadBoxStartTest, YesToAProgramThatCannotStartSaysWhyAndWhereItIs) {
  for (const TFailure &c : kFailures) {
    SCOPED_TRACE(c.name);
    asked.clear();
    startFailed.clear();
    // The last case's file is executable now: no download may replace it.
    std::filesystem::remove(home.dir.Path() + "tmp/tool");
    std::string path;
    ASSERT_TRUE(box.StartDownload(Program(c.bytes), {}, path))
        << "the download itself succeeded: " << dialog.Reason();
    EXPECT_EQ(asked, std::vector<std::string>{path});
    EXPECT_EQ(startFailed, std::vector<std::string>{Message(path, c.why)});
    EXPECT_EQ(ReadAll(path), c.bytes);
    EXPECT_TRUE(errors.empty()) << errors[0];
  }
}

// Without a view of its own the page tells through the host's message
// dialog, with a warning icon, after the question.
TEST_F(DownloadBoxStartTest, WithoutAViewTheMessageDialogTellsIt) {
  std::vector<std::pair<std::string, int>> shown;
  Host().MessageDialog = [&](const std::string &m, const std::string &, int type,
                             const TQVMsgButtons &, int) {
    shown.emplace_back(m, type);
    return mrYes;
  };
  box.AskStart = nullptr;
  box.OnStartFailed = nullptr;
  std::string path;
  ASSERT_TRUE(box.StartDownload(Program(kFailures[0].bytes), {}, path));
  const std::vector<std::pair<std::string, int>> expected{
      {"Do you want to start application " + path, mtQuestion},
      {Message(path, kFailures[0].why), mtWarning}};
  EXPECT_EQ(shown, expected);
}
