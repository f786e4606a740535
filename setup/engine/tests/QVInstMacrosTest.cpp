// Macro expansion of the installer.
#include "setup/engine/QVInstMacros.h"

#include "foundation/QVFiles.h"
#include "setup/engine/tests/EngineTestSupport.h"

#include <gtest/gtest.h>

namespace {

TEST(QVInstMacrosTest, ExpansionTable) {
  EngineHome home;
  TQVInstallGlobals &g = InstallGlobals();
  // The space in this path shows that <short> leaves a path as it is and that <reg> keeps spaces
  // while it turns slashes into underscores.
  g.Install = "/opt/Q V/";
  g.Group = "Quorvane";
  g.Old = "/old/";
  g.LogExe = "/u/qvuinst2";
  g.LogName = "/u/p.ui2";
  g.SetupFile = "/media/cd/setup";
  // <pf> and <qvui> follow the test home's folders, so their expected text is built from Folders()
  // and not written out.
  const std::string pf = Folders().ProgramFiles;
  struct Case {
    const char *name, *text;
    std::string expected;
  } cases[] = {
      {"upcase reg install", "<upcase><reg><install>prog.exe", "_OPT_Q V_PROG.EXE"},
      {"macros in any case", "<INSTALL>a <Group>b", "/opt/Q V/a Quorvane/b"},
      {"setup and setupexe", "<setup>|<setupexe>", "/media/cd/|setup"},
      {"old, logexe, logname", "<old>,<logexe>,<logname>", "/old/,/u/qvuinst2,/u/p.ui2"},
      {"qvui builds on pf", "<qvui>x", pf + "Common Files/Quorvane Uninstall/x"},
      {"lowcase whole text", "A<lowcase>B", "ab"},
      {"short leaves the path", "run <short>/opt/Q V/x", "run /opt/Q V/x"},
      {"reg only on its own line", "keep/me\r\n<reg>a/b c ", "keep/me\r\na_b c"},
      {"reg keeps safe set", "<reg>!#*-.:09AZaz_", "!#*-.:09AZaz_"},
  };
  // As the table shows, <reg> acts only on the line it stands on, while <upcase> and <lowcase>
  // change the whole text. For example, <upcase><reg> on "/opt/Q V/prog.exe" gives "_OPT_Q
  // V_PROG.EXE".
  for (const Case &c : cases)
    EXPECT_EQ(ExpandMacros(c.text), c.expected) << c.name;
}

// An empty group must vanish without leaving a separator in front of the shortcut name.
TEST(QVInstMacrosTest, EmptyGroupIsNotALoneDelimiter) {
  EngineHome home;
  InstallGlobals().Group = "";
  EXPECT_EQ(ExpandMacros("<group>Penwick.lnk"), "Penwick.lnk");
}

// <now> gives a day count and a fraction joined by a dot. Only the rough range of each part is
// checked, so the test holds on any clock.
TEST(QVInstMacrosTest, NowIsDaysAndFraction) {
  const std::string now = ExpandMacros("<now>");
  const std::size_t dot = now.find('.');
  ASSERT_NE(dot, std::string::npos) << now;
  // 45000 days after 30 December 1899 is the year 2023.
  EXPECT_GT(std::stol(now.substr(0, dot)), 45000);
  // The part after the dot must be below 10000, which allows at most four digits.
  EXPECT_LT(std::stol(now.substr(dot + 1)), 10000);
}

// While the default folder can be written, <pf> stays on the home's programs folder. Once the
// registry points program files below a plain file, the rule moves <pf> to a per-user folder under
// home/.local/opt.
TEST(QVInstMacrosTest, ProgramFilesMovesOnlyWhenNotWritable) {
  EngineHome home;
  ApplyProgramFilesRule(false);
  EXPECT_EQ(ExpandMacros("<pf>"), home.Root() + "programs/");
  // A program-files folder below a plain file can never be written.
  home.Dir().Write("file", "x");
  TRegistry reg;
  reg.SetRootKey(HKEY_LOCAL_MACHINE);
  reg.OpenKey("\\Software\\Microsoft\\Windows\\CurrentVersion", true);
  reg.WriteString("ProgramFilesDir", home.Root() + "file/programs/");
  // The registry change is followed by RefreshFolders and a second ApplyProgramFilesRule before
  // expanding again, so the rule decides on the new folder.
  RefreshFolders();
  ApplyProgramFilesRule(false);
  EXPECT_EQ(ExpandMacros("<pf>a"), home.Root() + "home/.local/opt/a");
  EXPECT_EQ(ExpandMacros("<qvui>"),
            home.Root() + "home/.local/opt/Common Files/Quorvane Uninstall/");
  ApplyProgramFilesRule(true); // installs for all users keep the common folder
  // Passing true keeps the unwritable folder from the registry as <pf>, so the expansion follows
  // the registry value.
  EXPECT_EQ(ExpandMacros("<pf>a"), home.Root() + "file/programs/a");
}

} // namespace
