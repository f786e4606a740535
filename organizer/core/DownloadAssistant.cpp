// The Download Assistant's location, its start, and the reminder schedule.
#include "organizer/core/DownloadAssistant.h"

#include "foundation/QVClock.h"
#include "foundation/QVFiles.h"
#include "foundation/QVRegistry.h"
#include "foundation/QVReminderSchedule.h"
#include "foundation/QVStrings.h"
#include "platform/NamedMutex.h"

#include <cmath>
#include <vector>

namespace {

bool StartIfInstalled(const std::string &assistantPath, const std::vector<std::string> &args,
                      const TPwProgramStarter &starter) {
  // Nothing runs without a path, an existing file and a Run function; otherwise the starter's
  // answer is returned.
  if (assistantPath.empty() || !FileOrDirectoryExists(assistantPath) || !starter.Run) return false;
  return starter.Run(assistantPath, args);
}

} // namespace

std::string DownloadAssistantPath() {
  try {
    TQVRegistry reg;
    if (!reg.OpenKeyReadOnly(kPwInstallKey)) return {};
    const std::string folder = reg.ReadStringDef(kPwAssistantValue, "");
    if (folder.empty()) return {};
    return IncludeDelimiter(folder) + kPwAssistantFile;
  } catch (const std::exception &) {
    return {};
  }
}

bool StartDownloadAssistant(const std::string &assistantPath, const std::string &exePath,
                            const TPwProgramStarter &starter) {
  return StartIfInstalled(assistantPath, {exePath}, starter);
}

TPwReminderCheck CheckDownloadAssistantReminder(const std::string &assistantPath,
                                                const std::string &exePath,
                                                const std::string &title, const TQVClock &clock,
                                                const TPwProgramStarter &starter) {
  // The assistant's own mutex is only tested. The reminder mutex below is held for the whole
  // check, so two organizers starting together do not both start the assistant.
  if (qvos::MutexExists(kQVAssistantMutex)) return TPwReminderCheck::AssistantRunning;
  const qvos::NamedMutex checking(kPwReminderMutex); // released when the check ends
  if (checking.AlreadyExists()) return TPwReminderCheck::CheckRunning;

  // "Started" 0 means never counted; a failed write asks again at the next start.
  TQVReminderSchedule schedule;
  schedule.Load(0);
  const double now = clock.Now();
  if (schedule.Started == 0) {
    SaveReminderStarted(now);
    return TPwReminderCheck::FirstStart;
  }
  if (schedule.StartOptions == kQVNeverRemind) return TPwReminderCheck::NeverRemind;
  // Days are compared whole: now 45000.7 against due 45000.2 truncate to the same day, so the
  // reminder is due.
  if (std::trunc(now) < std::trunc(schedule.Due())) return TPwReminderCheck::NotDue;
  // Started is saved before the start is tried, so the reminder moves on even when no assistant is
  // installed or it fails to start. Due is returned either way.
  SaveReminderStarted(now);
  StartIfInstalled(assistantPath, {exePath, "-r" + title}, starter);
  return TPwReminderCheck::Due;
}
