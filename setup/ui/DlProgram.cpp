// The Download Assistant's program.
#include "setup/ui/DlProgram.h"

#include "foundation/QVCodepage.h"
#include "foundation/QVReminderSchedule.h"
#include "foundation/QVStrings.h"
#include "foundation/QVSysUtils.h"
#include "platform/NamedMutex.h"
#include "setup/catalogue/QVDlBatch.h"
#include "setup/catalogue/QVDlSettings.h"
#include "setup/engine/QVSetupRun.h"
#include "setup/ui/DlForm.h"

#include <QApplication>
#include <iostream>

std::string DlReminderMessage(const std::string &secondArgument) {
  const std::string who = StripQuotes(secondArgument.size() > 2 ? secondArgument.substr(2) : "");
  return "Quorvane Download Assistant Reminder was started by " + who +
         "\r\nTo change reminder options click button \"Reminder Options\".";
}

int RunDownloadAssistant(const std::vector<std::string> &args, const std::string &exeFolder) {
  const qvos::NamedMutex running(kQVAssistantMutex);
  if (IsDownloadAssistantBatch(args)) {
    // A script asked for work that was not done: the other copy owns the
    // catalogue files, and its window is no answer to a script.
    if (running.AlreadyExists()) {
      std::cerr << "fetchmate: another copy of the Download Assistant is running; nothing was "
                   "done\n";
      return 1;
    }
    return RunDownloadAssistantBatch(args, std::cout, std::cerr, exeFolder);
  }
  if (running.AlreadyExists()) return 0;

  // --server URL may stand anywhere; the rest are the program's arguments.
  std::string server = ReadCatalogueServer();
  std::vector<std::string> rest;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--server" && i + 1 < args.size())
      server = args[++i];
    else
      rest.push_back(args[i]);
  }
  TDlForm form(server, exeFolder);
  form.Start(rest.empty() ? std::string() : rest[0]);
  form.show();
  if (rest.size() > 1 && AnsiLowerCase(rest[1]).find("-r") != std::string::npos)
    MessageDialog(DlReminderMessage(rest[1]), "", mtNone, MsgButtons(TQVButtonSet::OK), 0);
  // The window's "Exit" and its close button end the program.
  QApplication::setQuitOnLastWindowClosed(true);
  return QApplication::exec();
}
