// The autostart entry kept in step with the "AutoRun" setting: the command it
// runs, the start-up's sync both ways, and the toggle, read back from the
// autostart folder and the registry.
#include "organizer/core/AutoRun.h"

#include "foundation/QVRegistry.h"
#include "organizer/core/Settings.h"
#include "platform/Autostart.h"
#include "testsupport/TestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A path with a space is wrapped in quotes, one already quoted is not quoted again, and " /a"
// follows the path in every case.
TEST(AutoRunCommand, QuotesPathsWithSpaces) {
  const std::pair<const char *, const char *> cases[] = {
      {"/opt/penwick/penwick", "/opt/penwick/penwick /a"},
      {"/home/a b/penwick", "\"/home/a b/penwick\" /a"},
      {"\"/home/a b/penwick\"", "\"/home/a b/penwick\" /a"},
  };
  for (const auto &[path, command] : cases)
    EXPECT_EQ(AutoRunCommand(path), command) << path;
}

class AutoRunTest : public ::testing::Test {
protected:
  // Settings live in the program folder, and every entry is read back under this fixed
  // AutoRunName.
  AutoRunTest() : settings(program.Path()) { settings.AutoRunName = "PenwickLite35#4"; }
  // Returns whether an autostart entry named AutoRunName exists, and fills command with what it
  // runs.
  bool Entry(std::string &command) const {
    return qvos::AutostartRead(settings.AutoRunName, command);
  }

  PrivateHome home;
  TempDir program;
  TPwSettings settings;
  // The space in the name makes the expected command quoted.
  const std::string exe = program.Path() + "my penwick";
};

TEST_F(AutoRunTest, StartUpWritesTheEntryWhenOnAndNoneIsThere) {
  settings.AutoRun = true;
  SyncAutoRunEntry(settings, exe);
  std::string command;
  ASSERT_TRUE(Entry(command));
  EXPECT_EQ(command, "\"" + exe + "\" /a");
}

TEST_F(AutoRunTest, StartUpDeletesTheEntryWhenOffAndOneNamedLikeTheTitleIsThere) {
  TRegistry reg;
  reg.SetRootKey(HKEY_CURRENT_USER);
  // Entries are planted in the current user's Run key so that the sync meets existing entries
  // under both names.
  ASSERT_TRUE(reg.OpenKey("\\Software\\Microsoft\\Windows\\CurrentVersion\\Run", true));
  reg.WriteString(kPwApplicationTitle, "/old/penwick /a");
  reg.WriteString(settings.AutoRunName, AutoRunCommand(exe));
  settings.AutoRun = false;
  SyncAutoRunEntry(settings, exe);
  std::string command;
  EXPECT_FALSE(Entry(command));
}

// The toggle starts from AutoRun off, so the first call turns it on.
TEST_F(AutoRunTest, TheToggleFlipsTheEntryAndStoresTheSetting) {
  EXPECT_TRUE(ToggleAutoRun(settings, exe));
  EXPECT_TRUE(settings.AutoRun);
  std::string command;
  ASSERT_TRUE(Entry(command));
  EXPECT_EQ(command, "\"" + exe + "\" /a");
  // A second settings object on the same folder reads what the toggle stored, not the copy held in
  // memory.
  TPwSettings stored(program.Path());
  ASSERT_TRUE(stored.ReadAll());
  EXPECT_TRUE(stored.AutoRun);

  EXPECT_TRUE(ToggleAutoRun(settings, exe));
  EXPECT_FALSE(settings.AutoRun);
  EXPECT_FALSE(Entry(command));
  // ReadAll refreshes the same object, so it shows the second toggle's stored value.
  ASSERT_TRUE(stored.ReadAll());
  EXPECT_FALSE(stored.AutoRun);
}

} // namespace
