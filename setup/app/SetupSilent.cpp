// Unattended installing and uninstalling.
#include "setup/app/SetupSilent.h"

#include "foundation/QVCodepage.h"
#include "foundation/QVFiles.h"
#include "foundation/QVHost.h"
#include "foundation/QVStrings.h"
#include "setup/engine/QVInstActions.h"
#include "setup/engine/QVInstMacros.h"
#include "setup/engine/QVSetupRun.h"
#include "setup/engine/QVUninstallRun.h"

#include <climits>
#include <cstdlib>

namespace {

// Messages are Windows-1252 with CR LF; the terminal gets UTF-8 lines.
std::string Printable(const std::string &text) {
  // The line breaks are joined before the conversion, so each message prints as a single terminal
  // line.
  return AnsiToUtf8(ReplaceAll("\r\n", " ", text, false));
}

// Returns the failure status so that callers can write "return Fail(...)".
int Fail(std::ostream &err, const std::string &text) {
  err << "setup: " << Printable(text) << "\n";
  return 1;
}

// A relative path is joined to the working directory, e.g. "d" run in /home/u gives "/home/u/d".
// When getcwd fails, the path is put under "/" instead.
std::string Absolute(const std::string &path) {
  if (!path.empty() && path[0] == '/') return path;
  char cwd[PATH_MAX];
  return (::getcwd(cwd, sizeof cwd) ? IncludeDelimiter(cwd) : std::string("/")) + path;
}

} // namespace

// The hook keeps a reference to err, so the stream must outlive every later message. Example
// answers: Yes/No/Cancel gives No, Ok/Cancel gives Cancel, a lone Yes gives Yes, and no buttons
// gives Ok.
void UseSilentMessages(std::ostream &err) {
  Host().MessageDialog = [&err](const std::string &text, const std::string &caption, int,
                                const TQVMsgButtons &buttons, int) {
    int answer = buttons.empty() ? mrOk : buttons.front().ModalResult;
    for (const TQVMsgButton &b : buttons)
      if (b.ModalResult == mrNo) answer = mrNo;
    if (answer != mrNo)
      for (const TQVMsgButton &b : buttons)
        if (b.ModalResult == mrCancel) answer = mrCancel;
    err << (caption.empty() ? std::string("setup") : Printable(caption)) << ": " << Printable(text)
        << "\n";
    return answer;
  };
}

int RunSilentInstall(const TSetupCommandLine &line, const std::string &programPath,
                     std::uint32_t packageOffset, const std::string &carried, std::ostream &err) {
  // Set first, so that messages from Load and the refusals below are printed rather than asked.
  UseSilentMessages(err);
  if (!line.Error.empty()) return Fail(err, line.Error);
  // Chosen before the package is loaded or anything is installed.
  SetInstallForCurrentUserOnly(line.CurrentUserOnly);
  TQVSetupRun run;
  try {
    // A package that cannot be used stops with ESetupStop; its text is printed and the run ends
    // with 1.
    run.Load(programPath, packageOffset, carried);
  } catch (const ESetupStop &e) {
    return Fail(err, e.what());
  }
  const TQVInstallList &list = run.Main;
  if (const std::string refusal = run.AdministratorRefusal(); !refusal.empty())
    return Fail(err, refusal);
  // The package's defaults, which the given options then override one by one.
  TQVInstallChoices choices = run.DefaultChoices();
  if (!line.Dest.empty()) {
    // The given folder becomes absolute with a trailing delimiter. In update mode it must already
    // hold the installation, otherwise nothing is done.
    choices.Install = IncludeDelimiter(Absolute(line.Dest));
    if (list.UpdateMode() && !run.Main.InstallationIn(choices.Install))
      return Fail(err, "Application not found! " + choices.Install);
  } else if (run.UpdateDirMissing()) {
    return Fail(err, "Application not found! (no installation to update; give --dest)");
  }
  // A blank or root folder (for instance an empty package default) is replaced by the run's
  // fallback folder.
  if (Trim(choices.Install).empty() || choices.Install == "/")
    choices.Install = run.FallbackInstallDir();
  // GroupGiven lets "--group ''" choose an empty group, whereas an absent --group keeps the
  // default.
  if (line.GroupGiven) choices.Group = line.Group;
  choices.DesktopShortcut = !line.NoDesktopShortcut;
  choices.Autostart = line.Autostart;
  // All three refusals are computed before any is tested. The first non-empty one, in the order
  // running, old version, write, ends the run.
  for (const std::string &refusal :
       {run.RunningRefusal(choices.Install), run.OldVersionRefusal(choices.Install),
        run.WriteRefusal(choices.Install)})
    if (!refusal.empty()) return Fail(err, refusal);

  err << "setup: installing " << Printable(list.Settings.ProgramName) << " "
      << list.Settings.VersionText() << " into " << Printable(choices.Install) << "\n";
  std::string lastStage;
  // Stages are reported repeatedly, so a line is printed only when the stage's text changes;
  // lastStage lives until the function returns.
  run.OnProgress = [&](TQVCustomUIList &, int stage, const std::string &, int) {
    const std::string text = InstallStageText(stage);
    if (!text.empty() && text != lastStage) err << "setup: " << Printable(text) << "\n";
    lastStage = text;
  };
  if (!run.Install(choices)) {
    err << "setup: installation failed: " << Printable(run.FailureText) << "\n";
    // "Undone" is claimed only when the rollback reported no problem; otherwise each problem gets
    // its own line.
    if (run.RollbackProblems.empty()) err << "setup: everything it did was undone\n";
    for (const std::string &p : run.RollbackProblems)
      err << "setup: rollback: " << Printable(p) << "\n";
    return 1;
  }
  err << "setup: installed " << Printable(list.Settings.ProgramName) << " into "
      << Printable(choices.Install) << "\n";
  // Skipped under --no-launch; otherwise what is started depends on the package's launch offer.
  if (!line.NoLaunch) run.StartAfterInstall(list.OfferLaunch());
  return 0;
}

int RunSilentUninstall(const TSetupCommandLine &line, std::ostream &err) {
  UseSilentMessages(err);
  if (!line.Error.empty()) return Fail(err, line.Error);
  // Silent removal cannot ask for a log. Only the first argument is used, since the parser already
  // refuses a second.
  if (line.Arguments.empty()) return Fail(err, "no uninstall log given (qvuinst2 --silent LOG)");
  SetInstallForCurrentUserOnly(line.CurrentUserOnly);
  TQVUninstallRun run;
  try {
    run.Load(line.Arguments.front());
  } catch (const ESetupStop &e) {
    return Fail(err, e.what());
  }
  if (const std::string refusal = run.RunningRefusal(); !refusal.empty()) return Fail(err, refusal);
  std::string lastStage;
  TQVUninstallReport report;
  // May run twice: once for the program and, when assistant is true, again for the Download
  // Assistant. lastStage is cleared so that the second removal's first stage is printed, and each
  // run's log gets its own progress hook.
  report.Starting = [&](TQVUninstallRun &one, bool assistant) {
    if (assistant)
      err << "setup: no Quorvane program is left: the Download Assistant is removed too\n";
    err << "setup: removing " << Printable(one.Log.UHeader.AppName) << "\n";
    lastStage.clear();
    one.Log.OnProgress = [&](TQVCustomUIList &, int stage, const std::string &, int) {
      const std::string text = UninstallStageText(stage);
      if (!text.empty() && text != lastStage) err << "setup: " << Printable(text) << "\n";
      lastStage = text;
    };
  };
  // all chooses the closing success line, while leftovers and kept files are listed either way.
  report.Finished = [&](TQVUninstallRun &one, bool all) {
    for (const std::string &left : one.Left())
      err << "setup: not removed: " << Printable(left) << "\n";
    for (const std::string &kept : one.Kept())
      err << "setup: kept (not installed by it): " << Printable(kept) << "\n";
    if (all) err << "setup: Uninstall succesfully completed\n";
  };
  std::string problem;
  // The status comes unchanged from the removal. A Download Assistant problem is only printed and
  // does not alter it.
  const int status = UninstallWithAssistant(run, report, problem);
  if (!problem.empty())
    err << "setup: the Download Assistant stays: " << Printable(problem) << "\n";
  return status;
}
