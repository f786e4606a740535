// Tests of starting programs, opening targets and finding the desktop's default handlers.
#include "platform/Shell.h"

#include "platform/tests/PlatformTestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using qvos::test::ReadText;
using qvos::test::WaitForFile;
using qvos::test::WriteText;

class ShellTest : public qvos::test::PlatformTest {
protected:
  // True when this process has no child left, running or zombie.
  static bool NoChildLeft() {
    int status = 0;
    // waitpid(-1, WNOHANG) fails with ECHILD only when no child exists at all; while a child still
    // runs it returns 0, and a zombie is reaped by this very call, so every check should come
    // after the work it judges.
    return ::waitpid(-1, &status, WNOHANG) < 0 && errno == ECHILD;
  }
};

TEST_F(ShellTest, RunDetachedStartsTheProgramInItsOwnSession) {
  // The working folder must exist before the start; otherwise RunDetached reports ENOENT, as the
  // missing-folder case of the next test shows.
  ASSERT_EQ(::mkdir(At("work").c_str(), 0700), 0);
  // The program reports its folder and session once it runs; it writes into
  // a temporary name first so that we never read half a file.
  const std::string script = "pwd > " + At("pwd.tmp") + " && mv " + At("pwd.tmp") + " " +
                             At("pwd") + "; cut -d' ' -f6 /proc/$$/stat > " + At("sid.tmp") +
                             " && mv " + At("sid.tmp") + " " + At("sid");
  ASSERT_TRUE(qvos::RunDetached("sh", {"-c", script}, At("work")));
  EXPECT_TRUE(NoChildLeft()); // the middle process is reaped, the program is not ours
  // The program is detached, so the test cannot wait for it; it polls for the final names instead,
  // which appear whole because of the mv.
  ASSERT_TRUE(WaitForFile(At("pwd")));
  ASSERT_TRUE(WaitForFile(At("sid")));
  // pwd prints the folder and a newline, so equality shows that the program ran in the working
  // folder that was passed.
  EXPECT_EQ(ReadText(At("pwd")), At("work") + "\n");
  // Field six of /proc/<pid>/stat is the session id, and sh's name has no space that would shift
  // the fields; a value unlike this test's session shows the program got a session of its own.
  EXPECT_NE(std::stol(ReadText(At("sid"))), static_cast<long>(::getsid(0)));
}

TEST_F(ShellTest, RunDetachedReportsProgramsThatCannotStart) {
  WriteText(At("not-executable"), "#!/bin/sh\nexit 0\n", 0644);
  WriteText(At("no-interpreter"), "#!/no/such/shell\n", 0755);
  // The length is given because the char-pointer constructor would stop at the first NUL; the
  // eight bytes make a file that execve cannot run.
  WriteText(At("not-a-program"), std::string("PK\x03\x04\x14\0\0\0", 8), 0755);
  struct Case {
    const char *label;
    std::string program;
    std::string workDir;
    // The errno that RunDetached must store through its out parameter.
    int error;
  };
  const Case cases[] = {
      {"missing file", At("no-such-program"), "", ENOENT},
      {"missing in PATH", "qv-no-such-program-anywhere", "", ENOENT},
      {"not executable", At("not-executable"), "", EACCES},
      {"bad interpreter", At("no-interpreter"), "", ENOENT},
      {"no format the kernel runs", At("not-a-program"), "", ENOEXEC},
      {"missing working folder", "/bin/true", At("no/such/folder"), ENOENT},
  };
  // Each failed start must also leave no child behind, so an early failure leaks no zombie.
  for (const Case &c : cases) {
    int error = 0;
    EXPECT_FALSE(qvos::RunDetached(c.program, {}, c.workDir, &error)) << c.label;
    EXPECT_EQ(error, c.error) << c.label << ": " << std::strerror(error);
    EXPECT_TRUE(NoChildLeft()) << c.label;
  }
  // Set to -1 so the check below can see whether a successful start wrote the out parameter at
  // all.
  int error = -1;
  EXPECT_TRUE(qvos::RunDetached("true", {}, {}, &error));
  EXPECT_EQ(error, -1) << "a start that works leaves error alone";
  EXPECT_TRUE(NoChildLeft());
}

TEST_F(ShellTest, FindProgramOnPathTakesTheFirstExecutableOfThePath) {
  ::mkdir(At("one").c_str(), 0755);
  ::mkdir(At("two").c_str(), 0755);
  ::mkdir(At("two/tool-dir").c_str(), 0755);
  WriteText(At("one/tool"), "#!/bin/sh\n", 0644); // not executable: passed over
  WriteText(At("two/tool"), "#!/bin/sh\n", 0755);
  WriteText(At("one/both"), "#!/bin/sh\n", 0755);
  WriteText(At("two/both"), "#!/bin/sh\n", 0755);
  // The trailing slash of the second folder must not be doubled: the expected result for tool is
  // At("two/tool").
  env_.Set("PATH", At("one") + ":" + At("two") + "/"); // a folder may end in "/"
  struct Case {
    const char *label;
    std::string program;
    std::string expected;
  };
  const Case cases[] = {
      {"second folder, written with its slash", "tool", At("two/tool")},
      {"first folder wins", "both", At("one/both")},
      {"a folder is no program", "tool-dir", ""},
      {"missing everywhere", "qv-no-such-program-anywhere", ""},
      {"a path stays as it is", At("one/missing"), At("one/missing")},
      {"empty", "", ""},
  };
  // A program name with a slash is returned unchanged even when the file is missing; one without a
  // slash needs an executable regular file, and an empty name finds nothing.
  for (const Case &c : cases)
    EXPECT_EQ(qvos::FindProgramOnPath(c.program), c.expected) << c.label;
}

// The pump is a plain function without captures, so its counter lives at namespace scope and each
// test resets it first.
int gPumpCalls = 0;
void CountPump() {
  ++gPumpCalls;
}

TEST_F(ShellTest, RunAndWaitReturnsTheExitStatusAndPumps) {
  gPumpCalls = 0;
  // The sleep keeps the child alive long enough for the wait to call the pump at least once; the
  // result is the child's exit code, 7.
  EXPECT_EQ(qvos::RunAndWait("sh", {"-c", "sleep 0.2; exit 7"}, "", CountPump), 7);
  EXPECT_GT(gPumpCalls, 0);
  EXPECT_EQ(qvos::RunAndWait("/bin/true", {}, "", nullptr), 0);
  // $0 is the word after the script, root_ without its last character, its trailing slash; the
  // exit status is 0 only when pwd matches it.
  EXPECT_EQ(qvos::RunAndWait("sh",
                             {"-c", "test \"$(pwd)\" = \"$0\"", root_.substr(0, root_.size() - 1)},
                             root_, nullptr),
            0);
  // A child killed by a signal yields 128 plus the signal number, here 128 + 9 = 137, so it cannot
  // be mistaken for -1.
  EXPECT_EQ(qvos::RunAndWait("sh", {"-c", "kill -9 $$"}, "", nullptr), 128 + 9);
  // A program that never starts, for a missing file or a missing folder, yields -1 instead of an
  // exit status.
  EXPECT_EQ(qvos::RunAndWait(At("no-such-program"), {}, "", nullptr), -1);
  EXPECT_EQ(qvos::RunAndWait("/bin/true", {}, At("no/such/folder"), nullptr), -1);
  EXPECT_TRUE(NoChildLeft());
}

TEST_F(ShellTest, ShellOpenStartsTheConfiguredOpener) {
  // The opener records its arguments, one per line.
  const std::string opener = At("opener");
  WriteText(opener,
            "#!/bin/sh\nfor a in \"$@\"; do echo \"$a\"; done > " + At("args.tmp") + "\nmv " +
                At("args.tmp") + " " + At("args") + "\n",
            0755);
  env_.Set("QUORVANE_OPENER", opener);
  // The space, ? and & reach the opener as one unchanged argument; no shell splits or interprets
  // the target.
  ASSERT_TRUE(qvos::ShellOpen("https://example.org/a b?x=1&y=2"));
  ASSERT_TRUE(WaitForFile(At("args")));
  EXPECT_EQ(ReadText(At("args")), "https://example.org/a b?x=1&y=2\n");

  // With extra words the variable is split: the first word is the program, the rest come before
  // the target.
  env_.Set("QUORVANE_OPENER", opener + " --first");
  ::unlink(At("args").c_str());
  ASSERT_TRUE(qvos::ShellOpen("mailto:someone@example.org"));
  ASSERT_TRUE(WaitForFile(At("args")));
  EXPECT_EQ(ReadText(At("args")), "--first\nmailto:someone@example.org\n");

  // An empty target is refused, and so, below, is an opener that cannot start.
  EXPECT_FALSE(qvos::ShellOpen(""));
  env_.Set("QUORVANE_OPENER", At("missing-opener"));
  EXPECT_FALSE(qvos::ShellOpen("https://example.org/"));
}

// A temporary XDG tree with mimeapps.list files and desktop entries.
class DefaultHandlerTest : public ShellTest {
protected:
  // Each '/' found past root_ marks a parent folder to make, so only folders below root_ are
  // created; mkdir's failure on folders that already exist is ignored.
  void Put(const std::string &relative, const std::string &text) {
    const std::string path = At(relative);
    for (std::string::size_type at = root_.size();
         (at = path.find('/', at + 1)) != std::string::npos;)
      ::mkdir(path.substr(0, at).c_str(), 0755);
    WriteText(path, text);
  }
  void App(const std::string &relative, const std::string &exec, bool hidden = false) {
    Put(relative, "[Desktop Entry]\nType=Application\nName=App\nExec=" + exec + "\n" +
                      (hidden ? "Hidden=true\n" : ""));
  }
  // "(none)" stands for a failed lookup, so failures read clearly in the expectations.
  std::string Handler(const std::string &type) {
    std::string exec;
    return qvos::DefaultHandlerExec(type, exec) ? exec : "(none)";
  }
};

TEST_F(DefaultHandlerTest, UserChoiceInTheConfigFolderComesFirst) {
  App("data/applications/usermail.desktop", "usermail %u");
  App("share/applications/sysmail.desktop", "sysmail --compose %u");
  Put("config/mimeapps.list", "[Default Applications]\nx-scheme-handler/mailto=usermail.desktop\n");
  Put("etc-xdg/mimeapps.list", "[Default Applications]\nx-scheme-handler/mailto=sysmail.desktop\n");
  EXPECT_EQ(Handler("mailto"), "usermail %u");
  // A scheme is matched without regard to case.
  EXPECT_EQ(Handler("MAILTO"), "usermail %u");
  ::unlink(At("config/mimeapps.list").c_str());
  // With the user's list gone, the system list in etc-xdg decides.
  EXPECT_EQ(Handler("mailto"), "sysmail --compose %u");
}

TEST_F(DefaultHandlerTest, FirstInstalledEntryOfTheListWins) {
  App("share/applications/browser.desktop", "browser %U");
  App("share/applications/hidden.desktop", "hidden %U", true);
  Put("config/mimeapps.list",
      "[Added Associations]\nx-scheme-handler/http=other.desktop\n"
      "[Default Applications]\n"
      "x-scheme-handler/http=missing.desktop;hidden.desktop;browser.desktop;\n");
  // Only [Default Applications] counts; missing.desktop is not installed and hidden.desktop is
  // Hidden, so the lookup moves on to the third id.
  EXPECT_EQ(Handler("http"), "browser %U");
}

TEST_F(DefaultHandlerTest, MimeTypesAndDesktopSpecificLists) {
  // The list of desktops is split at colons, and GNOME's lower-cased name picks
  // gnome-mimeapps.list.
  env_.Set("XDG_CURRENT_DESKTOP", "ubuntu:GNOME");
  App("data/applications/writer.desktop", "writer %f");
  App("data/applications/viewer.desktop", "viewer %f");
  Put("data/applications/mimeapps.list",
      "[Default Applications]\napplication/rtf=viewer.desktop\n");
  Put("config/gnome-mimeapps.list", "[Default Applications]\ntext/html=writer.desktop\n");
  Put("config/mimeapps.list", "[Default Applications]\ntext/html=viewer.desktop\n");
  EXPECT_EQ(Handler("text/html"), "writer %f"); // the desktop's own list first
  // Lists in the applications folders are read too, here for a type the config lists do not name.
  EXPECT_EQ(Handler("application/rtf"), "viewer %f");
}

TEST_F(DefaultHandlerTest, DesktopIdsMayNameSubfolders) {
  App("share/applications/vendor/tool.desktop", "/opt/vendor/tool %u");
  Put("share/applications/mimeapps.list",
      "[Default Applications]\nx-scheme-handler/tel=vendor-tool.desktop\n");
  // The dash of the id vendor-tool.desktop stands for the subfolder vendor/.
  EXPECT_EQ(Handler("tel"), "/opt/vendor/tool %u");
}

TEST_F(DefaultHandlerTest, OlderListsAndDeclaredHandlersAsFallbacks) {
  App("share/applications/legacy.desktop", "legacy %u");
  App("share/applications/capable.desktop", "capable %u");
  Put("share/applications/defaults.list",
      "[Default Applications]\nx-scheme-handler/ftp=legacy.desktop\n");
  Put("share/applications/mimeinfo.cache",
      "[MIME Cache]\nx-scheme-handler/news=capable.desktop;\n");
  EXPECT_EQ(Handler("ftp"), "legacy %u");
  // defaults.list and mimeinfo.cache answer only when no mimeapps.list names the type; an unknown
  // type and an empty one find nothing.
  EXPECT_EQ(Handler("news"), "capable %u");
  EXPECT_EQ(Handler("gopher"), "(none)");
  EXPECT_EQ(Handler(""), "(none)");
}

TEST_F(DefaultHandlerTest, IdsThatLeaveTheApplicationsFolderAreRefused) {
  App("share/secret.desktop", "secret %u");
  Put("config/mimeapps.list", "[Default Applications]\nx-scheme-handler/irc=../secret.desktop\n");
  // The file exists one folder up, yet "../" in an id is refused, so nothing outside the
  // applications folder can be chosen.
  EXPECT_EQ(Handler("irc"), "(none)");
}

// The first displayed application of a menu category: the user's folder
// before the system's, names in order within a folder, and a user's entry of
// the same id hides the system's.
TEST_F(DefaultHandlerTest, TheFirstApplicationOfACategory) {
  const auto entry = [this](const std::string &relative, const std::string &exec,
                            const std::string &more) {
    Put(relative, "[Desktop Entry]\nType=Application\nName=App\nExec=" + exec + "\n" + more);
  };
  const auto inCategory = [](const std::string &category) {
    std::string exec;
    return qvos::DesktopProgramInCategory(category, exec) ? exec : "(none)";
  };
  entry("share/applications/b-calc.desktop", "bcalc", "Categories=Utility;Calculator;\n");
  entry("share/applications/a-calc.desktop", "acalc", "Categories=Utility;Calculator;\n");
  entry("share/applications/editor.desktop", "editor", "Categories=Utility;TextEditor;\n");
  // Within a folder names are taken in order, so a-calc comes before b-calc; Categories must hold
  // the exact word.
  EXPECT_EQ(inCategory("Calculator"), "acalc");
  EXPECT_EQ(inCategory("calculator"), "(none)") << "categories are compared exactly";
  EXPECT_EQ(inCategory("Calc"), "(none)");
  entry("data/applications/a-calc.desktop", "acalc", "NoDisplay=true\nCategories=Calculator;\n");
  // NoDisplay on the user's a-calc hides the system's entry of the same id too.
  EXPECT_EQ(inCategory("Calculator"), "bcalc") << "the user's entry hides the system's";
  entry("data/applications/mine.desktop", "mycalc", "Categories=Calculator\n");
  EXPECT_EQ(inCategory("Calculator"), "mycalc") << "the user's folder first";
  entry("data/applications/mine.desktop", "mycalc", "Hidden=true\nCategories=Calculator\n");
  // A Hidden user entry drops out as well, leaving the system's b-calc.
  EXPECT_EQ(inCategory("Calculator"), "bcalc");
}

} // namespace
