// setup: the installer, the uninstaller ("qvuinst2") and the Download
// Assistant ("fetchmate"), one program whose role is its file name. The
// unattended runs (--silent) and --help need no display.
#include "setup/app/CarriedPackage.h"
#include "setup/app/SetupCommandLine.h"
#include "setup/app/SetupSilent.h"
#include "setup/ui/SetupWizard.h"
#include "setup/ui/UnInstForm.h"

#include "foundation/QVCodepage.h"
#include "foundation/QVHost.h"
#include "foundation/QVStrings.h"
#include "foundation/QVSysUtils.h"
#include "foundation/qt/QVDialogs.h"
#include "platform/Folders.h"
#include "platform/NamedMutex.h"
#include "setup/engine/QVPackageOffset.h"

#include <QApplication>
#include <iostream>

namespace {

int RunAssistant(const TSetupCommandLine &line) {
  // One Download Assistant at a time: a second start ends at once.
  qvos::NamedMutex mutex(QVAssistantMutex);
  if (mutex.AlreadyExists()) return 0;
  SetApplicationTitle("Quorvane Download Assistant");
  if (line.Arguments.size() >= 2 &&
      AnsiLowerCase(line.Arguments[1]).find("-r") != std::string::npos)
    MessageDialog("Quorvane Download Assistant Reminder was started by " +
                      StripQuotes(line.Arguments[1].substr(
                          std::min<std::size_t>(2, line.Arguments[1].size()))) +
                      "\r\nTo change reminder options click button \"Reminder Options\".",
                  "", mtNone, MsgButtons(TQVButtonSet::OK), 0);
  // The catalogue window comes with the Download Assistant's catalogue.
  MessageDialog("The catalogue of Quorvane programs and add-ons is not available in this version "
                "of the Download Assistant yet.",
                "Quorvane Download Assistant", mtInformation, MsgButtons(TQVButtonSet::OK), 0);
  return 0;
}

} // namespace

int main(int argc, char **argv) {
  const std::string self = qvos::ExecutablePath();
  const TSetupCommandLine line =
      ParseSetupCommandLine(self, std::vector<std::string>(argv + 1, argv + argc));
  if (line.Help) {
    std::cout << SetupUsage(line.Role);
    return 0;
  }
  if (line.Silent && line.Role == TSetupRole::Installer)
    return RunSilentInstall(line, self, PackageOffset(), CarriedAssistantPackage(), std::cerr);
  if (line.Silent && line.Role == TSetupRole::Uninstaller)
    return RunSilentUninstall(line, std::cerr);

  QApplication app(argc, argv);
  QApplication::setQuitOnLastWindowClosed(false);
  InstallQtDialogs();
  Host().ProcessMessages = [] { QCoreApplication::processEvents(); };
  switch (line.Role) {
  case TSetupRole::DownloadAssistant:
    return RunAssistant(line);
  case TSetupRole::Uninstaller: {
    SetApplicationTitle("Uninstall");
    TUnInstForm form;
    QObject::connect(&form, &TUnInstForm::Finished, &app,
                     [](int code) { QCoreApplication::exit(code); });
    if (!form.Start(line.Arguments)) return 1;
    return app.exec();
  }
  case TSetupRole::Installer:
  default: {
    TSetupWizard wizard(self, PackageOffset(), CarriedAssistantPackage(), line.SkipVersionCheck);
    QObject::connect(
        &wizard, &TSetupWizard::Finished, &app, [](int code) { QCoreApplication::exit(code); },
        Qt::QueuedConnection);
    if (!wizard.Start()) return wizard.ExitCode();
    return app.exec();
  }
  }
}
