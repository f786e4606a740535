// The program's single-instance rule and its command line: the mutex name made
// from the program's path, "/A" among the arguments, a second start of the
// same copy, and two copies in different folders side by side.
#include "organizer/app/PenwickProgram.h"

#include "foundation/QVHost.h"
#include "organizer/ui/ClockForm.h"
#include "testsupport/QtTestApp.h"
#include "testsupport/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

TEST(PenwickMutexName, KeepsTheSafeCharactersTrimsAndUpperCases) {
  struct Case {
    const char *path, *name;
  };
  const Case cases[] = {
      {"/opt/penwick/penwick", "_OPT_PENWICK_PENWICK"},
      {"  /home/ann/My Apps/penwick  ", "_HOME_ANN_MY APPS_PENWICK"},
      {"/x/a!b#c*d-e.f:g_h", "_X_A!B#C*D-E.F:G_H"},
      {"/x/caf\xe9/p(1)", "_X_CAF__P_1_"},
      {"   ", ""},
  };
  for (const Case &c : cases)
    EXPECT_EQ(PenwickMutexName(c.path), c.name) << c.path;
}

TEST(HasAutoStartArgument, OnlyASlashAInAnyCaseAfterTheProgram) {
  struct Case {
    std::vector<std::string> args;
    bool autoStart;
  };
  const Case cases[] = {
      {{"penwick"}, false},
      {{"penwick", "/A"}, true},
      {{"penwick", "--x", "/a"}, true},
      {{"/A"}, false}, // the program's own name
      {{"penwick", "/Ab"}, false},
      {{"penwick", "-a"}, false},
  };
  for (const Case &c : cases)
    EXPECT_EQ(HasAutoStartArgument(c.args), c.autoStart) << c.args.back();
}

class PenwickProgramTest : public ::testing::Test {
protected:
  // A program folder with the default skin, and the program's path in it.
  std::string Folder(const std::string &name) {
    const std::string dir = home.dir.Path() + name + "/";
    std::filesystem::create_directories(dir);
    std::filesystem::copy_file(std::string(QV_DEFAULT_SKIN_DIR) + "/default.pwr",
                               dir + "default.pwr");
    return dir + "penwick";
  }
  TOrganizerSessionSetup Setup(const std::string &exe) {
    TOrganizerSessionSetup setup;
    setup.ExePath = exe;
    setup.TrayAvailable = [] { return true; };
    return setup;
  }

  PrivateHome home;
  TQVHostRestorer hostRestorer;
};

TEST_F(PenwickProgramTest, CopiesInTwoFoldersRunSideBySideAndASecondStartOfOneEnds) {
  const std::string first = Folder("one"), second = Folder("two");
  TPenwickProgram a(Setup(first)), b(Setup(second));
  ASSERT_TRUE(a.Start({first, "/A"}));
  ASSERT_TRUE(b.Start({second, "/a"}));
  EXPECT_NE(a.Session(), nullptr);
  EXPECT_NE(b.Session(), nullptr);
  // "/A": in the tray, no clock window and no book.
  EXPECT_FALSE(a.Session()->ClockForm().isVisible());
  EXPECT_EQ(a.Session()->Organizer(), nullptr);

  // The same copy again: it asks the running one and ends with status 0
  // without a session of its own.
  TPenwickProgram again(Setup(first));
  EXPECT_FALSE(again.Start({first}));
  EXPECT_EQ(again.ExitCode(), 0);
  EXPECT_EQ(again.Session(), nullptr);
}

TEST_F(PenwickProgramTest, ASkinThatCannotLoadEndsWithStatusOne) {
  const std::string exe = Folder("broken");
  std::filesystem::remove(std::filesystem::path(exe).parent_path() / "default.pwr");
  Host().MessageDialog = [](const std::string &, const std::string &, int, const TQVMsgButtons &,
                            int) { return 0; };
  TPenwickProgram program(Setup(exe));
  EXPECT_FALSE(program.Start({exe}));
  EXPECT_EQ(program.ExitCode(), 1);
}

} // namespace
