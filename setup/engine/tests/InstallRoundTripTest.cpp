// End to end: qvpack builds a package for a small program and appends it to
// the setup stand-in, which installs it into a temporary home; uninstalling
// from the log leaves the files and the registry exactly as before.
#include "foundation/QVRegistry.h"
#include "setup/engine/tests/EngineTestSupport.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>

namespace fs = std::filesystem;

namespace {

// Runs a command line through the shell; returns its exit status and output.
int Shell(const std::string &command, std::string &output) {
  // Appending 2>&1 sends the command's error output into the same pipe, so output holds everything
  // it printed; the loop reads 4096-byte blocks until fread returns 0.
  output.clear();
  FILE *pipe = ::popen((command + " 2>&1").c_str(), "r");
  if (!pipe) return -1;
  char buffer[4096];
  while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe))
    output.append(buffer, n);
  const int status = ::pclose(pipe);
  // pclose gives the wait status; -1 covers both a failed popen and a command that did not exit
  // normally, for example one ended by a signal.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Single quotes make the shell take the path as one word, spaces included; the text inside is
// inserted as it is.
std::string Quote(const std::string &s) {
  return "'" + s + "'";
}

// qvpack reads this description from maker/package.txt: a settings section, a clean-up folder
// list, and one [object] for each step, each with its stage, action and undo numbers. The option 7
// and option 8 objects aim at data/user.txt and data/user2.txt, which the test writes beforehand.
// The registry objects give their key root in the value line.
const char *kDescription = R"(# The package of the round trip.
[settings]
product = 100300
version = 3.5.0.1
program = Penwick Lite
uninstall name = Penwick Lite Test
running check = <upcase><reg><install>penwick
install dir = <pf>Quorvane/Penwick/
group = Quorvane Penwick
uninstaller = <setup><setupexe>
log = <install>penwick.ui2
publisher = Quorvane
flags = uninstall desktop launch
[text]
<clean dirs>
<install>data
</clean dirs>
[object]
stage = 2
action = 1
undo = 2
line = <install>
[object]
stage = 2
action = 1
undo = 2
line = <install>data/
[object]
stage = 3
action = 3
undo = 4
source = penwick
line = <install>penwick
[object]
stage = 3
action = 3
undo = 4
option = 9
source = readme.txt
line = <install>readme.txt
[object]
stage = 3
action = 3
undo = 4
option = 10
source = readme.txt
line = <install>readme10.txt
[object]
stage = 3
action = 3
undo = 4
option = 8
source = readme.txt
line = <install>data/asked.txt
[object]
# kept: the user's file stays and is not recorded
stage = 3
action = 3
undo = 4
option = 7
source = readme.txt
line = <install>data/user.txt
[object]
# asked and answered no: kept
stage = 3
action = 3
undo = 4
option = 8
source = readme.txt
line = <install>data/user2.txt
[object]
stage = 3
action = 3
undo = 4
source = penwick.ini
line = <install>penwick.ini
[object]
stage = 9
action = 3
undo = 4
source = readme.txt
line = <install>setup-scratch.tmp
[object]
stage = 4
action = 9
undo = 10
value = 2
line = <group>
[object]
stage = 4
action = 11
undo = 12
value = 2
option = 2
line = <group>Penwick.lnk
line = Penwick organizer
line = <install>penwick
line = /A
line = <install>
[object]
stage = 5
action = 11
undo = 12
value = 0
option = 1
line = Penwick.lnk
line = Penwick organizer
line = <install>penwick
line = ""
line = <install>
[object]
stage = 6
action = 13
undo = 14
value = 0x80000002
line = Software\Quorvane\Penwick Test
[object]
stage = 6
action = 15
undo = 16
option = 14
value = 0x80000002
line = Software\Quorvane\Penwick Test
line = Path
line = <install>
[object]
stage = 6
action = 15
undo = 16
option = 16
value = 0x80000002
line = Software\Quorvane\Penwick Test
line = Runs
line = 3
[object]
stage = 6
action = 15
undo = 16
option = 13
value = 0x80000001
line = Software\Quorvane\Existing
line = Fresh
line = True
[object]
stage = 6
action = 15
undo = 16
option = 15
value = 0x80000002
line = Software\Quorvane\Penwick Test
line = Zoom
line = 1.25
[object]
stage = 7
action = 18
option = 27
line = Options
line = DataDir
line = <install>data
line = <install>penwick.ini
[object]
stage = 8
action = 17
line = <install>penwick
line = --check
line = ""
)";

// Both snapshots are taken after the user's things and the package sources exist. The final
// comparisons therefore show that installing and then uninstalling leaves nothing behind and
// removes nothing that was already there.
TEST(InstallRoundTripTest, InstallThenUninstallRestoresEverything) {
  EngineHome home;
  const std::string root = home.Root();
  // What was there before: a user's file in the future data folder, another
  // product's registry key and an autostart entry.
  home.Write("programs/Quorvane/Penwick/data/user.txt", "mine");
  home.Write("programs/Quorvane/Penwick/data/user2.txt", "mine too");
  home.Write("home/.config/autostart/Other.desktop",
             "[Desktop Entry]\nType=Application\nExec=other\n");
  // The system has its uninstall key (keys above the recorded ones are not the
  // installation's). The start-menu folder is missing on purpose: the folders
  // that installing makes on the way go again.
  {
    // The braces end reg's lifetime before the snapshots are taken.
    TQVRegistry reg;
    reg.SetRootKey(HKEY_CURRENT_USER);
    reg.CreateKey("\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall");
    reg.OpenKey("\\Software\\Quorvane\\Existing", true);
    reg.WriteString("Keep", "yes");
  }
  home.Write("maker/readme.txt", "Read me.\r\n");
  home.Write("maker/penwick.ini", "[Options]\r\nSkin=default\r\n");
  home.Write("maker/package.txt", kDescription);
  // This program becomes the source file that the first file object copies to <install>penwick;
  // running it after installing shows that it was copied whole.
  fs::copy_file(QVHELLO_PATH, root + "maker/penwick");
  fs::create_directories(root + "media");
  // tree already holds the maker files, so at the end it differs from the home only by the
  // media/setup that is built next.
  const std::string tree = FileTree(root), registry = RegistryTree();

  std::string out;
  ASSERT_EQ(Shell(std::string(QVPACK_PATH) + " build " + Quote(root + "maker/package.txt") + " " +
                      Quote(root + "media/setup") + " --setup " + QVINSTRUN_PATH,
                  out),
            0)
      << out;
  ASSERT_EQ(Shell(std::string(QVPACK_PATH) + " dump " + Quote(root + "media/setup"), out), 0)
      << out;
  EXPECT_NE(out.find("program: Penwick Lite"), std::string::npos) << out;
  // The option 7 object must come through packing with all its fields; the value and file numbers
  // are the ones the build assigns.
  EXPECT_NE(out.find("stage 3 action 3 undo 4 option 7 condition 0 value 0x0000000A file 4 | "
                     "<install>data/user.txt"),
            std::string::npos)
      << out;
  // This snapshot includes the built media/setup, and the state after uninstalling is compared
  // with it because that file performs the uninstall.
  const std::string treeWithSetup = FileTree(root);

  // With --answer no, every question is answered no, so the option 8 object for the existing
  // user2.txt asks and keeps the user's file; --desktop asks for the desktop shortcut.
  ASSERT_EQ(Shell(Quote(root + "media/setup") + " install --desktop --user --answer no", out), 0)
      << out;
  EXPECT_NE(out.find("Confirm Overwrite: Would you like to replace existing file"),
            std::string::npos)
      << out;
  const std::string inst = root + "programs/Quorvane/Penwick/";
  // Options 9 and 10 and the option 8 object for the absent asked.txt all write their copies,
  // while the two user files stay as the test wrote them.
  EXPECT_EQ(home.Dir().Read("programs/Quorvane/Penwick/readme.txt"), "Read me.\r\n");
  EXPECT_EQ(home.Dir().Read("programs/Quorvane/Penwick/readme10.txt"), "Read me.\r\n");
  EXPECT_EQ(home.Dir().Read("programs/Quorvane/Penwick/data/asked.txt"), "Read me.\r\n");
  EXPECT_EQ(home.Dir().Read("programs/Quorvane/Penwick/data/user.txt"), "mine");
  EXPECT_EQ(home.Dir().Read("programs/Quorvane/Penwick/data/user2.txt"), "mine too");
  EXPECT_FALSE(fs::exists(inst + "setup-scratch.tmp")) << "stage 9 is undone right away";
  // DataDir comes after the copied Skin line and the file keeps its CRLF endings, so the stage 7
  // profile object ran after the stage 3 copy.
  EXPECT_EQ(home.Dir().Read("programs/Quorvane/Penwick/penwick.ini"),
            "[Options]\r\nSkin=default\r\nDataDir=" + inst + "data\r\n");
  EXPECT_EQ(Shell(Quote(inst + "penwick"), out), 0) << "the installed program runs";
  EXPECT_EQ(out, "Hello from the installed program\n");
  const std::string group =
      home.Dir().Read("home/.local/share/applications/Quorvane Penwick/Penwick.desktop");
  // The group shortcut becomes a desktop entry in a folder named by the group setting, and its
  // Exec line joins the target with the /A parameter line.
  EXPECT_NE(group.find("Exec=" + inst + "penwick /A"), std::string::npos) << group;
  EXPECT_TRUE(fs::exists(root + "home/Desktop/Penwick.desktop"));
  {
    TQVRegistry reg;
    reg.SetRootKey(HKEY_CURRENT_USER); // local machine fell back: not an administrator
    ASSERT_TRUE(reg.OpenKeyReadOnly("\\Software\\Quorvane\\Penwick Test"));
    // <install> expands with its trailing slash, as inst has it; Runs and Zoom come from options
    // 16 and 15 and read back as an integer and a float.
    EXPECT_EQ(reg.ReadString("Path"), inst);
    EXPECT_EQ(reg.ReadInteger("Runs"), 3);
    EXPECT_DOUBLE_EQ(reg.ReadFloat("Zoom"), 1.25);
    ASSERT_TRUE(reg.OpenKeyReadOnly("\\Software\\Quorvane\\Existing"));
    EXPECT_TRUE(reg.ReadBool("Fresh"));
    // The entry is named by the uninstall name setting; its UninstallString quotes the setup
    // program and then the log named by the log setting.
    ASSERT_TRUE(reg.OpenKeyReadOnly(
        "\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Penwick Lite Test"));
    EXPECT_EQ(reg.ReadString("DisplayVersion"), "3.5.0.1");
    EXPECT_EQ(reg.ReadString("UninstallString"),
              "\"" + root + "media/setup\" \"" + inst + "penwick.ui2\"");
  }
  ASSERT_EQ(Shell(std::string(QVPACK_PATH) + " dump " + Quote(inst + "penwick.ui2"), out), 0)
      << out;
  // The log records the key under the current-user root that was actually used, not the machine
  // root the description gave.
  EXPECT_NE(out.find("stage 6 action 13 undo 14 option 0 condition 0 value 0x80000001 file 0 | "
                     "Software\\Quorvane\\Penwick Test"),
            std::string::npos)
      << out;
  // Only user.txt is checked here: the option 7 object that kept it has no entry in the log.
  EXPECT_EQ(out.find("user.txt"), std::string::npos) << "kept files are not recorded";

  // The two folders hold the user's files, so their removal fails and stays
  // in the list; everything the installation put there is gone.
  ASSERT_EQ(Shell(Quote(root + "media/setup") + " uninstall " +
                      Quote("\"" + inst + "penwick.ui2\"") + " --user",
                  out),
            1)
      << out;
  // The log path is passed in double quotes inside the shell's single quotes, so the program gets
  // it quoted just as UninstallString writes it; exit status 1 goes with the two objects left
  // over.
  EXPECT_EQ(out, "uninstalled, 2 objects left, last result 0\n");
  EXPECT_FALSE(fs::exists(inst + "penwick.ui2"));
  // The installed files, shortcuts and log are gone while the user's files remain; the registry
  // matches the first snapshot, so Fresh is gone from the Existing key and Keep is still there.
  EXPECT_EQ(FileTree(root), treeWithSetup);
  EXPECT_EQ(RegistryTree(), registry);
  // Without the installer it was made with, the home is the one from before
  // the package was built: nothing of the installation stays anywhere.
  fs::remove(root + "media/setup");
  EXPECT_EQ(FileTree(root), tree);
}

// Each refusal ends with exit status 2 and a message; where a file was given, the message names
// it.
TEST(InstallRoundTripTest, DamagedPackagesAndLogsAreRefusedWithMessages) {
  EngineHome home;
  const std::string root = home.Root();
  std::string out;
  // Plain text given in place of an uninstall log.
  home.Write("bad.ui2", "QV not a log");
  EXPECT_EQ(Shell(std::string(QVINSTRUN_PATH) + " uninstall " + Quote(root + "bad.ui2"), out), 2);
  EXPECT_NE(out.find("Unable to open uninstall data file " + root + "bad.ui2"), std::string::npos)
      << out;
  // Eight bytes given with --package, which the runner refuses as corrupted.
  home.Write("bad.pkg", std::string("\xD2\x07QV\xFF\xFF\x00\x00", 8));
  EXPECT_EQ(
      Shell(std::string(QVINSTRUN_PATH) + " install --package " + Quote(root + "bad.pkg"), out), 2);
  EXPECT_NE(out.find("Setup data file is corrupted " + root + "bad.pkg"), std::string::npos) << out;
  // Run with no arguments, the runner looks for a package appended to itself; it has none, so the
  // same message appears without a path.
  EXPECT_EQ(Shell(std::string(QVINSTRUN_PATH) + " install", out), 2) << "no package appended";
  EXPECT_NE(out.find("Setup data file is corrupted"), std::string::npos) << out;
}

} // namespace
