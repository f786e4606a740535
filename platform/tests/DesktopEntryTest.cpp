// Tests of .desktop entries: Exec quoting and splitting, writing and reading files.
#include "platform/DesktopEntry.h"

#include "platform/tests/PlatformTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

using qvos::test::ReadText;
using qvos::test::WriteText;
using ::testing::ElementsAre;

// One argument and the exact text QuoteExecArgument must produce for it.
struct QuoteCase {
  const char *label;
  std::string argument;
  std::string quoted;
};

// Arguments with no special character stay bare. A blank, tab, carriage return, quote or shell
// mark forces double quotes, and inside them ", \, $ and ` get a backslash. A percent sign is
// doubled whether the argument is quoted or not, and an empty argument becomes "".
const QuoteCase kQuoteCases[] = {
    {"plain path", "/usr/bin/penwick", "/usr/bin/penwick"},
    {"option", "--tray", "--tray"},
    {"blank", "/opt/Pen wick/penwick", "\"/opt/Pen wick/penwick\""},
    {"tab", "a\tb", "\"a\tb\""},
    // Found by fuzzing: unquoted, the split took the carriage return for a blank.
    {"carriage return", "a\rb", "\"a\rb\""},
    {"double quote", "say \"hi\"", "\"say \\\"hi\\\"\""},
    {"single quote", "it's", "\"it's\""},
    {"backslash", "C:\\dir", "\"C:\\\\dir\""},
    {"dollar", "$HOME", "\"\\$HOME\""},
    {"backquote", "`date`", "\"\\`date\\`\""},
    {"shell marks", "a>b<c|d&e;f*g?h#i(j)k~", "\"a>b<c|d&e;f*g?h#i(j)k~\""},
    {"percent", "100%", "100%%"},
    {"percent quoted", "50% off", "\"50%% off\""},
    {"field code look-alike", "%f", "%%f"},
    {"empty", "", "\"\""},
};

TEST(DesktopEntryExec, QuoteExecArgument) {
  for (const QuoteCase &c : kQuoteCases)
    EXPECT_EQ(qvos::QuoteExecArgument(c.argument), c.quoted) << c.label;
}

// Each quoted form must split back into its one argument. All of them joined with blanks after a
// program name must split into the full list, so the quoting of one argument never runs into the
// next.
TEST(DesktopEntryExec, SplittingUndoesQuoting) {
  std::string line = "/usr/bin/program";
  std::vector<std::string> expected = {"/usr/bin/program"};
  for (const QuoteCase &c : kQuoteCases) {
    EXPECT_THAT(qvos::SplitExecLine(c.quoted), ElementsAre(c.argument)) << c.label;
    line += " " + qvos::QuoteExecArgument(c.argument);
    expected.push_back(c.argument);
  }
  EXPECT_EQ(qvos::SplitExecLine(line), expected);
}

// Field codes are dropped whether they stand alone, sit inside an argument or are quoted, and %%
// gives a single %. Runs of blanks or tabs separate arguments. Quoted and unquoted parts with no
// blank between them join into one argument, an unknown escape keeps its backslash, and an empty
// line gives no arguments.
TEST(DesktopEntryExec, SplitExecLine) {
  struct Case {
    const char *label;
    const char *exec;
    std::vector<std::string> arguments;
  };
  const Case cases[] = {
      {"field codes dropped", "app %U --x %f %F %u %i %c %k", {"app", "--x"}},
      {"deprecated codes dropped", "app %d %D %n %N %v %m", {"app"}},
      {"code inside an argument", "app --file=%f", {"app", "--file="}},
      {"quoted code", "app \"%u\"", {"app"}},
      {"literal percent", "app %%u 5%%", {"app", "%u", "5%"}},
      {"extra blanks", "  app \t a   b  ", {"app", "a", "b"}},
      {"quotes join parts", "app pre\"mid dle\"post", {"app", "premid dlepost"}},
      {"unknown escape stays", "app \"a\\nb\"", {"app", "a\\nb"}},
      {"empty quoted", "app \"\" x", {"app", "", "x"}},
      {"nothing", "", {}},
  };
  for (const Case &c : cases)
    EXPECT_EQ(qvos::SplitExecLine(c.exec), c.arguments) << c.label;
}

class DesktopEntryFile : public qvos::test::PlatformTest {};

// Fields are written in a fixed order: Type, then the named fields, then the extra keys. Reading
// back must give every value as it was set.
TEST_F(DesktopEntryFile, WritesAndReadsEveryField) {
  qvos::DesktopEntry entry;
  entry.name = "Penwick Organizer";
  // Exec is stored already quoted, so writing the file doubles the backslash a second time.
  entry.exec = qvos::QuoteExecArgument("/opt/Pen wick\\x/penwick") + " /a";
  entry.path = "/opt/Pen wick/";
  entry.icon = "/opt/Pen wick/penwick.png";
  entry.comment = " two\nlines";
  entry.hidden = true;
  entry.extra["Categories"] = "Office;Calendar;";
  // An escaped semicolon passes through unchanged in both directions.
  entry.extra["X-Custom"] = "a\\;b";
  const std::string file = At("penwick.desktop");
  ASSERT_TRUE(qvos::WriteDesktopEntry(file, entry));

  EXPECT_EQ(ReadText(file),
            "[Desktop Entry]\n"
            "Type=Application\n"
            "Name=Penwick Organizer\n"
            "Exec=\"/opt/Pen wick\\\\\\\\x/penwick\" /a\n" // \ -> \\ (Exec) -> \\\\ (file)
            "Path=/opt/Pen wick/\n"
            "Icon=/opt/Pen wick/penwick.png\n"
            "Comment=\\stwo\\nlines\n" // leading blank and line break escaped
            "Hidden=true\n"
            "Categories=Office;Calendar;\n"
            "X-Custom=a\\;b\n");
  // A newly written file gets mode 0644.
  struct stat st {};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);

  qvos::DesktopEntry back;
  ASSERT_TRUE(qvos::ReadDesktopEntry(file, back));
  EXPECT_EQ(back.name, entry.name);
  EXPECT_EQ(back.exec, entry.exec);
  EXPECT_THAT(qvos::SplitExecLine(back.exec), ElementsAre("/opt/Pen wick\\x/penwick", "/a"));
  EXPECT_EQ(back.path, entry.path);
  EXPECT_EQ(back.icon, entry.icon);
  EXPECT_EQ(back.comment, entry.comment);
  EXPECT_TRUE(back.hidden);
  EXPECT_EQ(back.extra["Categories"], "Office;Calendar;");
  EXPECT_EQ(back.extra["X-Custom"], "a\\;b");
  // Type is written by the writer and is read back into extra like any other key not otherwise
  // known.
  EXPECT_EQ(back.extra["Type"], "Application");
}

// The reader skips the bytes and the comment before the group header, drops the CR of CRLF lines
// and trims blanks around "=". Localized keys go into extra, and keys of any other group are
// ignored, so the action's Exec does not replace the main one.
TEST_F(DesktopEntryFile, ReadsOnlyTheDesktopEntryGroup) {
  WriteText(At("app.desktop"), "\xEF\xBB\xBF# comment\n"
                               "[Desktop Entry]\r\n"
                               "Name = Spaced\r\n"
                               "Name[de]=Deutsch\n"
                               "Exec=app %u\n"
                               "\n"
                               "[Desktop Action new]\n"
                               "Name=New window\n"
                               "Exec=app --new\n");
  qvos::DesktopEntry entry;
  ASSERT_TRUE(qvos::ReadDesktopEntry(At("app.desktop"), entry));
  EXPECT_EQ(entry.name, "Spaced");
  EXPECT_EQ(entry.exec, "app %u");
  EXPECT_EQ(entry.extra["Name[de]"], "Deutsch");
  EXPECT_FALSE(entry.hidden);
  // extra holds only Name[de]: this file has no Type line, and the action group added nothing.
  EXPECT_EQ(entry.extra.size(), 1u);
}

// Reading fails for a missing file and for a file without a Desktop Entry group; keys above every
// header do not count as one. Writing into a folder that does not exist also fails.
TEST_F(DesktopEntryFile, FailuresAreReported) {
  qvos::DesktopEntry entry;
  entry.name = "stale";
  EXPECT_FALSE(qvos::ReadDesktopEntry(At("missing.desktop"), entry));
  WriteText(At("nogroup.desktop"), "Name=Orphan\n[Other]\nName=x\n");
  EXPECT_FALSE(qvos::ReadDesktopEntry(At("nogroup.desktop"), entry));
  EXPECT_FALSE(qvos::WriteDesktopEntry(At("no/such/folder/x.desktop"), entry));
}

// Rewriting an existing file keeps the mode set on it, here 0755, instead of the 0644 a new file
// gets. The root listing must match exactly, so no temporary file may be left beside the target.
TEST_F(DesktopEntryFile, ReplacingKeepsTheModeAndLeavesNoTemporaryFile) {
  qvos::DesktopEntry entry;
  entry.name = "First";
  entry.exec = "first";
  const std::string file = At("launcher.desktop");
  ASSERT_TRUE(qvos::WriteDesktopEntry(file, entry));
  ASSERT_EQ(::chmod(file.c_str(), 0755), 0); // a desktop launcher made trusted
  entry.name = "Second";
  ASSERT_TRUE(qvos::WriteDesktopEntry(file, entry));
  struct stat st {};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0755u);
  qvos::DesktopEntry back;
  ASSERT_TRUE(qvos::ReadDesktopEntry(file, back));
  EXPECT_EQ(back.name, "Second");
  std::vector<std::string> files;
  for (const char *name : {"home", "launcher.desktop", "run"})
    files.push_back(name);
  EXPECT_EQ(qvos::test::ListNames(root_), files);
}

} // namespace
