// setup: the installer, the uninstaller ("qvuinst2") and the Download
// Assistant ("fetchmate"), one program whose role is its file name. The
// unattended runs (--silent) and --help need no display.
#include "setup/app/CarriedPackage.h"
#include "setup/app/SetupCommandLine.h"
#include "setup/app/SetupSilent.h"
#include "setup/catalogue/QVDlBatch.h"
#include "setup/ui/DlProgram.h"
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

int main(int argc, char **argv) {
  const std::string self = qvos::ExecutablePath();
  const TSetupCommandLine line =
      ParseSetupCommandLine(self, std::vector<std::string>(argv + 1, argv + argc));
  if (line.Help) {
    std::cout << SetupUsage(line.Role);
    return 0;
  }
  // A word the role does not take is refused before anything runs, with
  // or without a window: an installation must not start on a mistyped line.
  if (!line.Error.empty() && line.Role != TSetupRole::DownloadAssistant) {
    std::cerr << "setup: " << line.Error << "\n" << SetupUsage(line.Role);
    return 2;
  }
  if (line.Silent && line.Role == TSetupRole::Installer)
    return RunSilentInstall(line, self, PackageOffset(), CarriedAssistantPackage(), std::cerr);
  if (line.Silent && line.Role == TSetupRole::Uninstaller)
    return RunSilentUninstall(line, std::cerr);
  if (line.Role == TSetupRole::DownloadAssistant && IsDownloadAssistantBatch(line.Arguments))
    return RunDownloadAssistant(line.Arguments);

  QApplication app(argc, argv);
  QApplication::setQuitOnLastWindowClosed(false);
  InstallQtDialogs();
  Host().ProcessMessages = [] { QCoreApplication::processEvents(); };
  switch (line.Role) {
  case TSetupRole::DownloadAssistant:
    SetApplicationTitle("Quorvane Download Assistant");
    return RunDownloadAssistant(line.Arguments);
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
    wizard.CatalogueServer = line.Server;
    QObject::connect(
        &wizard, &TSetupWizard::Finished, &app, [](int code) { QCoreApplication::exit(code); },
        Qt::QueuedConnection);
    if (!wizard.Start()) return wizard.ExitCode();
    return app.exec();
  }
  }
}
