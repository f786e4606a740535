// The setup program's command line for each role: the installer's "-w",
// --server and the unattended options, what each role refuses, and the help
// texts naming every option.
#include "setup/app/SetupCommandLine.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// The parsed line as a short text: only what differs from the defaults.
std::string Dump(const TSetupCommandLine &c) {
  // Parts follow a fixed field order rather than the argument order, so "--silent /i/p.ui2 --user"
  // dumps as "silent user arg=/i/p.ui2".
  std::string out;
  // Joins parts with single spaces, with none before the first.
  auto add = [&](const std::string &part) { out += (out.empty() ? "" : " ") + part; };
  if (c.Help) add("help");
  if (c.Silent) add("silent");
  if (c.SkipVersionCheck) add("-w");
  if (!c.Server.empty()) add("server=" + c.Server);
  if (!c.Dest.empty()) add("dest=" + c.Dest);
  // Printed whenever the option was given, even with an empty name ("group=").
  if (c.GroupGiven) add("group=" + c.Group);
  if (c.NoDesktopShortcut) add("no-desktop");
  if (c.Autostart) add("autostart");
  if (c.NoLaunch) add("no-launch");
  if (c.CurrentUserOnly) add("user");
  for (const std::string &a : c.Arguments)
    add("arg=" + a);
  // Last, so an expected string shows what was parsed before the refused word.
  if (!c.Error.empty()) add("error=" + c.Error);
  return out;
}

// Table-driven: each case gives a program path, which sets the role, the words after it, and the
// expected Dump. An empty expectation means every field kept its default.
TEST(SetupCommandLineTest, EachRoleReadsItsOptions) {
  const struct {
    const char *name;
    std::string program;
    std::vector<std::string> args;
    std::string parsed;
  } cases[] = {
      {"wizard", "/x/penwick-setup", {}, ""},
      {"-w first skips the check", "/x/penwick-setup", {"-w"}, "-w"},
      {"-W in capitals", "/x/setup", {"-W"}, "-w"},
      {"-w only as the first argument",
       "/x/setup",
       {"--server", "http://a", "-w"},
       "server=http://a error=unexpected argument -w"},
      {"the installer takes no file",
       "/x/setup",
       {"--silent", "SOMEFILE"},
       "silent error=unexpected argument SOMEFILE"},
      {"the uninstaller takes one log",
       "/x/qvuinst2",
       {"--silent", "/i/p.ui2", "/i/q.ui2"},
       "silent arg=/i/p.ui2 error=unexpected argument /i/q.ui2"},
      {"-w then the server",
       "/x/setup",
       {"-w", "--server", "http://h:8080"},
       "-w server=http://h:8080"},
      {"--server needs a value", "/x/setup", {"--server"}, "error=--server needs a value"},
      {"unattended with every choice",
       "/x/setup",
       {"--silent", "--dest", "/d", "--group", "G", "--no-desktop-shortcut", "--autostart",
        "--no-launch", "--user"},
       "silent dest=/d group=G no-desktop autostart no-launch user"},
      {"an unknown option",
       "/x/setup",
       {"--silent", "--start-at-login"},
       "silent error=unknown option --start-at-login"},
      {"the uninstaller knows no --autostart",
       "/x/QVUINST2.EXE",
       {"--silent", "--autostart"},
       "silent error=unknown option --autostart"},
      {"the uninstaller's log",
       "/x/qvuinst2",
       {"--silent", "/i/p.ui2", "--user"},
       "silent user arg=/i/p.ui2"},
      {"the Download Assistant keeps its own options",
       "/x/fetchmate",
       {"/i/penwick", "--server", "http://s"},
       "arg=/i/penwick arg=--server arg=http://s"},
  };
  for (const auto &c : cases) {
    // Names the failing case, since all cases share one loop.
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Dump(ParseSetupCommandLine(c.program, c.args)), c.parsed);
  }
}

// Only checks that each option's text occurs somewhere in the help, as a substring, not where or
// how it is explained.
TEST(SetupCommandLineTest, TheInstallersHelpNamesEveryOption) {
  const std::string help = SetupUsage(TSetupRole::Installer);
  for (const char *option : {"-w", "--server URL", "--silent", "--dest DIR", "--group NAME",
                             "--no-desktop-shortcut", "--autostart", "--no-launch", "--user"})
    EXPECT_NE(help.find(option), std::string::npos) << option;
}

} // namespace
