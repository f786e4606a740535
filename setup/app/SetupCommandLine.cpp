// Reading the setup program's command line.
#include "setup/app/SetupCommandLine.h"

#include "foundation/QVCodepage.h"

// The role comes from the program path alone, and the words are read left to right in one pass;
// parsing never throws, and every problem lands in Error. An unknown option or unexpected argument
// is stored only while Error is still empty, but a missing value always overwrites it.
TSetupCommandLine ParseSetupCommandLine(const std::string &programPath,
                                        const std::vector<std::string> &args) {
  TSetupCommandLine c;
  c.Role = SetupRoleOf(programPath);
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string &a = args[i];
    // Takes the following word as the option's value and advances i, so the loop does not read
    // that word again. The value is taken whatever it looks like: "--dest --user" sets Dest to
    // "--user". At the end of the line it sets Error, e.g. {"--server"} gives "--server needs a
    // value".
    auto value = [&](std::string &into) {
      if (i + 1 < args.size())
        into = args[++i];
      else
        c.Error = a + " needs a value";
    };
    // Checked before the Download Assistant's pass-through, so "fetchmate --help" prints help
    // instead of passing the word on.
    if (a == "--help" || a == "-h") {
      c.Help = true;
    } else if (c.Role == TSetupRole::DownloadAssistant) {
      // Every other word in this role, --silent and unknown "--" words included, is kept in order,
      // so this role's Error is never set here.
      c.Arguments.push_back(a); // the Download Assistant reads its own options
    } else if (a == "--silent") {
      c.Silent = true;
    } else if (c.Role == TSetupRole::Installer && a == "--dest") {
      value(c.Dest);
    } else if (c.Role == TSetupRole::Installer && a == "--group") {
      value(c.Group);
      c.GroupGiven = true;
    } else if (c.Role == TSetupRole::Installer && a == "--server") {
      value(c.Server);
    } else if (c.Role == TSetupRole::Installer && a == "--no-desktop-shortcut") {
      c.NoDesktopShortcut = true;
    } else if (c.Role == TSetupRole::Installer && a == "--autostart") {
      c.Autostart = true;
    } else if (c.Role == TSetupRole::Installer && a == "--no-launch") {
      c.NoLaunch = true;
    } else if (c.Role != TSetupRole::DownloadAssistant && a == "--user") {
      c.CurrentUserOnly = true;
    } else if (c.Role == TSetupRole::Installer && i == 0 && AnsiSameText(a, "-w")) {
      c.SkipVersionCheck = true;
    } else if (a.size() > 2 && a.compare(0, 2, "--") == 0) {
      if (c.Error.empty()) c.Error = "unknown option " + a;
    } else if (c.Role == TSetupRole::Installer ||
               (c.Role == TSetupRole::Uninstaller && !c.Arguments.empty())) {
      // The installer takes no file, the uninstaller one log: anything more
      // was meant for another program, or is a mistake to say, not to act on.
      if (c.Error.empty()) c.Error = "unexpected argument " + a;
    } else {
      // The uninstaller's first plain word, its log.
      c.Arguments.push_back(a);
    }
  }
  return c;
}

// The installer's text also serves any role not named in the switch. Each text ends by promising
// exit status 2 for a refused line, which main returns.
std::string SetupUsage(TSetupRole role) {
  switch (role) {
  case TSetupRole::Uninstaller:
    return "usage: qvuinst2 [LOG]\n"
           "       qvuinst2 --silent LOG [--user]\n"
           "Removes an installation recorded in the uninstall log LOG (.ui2). With --silent\n"
           "no window opens: the removal runs at once, anything that could not be removed\n"
           "is listed on standard error, and the exit status is 0 when everything recorded\n"
           "is gone, 1 otherwise. Files it did not install (your data) are kept, listed,\n"
           "and count as success. --user: the installation was made for this user only.\n"
           "An option or a second argument it does not take ends it at once with this\n"
           "text and exit status 2.\n";
  case TSetupRole::DownloadAssistant:
    return "usage: fetchmate [CALLER [-r]] [--server URL]\n"
           "       fetchmate [CALLER] [--server URL] [--update] --list\n"
           "       fetchmate [CALLER] [--server URL] [--update] --get TITLE [--to PATH]\n"
           "Opens the Quorvane Download Assistant (one at a time). CALLER is the program\n"
           "that started it; -r means it was started as a reminder. --server URL takes\n"
           "the catalogue from that server (http://host:port) instead of the one the\n"
           "registry names. Without a window: --update fetches the table of contents,\n"
           "--list prints the items offered on every page (page, title, version and\n"
           "size, separated by tabs), --get downloads the item of that title (to PATH\n"
           "when given) with its size and checksum checked. Exit status 0 on success,\n"
           "1 on failure with the reason on standard error.\n";
  case TSetupRole::Installer:
  default:
    return "usage: setup [-w] [--server URL]\n"
           "       setup --silent [--dest DIR] [--group NAME] [--no-desktop-shortcut]\n"
           "             [--autostart] [--no-launch] [--user]\n"
           "Installs the program whose package is appended to this file. -w skips the\n"
           "online check for a newer version; --server URL asks that catalogue server\n"
           "(http://host:port) instead of the one the registry or the package names.\n"
           "The unattended run never checks. With --silent no window opens: the\n"
           "package's defaults are used for what is not given, each stage is printed on\n"
           "standard error, every question gets the safe answer (a newer file is never\n"
           "overwritten; a running program stops the installation), and the exit status\n"
           "is 0 on success, 1 on failure, after everything done was undone.\n"
           "  --dest DIR             install into DIR\n"
           "  --group NAME           the program folder (menu group)\n"
           "  --no-desktop-shortcut  no desktop shortcut even where offered\n"
           "  --autostart            start the program at login, where the package offers it\n"
           "  --no-launch            start nothing when done\n"
           "  --user                 write local-machine values for this user only\n"
           "An option or argument it does not take ends it at once, before anything is\n"
           "installed, with this text and exit status 2.\n";
  }
}
