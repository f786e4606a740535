// Tests of the Run key as freedesktop autostart entries, through the registry and directly.
#include "platform/Autostart.h"

#include "platform/DesktopEntry.h"
#include "platform/Registry.h"
#include "platform/tests/PlatformTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

using qvos::test::Exists;
using qvos::test::ReadText;
using qvos::test::WriteText;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

constexpr char kRunKey[] = "\\Software\\Microsoft\\Windows\\CurrentVersion\\Run";

// EntryFile places a file name in the config/autostart folder under the fixture's root, which is
// where the tests expect the .desktop file of each Run value to appear.
class AutostartTest : public qvos::test::PlatformTest {
protected:
  std::string EntryFile(const std::string &fileName) const {
    return At("config/autostart/" + fileName);
  }
};

// IsRunKeyPath ignores case and takes the path with or without leading and trailing backslashes.
// The match is still exact: RunOnce (a longer sibling name), the parent key and a subkey of Run
// are all rejected.
TEST_F(AutostartTest, RecognisesTheRunKeyInAnySpelling) {
  struct Case {
    const char *path;
    bool isRun;
  };
  const Case cases[] = {
      {"Software\\Microsoft\\Windows\\CurrentVersion\\Run", true},
      {"\\SOFTWARE\\microsoft\\Windows\\currentversion\\RUN\\", true},
      {"Software\\Microsoft\\Windows\\CurrentVersion\\RunOnce", false},
      {"Software\\Microsoft\\Windows\\CurrentVersion", false},
      {"Software\\Microsoft\\Windows\\CurrentVersion\\Run\\Sub", false},
  };
  // Streaming the path after the check names the failing case in the test output.
  for (const Case &c : cases)
    EXPECT_EQ(qvos::IsRunKeyPath(c.path), c.isRun) << c.path;
}

// A string written through TRegistry under the Run key becomes an autostart entry file rather than
// a registry row. Reading the value, asking its type, listing names and deleting it all go through
// that file.
TEST_F(AutostartTest, RunValueBecomesAnAutostartEntry) {
  const std::string command = "\"/opt/Pen wick/penwick\" /a";
  TRegistry registry;
  ASSERT_TRUE(registry.OpenKey(kRunKey, false)); // the Run key always exists
  // The command quotes a path that holds a blank, so the Exec quoting has to keep it as one
  // argument.
  registry.WriteString("Penwick", command);

  qvos::DesktopEntry entry;
  // The entry file is named after the value name, and the same name goes into Name.
  ASSERT_TRUE(qvos::ReadDesktopEntry(EntryFile("Penwick.desktop"), entry));
  EXPECT_EQ(entry.name, "Penwick");
  EXPECT_EQ(entry.exec, "\"/opt/Pen wick/penwick\" /a");
  EXPECT_THAT(qvos::SplitExecLine(entry.exec), ElementsAre("/opt/Pen wick/penwick", "/a"));
  // The writer adds Type and X-GNOME-Autostart-enabled on its own; neither was in the written
  // value.
  EXPECT_EQ(entry.extra["Type"], "Application");
  EXPECT_EQ(entry.extra["X-GNOME-Autostart-enabled"], "true");

  EXPECT_EQ(registry.ReadString("Penwick"), command);
  // The type lookup ignores case, so "PENWICK" finds the value written as "Penwick", and the value
  // reports as a string.
  EXPECT_EQ(registry.GetDataType("PENWICK"), TRegDataType::rdString);
  EXPECT_THAT(registry.GetValueNames(), ElementsAre("Penwick"));
  // The registry database file is never created for a Run value.
  EXPECT_FALSE(Exists(At("user-registry/registry.db"))); // nothing went into SQLite

  // Deleting removes the .desktop file. The second delete returns false because there is nothing
  // left to remove.
  EXPECT_TRUE(registry.DeleteValue("penwick")); // value names ignore case
  EXPECT_FALSE(Exists(EntryFile("Penwick.desktop")));
  EXPECT_FALSE(registry.ValueExists("Penwick"));
  EXPECT_FALSE(registry.DeleteValue("Penwick"));
}

// Each command is written, its Exec line is split the way a desktop would split it, and reading it
// back must give the original text exactly. The cases cover blanks, percent signs, dollar and
// backquote, a backslash and an empty argument.
TEST_F(AutostartTest, CommandsSurviveTheExecQuoting) {
  struct Case {
    const char *label;
    const char *command;                // as the Run key holds it
    std::vector<std::string> arguments; // as the desktop will start it
  };
  const Case cases[] = {
      {"plain", "/usr/bin/penwick /a", {"/usr/bin/penwick", "/a"}},
      {"quoted path with blanks",
       "\"/home/me/My Apps/penwick\" /a",
       {"/home/me/My Apps/penwick", "/a"}},
      {"percent", "/opt/p/penwick --done=100%", {"/opt/p/penwick", "--done=100%"}},
      {"dollar and backquote", "\"/opt/$HOME`x`/penwick\"", {"/opt/$HOME`x`/penwick"}},
      {"backslash", "\"/opt/back\\slash/penwick\" /a", {"/opt/back\\slash/penwick", "/a"}},
      {"empty argument", "/opt/p/penwick \"\"", {"/opt/p/penwick", ""}},
  };
  // Every case writes under the same name "Case", so the file is replaced each time. After the
  // loop it holds the last case, the empty argument.
  for (const Case &c : cases) {
    ASSERT_TRUE(qvos::AutostartWrite("Case", c.command)) << c.label;
    qvos::DesktopEntry entry;
    ASSERT_TRUE(qvos::ReadDesktopEntry(EntryFile("Case.desktop"), entry)) << c.label;
    EXPECT_EQ(qvos::SplitExecLine(entry.exec), c.arguments) << c.label;
    std::string command;
    ASSERT_TRUE(qvos::AutostartRead("Case", command)) << c.label;
    EXPECT_EQ(command, c.command) << c.label;
  }
  // The backslash inside quotes is doubled for Exec and again for the file.
  EXPECT_NE(ReadText(EntryFile("Case.desktop")).find("Exec=/opt/p/penwick \"\"\n"),
            std::string::npos);
  // A single backslash becomes four in the file: doubled once by the Exec quoting and once by the
  // file escape. In C++ source that shows as eight.
  ASSERT_TRUE(qvos::AutostartWrite("Case", "\"/opt/back\\slash/penwick\""));
  EXPECT_NE(ReadText(EntryFile("Case.desktop")).find("Exec=\"/opt/back\\\\\\\\slash/penwick\"\n"),
            std::string::npos);
}

// Slash and colon become underscores and the blank stays, so "Pen/wick: C:_Apps_" gives "Pen_wick_
// C__Apps_". Because underscores already present are kept, the file name cannot be turned back
// into the value name. Listing therefore returns the name as written, and reads match it ignoring
// case. A leading dot gets an underscore in front, so the file is not hidden.
TEST_F(AutostartTest, NamesAreMadeFileSafeAndListedAsWritten) {
  ASSERT_TRUE(qvos::AutostartWrite("Pen/wick: C:_Apps_", "/opt/p/penwick /a"));
  EXPECT_TRUE(Exists(EntryFile("Pen_wick_ C__Apps_.desktop")));
  EXPECT_THAT(qvos::AutostartNames(), ElementsAre("Pen/wick: C:_Apps_"));
  std::string command;
  EXPECT_TRUE(qvos::AutostartRead("pen/WICK: c:_apps_", command));
  EXPECT_EQ(command, "/opt/p/penwick /a");
  ASSERT_TRUE(qvos::AutostartWrite(".hidden", "/bin/true"));
  EXPECT_TRUE(Exists(EntryFile("_.hidden.desktop"))); // no dot file
  EXPECT_TRUE(qvos::AutostartDelete("Pen/wick: C:_Apps_"));
  EXPECT_THAT(qvos::AutostartNames(), ElementsAre(".hidden"));
}

// The folders are made by hand because nothing here writes through the autostart code. The listed
// name is the file name without ".desktop" ("mail", not Name=Mail). An entry with Hidden=true
// cannot be listed, read or deleted, and files without the .desktop suffix are ignored.
TEST_F(AutostartTest, EntriesOfOthersAreReadAndHiddenOnesSkipped) {
  ASSERT_EQ(::mkdir(At("config").c_str(), 0700), 0);
  ASSERT_EQ(::mkdir(At("config/autostart").c_str(), 0700), 0);
  WriteText(EntryFile("mail.desktop"), "[Desktop Entry]\nType=Application\nName=Mail\n"
                                       "Exec=\"/usr/bin/mail client\" --tray %U\n");
  WriteText(EntryFile("masked.desktop"), "[Desktop Entry]\nType=Application\nName=Masked\n"
                                         "Exec=/usr/bin/masked\nHidden=true\n");
  WriteText(EntryFile("notes.txt"), "not an entry");
  EXPECT_THAT(qvos::AutostartNames(), ElementsAre("mail"));
  std::string command;
  ASSERT_TRUE(qvos::AutostartRead("mail", command));
  // The %U field code is dropped while the quoting of the path is kept.
  EXPECT_EQ(command, "\"/usr/bin/mail client\" --tray"); // the field code is gone
  EXPECT_FALSE(qvos::AutostartRead("masked", command));
  // Deleting the hidden entry fails and leaves its file in place.
  EXPECT_FALSE(qvos::AutostartDelete("masked"));
  EXPECT_TRUE(Exists(EntryFile("masked.desktop")));
}

// When another program changes Exec, a read returns the new Exec. A later write replaces Exec but
// keeps other keys added to the entry, such as Icon.
TEST_F(AutostartTest, ChangedExecWinsOverTheStoredCommand) {
  ASSERT_TRUE(qvos::AutostartWrite("Penwick", "/opt/old/penwick /a"));
  qvos::DesktopEntry entry;
  ASSERT_TRUE(qvos::ReadDesktopEntry(EntryFile("Penwick.desktop"), entry));
  entry.exec = "/opt/new/penwick /a";
  entry.icon = "penwick";
  ASSERT_TRUE(qvos::WriteDesktopEntry(EntryFile("Penwick.desktop"), entry));
  std::string command;
  ASSERT_TRUE(qvos::AutostartRead("Penwick", command));
  EXPECT_EQ(command, "/opt/new/penwick /a");
  // Writing again keeps what others added to the entry.
  ASSERT_TRUE(qvos::AutostartWrite("Penwick", "/opt/newer/penwick"));
  ASSERT_TRUE(qvos::ReadDesktopEntry(EntryFile("Penwick.desktop"), entry));
  EXPECT_EQ(entry.icon, "penwick");
  EXPECT_EQ(entry.exec, "/opt/newer/penwick");
}

// The Run key takes only strings: WriteInteger throws ERegistryException and writes no file. Run
// has no subkeys, and its parent lists Run as its only subkey.
TEST_F(AutostartTest, OnlyStringsGoIntoTheRunKey) {
  TRegistry registry;
  // Opening the all-lower-case spelling with create set still reaches the Run key, which starts
  // empty.
  ASSERT_TRUE(registry.OpenKey("\\software\\microsoft\\windows\\currentversion\\run", true));
  EXPECT_THAT(registry.GetValueNames(), IsEmpty());
  EXPECT_THROW(registry.WriteInteger("Count", 1), ERegistryException);
  EXPECT_FALSE(Exists(EntryFile("Count.desktop")));
  EXPECT_THAT(registry.GetKeyNames(), IsEmpty());
  ASSERT_TRUE(registry.OpenKey("\\Software\\Microsoft\\Windows\\CurrentVersion", false));
  EXPECT_THAT(registry.GetKeyNames(), ElementsAre("Run"));
}

} // namespace
