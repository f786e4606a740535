// Shell services over the desktop.
#include "foundation/QVShell.h"

#include "foundation/QVCodepage.h"
#include "foundation/QVRes.h"
#include "foundation/QVStrings.h"
#include "foundation/QVSysUtils.h"
#include "platform/DesktopEntry.h"
#include "platform/FileVersion.h"
#include "platform/Shell.h"

#include <vector>

namespace {

// Set through SetBrowserProgram and SetMailProgram; while empty, OpenURL and SendMail fall through
// to the desktop's shell open and then to the scheme's default handler.
std::string gBrowser;
std::string gMailer;

// Parameters of a command line: quotes removed, every "%" and what follows it
// up to the next space removed, trimmed.
std::string CleanParameters(const std::string &rest) {
  std::string noQuotes;
  for (char c : rest)
    if (c != '"') noQuotes += c;
  std::string out;
  // Each "%" drops itself and what follows up to the next space, but the space stays: "--new %u
  // -x" becomes "--new  -x", and a lone trailing "%u" leaves nothing.
  for (std::size_t i = 0; i < noQuotes.size(); ++i) {
    if (noQuotes[i] == '%') {
      while (i < noQuotes.size() && noQuotes[i] != ' ')
        ++i;
      if (i < noQuotes.size()) out += noQuotes[i];
      continue;
    }
    out += noQuotes[i];
  }
  return Trim(out);
}

std::vector<std::string> SplitParameters(const std::string &parameters) {
  std::vector<std::string> args;
  for (const std::string &a : qvos::SplitExecLine(parameters))
    args.push_back(a);
  return args;
}

// Runs program with its parameters and the address; true when it started.
bool RunWith(const std::string &program, const std::string &parameters, const std::string &url) {
  // The address always goes last, after every parameter the command carried.
  std::vector<std::string> args = SplitParameters(parameters);
  args.push_back(url);
  return qvos::RunDetached(program, args);
}

// A program that is set is the only attempt, with no fallback when it fails to start; without one,
// the shell opens the target, and only if that fails is the scheme's default handler run.
bool OpenWith(const std::string &target, const std::string &program, const std::string &scheme) {
  if (!program.empty()) {
    std::string exe, params;
    SplitOpenCommand(program, exe, params);
    return RunWith(exe, params, target);
  }
  if (qvos::ShellOpen(target)) return true;
  std::string exe, params;
  return GetShellOpenCommand(scheme, exe, params) && RunWith(exe, params, target);
}

} // namespace

void SetBrowserProgram(const std::string &program) {
  gBrowser = program;
}
void SetMailProgram(const std::string &program) {
  gMailer = program;
}
const std::string &BrowserProgram() {
  return gBrowser;
}
const std::string &MailProgram() {
  return gMailer;
}

void SplitOpenCommand(const std::string &command, std::string &program, std::string &parameters) {
  program.clear();
  parameters.clear();
  // The extension whose match ends furthest right marks the end of the program: for
  // "\"C:\\App\\web.exe\" %1", end is just after ".exe", the leading quote is dropped to give
  // "C:\\App\\web.exe", and the rest "\" %1" cleans to "".
  const std::string upper = AnsiUpperCase(command);
  std::size_t end = std::string::npos;
  for (const char *ext : {".EXE", ".BAT", ".COM"}) {
    const std::size_t at = upper.rfind(ext);
    if (at != std::string::npos && (end == std::string::npos || at + 4 > end)) end = at + 4;
  }
  if (end != std::string::npos) {
    program = command.substr(0, end);
    if (!program.empty() && program.front() == '"') program.erase(0, 1);
    parameters = CleanParameters(command.substr(end));
    return;
  }
  // A desktop Exec line: the first argument, quoted or not, is the program.
  const std::string line = Trim(command);
  std::size_t split;
  if (!line.empty() && line.front() == '"') {
    split = line.find('"', 1);
    program = line.substr(1, split == std::string::npos ? std::string::npos : split - 1);
    split = split == std::string::npos ? line.size() : split + 1;
  } else {
    split = line.find(' ');
    if (split == std::string::npos) split = line.size();
    program = line.substr(0, split);
  }
  parameters = CleanParameters(line.substr(split));
}

bool GetShellOpenCommand(const std::string &key, std::string &program, std::string &parameters) {
  program.clear();
  parameters.clear();
  std::string exec;
  // A handler whose command is blank counts as none; success also needs a non-empty program name
  // from the split.
  if (!qvos::DefaultHandlerExec(key, exec) || Trim(exec).empty()) return false;
  SplitOpenCommand(exec, program, parameters);
  return !program.empty();
}

bool OpenURL(const std::string &url, const std::string &browser, bool showError) {
  // A browser passed in overrides the setting for this one call only.
  const std::string &program = browser.empty() ? gBrowser : browser;
  if (OpenWith(url, program, "http")) return true;
  if (showError)
    MessageDialog(Format(RS(RSUnableConnectURL), {url}), RS(RSNoDefaultBrowser), mtWarning,
                  MsgButtons(TQVButtonSet::OK), 0);
  return false;
}

bool SendMail(const std::string &address, const std::string &mailer, bool showError) {
  std::string target = address;
  // The test is a case-insensitive search anywhere in the address, so "MailTo:a@b" is left as it
  // is.
  if (AnsiUpperCase(address).find("MAILTO:") == std::string::npos) target = "mailto:" + address;
  const std::string &program = mailer.empty() ? gMailer : mailer;
  if (OpenWith(target, program, "mailto")) return true;
  if (showError)
    MessageDialog(Format(RS(RSUnableSendMail), {address}), RS(RSNoDefaultMail), mtWarning,
                  MsgButtons(TQVButtonSet::OK), 0);
  return false;
}

// "Home.lnk" becomes "Home.desktop", "Home.Desktop" stays, and "Home" becomes "Home.desktop";
// every result ends in the eight characters ".desktop" in some case.
std::string ShortcutFileName(const std::string &linkFile) {
  const std::string upper = AnsiUpperCase(linkFile);
  if (upper.size() >= 4 && upper.compare(upper.size() - 4, 4, ".LNK") == 0)
    return linkFile.substr(0, linkFile.size() - 4) + ".desktop";
  if (upper.size() >= 8 && upper.compare(upper.size() - 8, 8, ".DESKTOP") == 0) return linkFile;
  return linkFile + ".desktop";
}

bool CreateShortcut(const std::string &linkFile, const std::string &target,
                    const std::string &description, int iconIndex, const std::string &iconFile,
                    const std::string &arguments, const std::string &workingDirectory) {
  qvos::DesktopEntry entry;
  const std::string file = ShortcutFileName(linkFile);
  const std::size_t slash = file.rfind('/');
  std::string name = slash == std::string::npos ? file : file.substr(slash + 1);
  // Safe to cut eight characters: the name always ends in the ".desktop" suffix, which holds no
  // slash.
  name = name.substr(0, name.size() - 8);
  entry.name = AnsiToUtf8(name);
  entry.comment = AnsiToUtf8(description);
  // The target is quoted as a single argument; the extra arguments are split and requoted one by
  // one, so each keeps its own word boundaries in the Exec line.
  entry.exec = qvos::QuoteExecArgument(AnsiToUtf8(target));
  for (const std::string &arg : qvos::SplitExecLine(AnsiToUtf8(arguments)))
    entry.exec += " " + qvos::QuoteExecArgument(arg);
  entry.path = AnsiToUtf8(workingDirectory);
  if (!iconFile.empty()) entry.icon = AnsiToUtf8(iconFile);
  (void)iconIndex; // icon files here hold one icon
  return qvos::WriteDesktopEntry(AnsiToUtf8(file), entry);
}

bool GetFileVersion(const std::string &file, std::uint32_t &major, std::uint32_t &minor,
                    std::uint32_t &release, std::uint32_t &build) {
  qvos::FileVersionRecord v;
  // On failure the four outputs are left as they were.
  if (!qvos::ReadFileVersion(file, v)) return false;
  major = v.major;
  minor = v.minor;
  release = v.release;
  build = v.build;
  return true;
}
