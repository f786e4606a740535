// The Download Assistant's location, its start, and the reminder schedule.
#include "organizer/core/DownloadAssistant.h"

#include "foundation/QVClock.h"
#include "foundation/QVDates.h"
#include "foundation/QVFiles.h"
#include "foundation/QVRegistry.h"
#include "foundation/QVStrings.h"
#include "platform/NamedMutex.h"

#include <cmath>
#include <vector>

namespace {

constexpr int kNeverRemind = 4;
// Date-times from 1 January 1 to 31 December 9999; anything else in "Started"
// is damaged and reads as 0.
constexpr double kFirstDay = -693593, kLastDay = 2958466;

bool StartIfInstalled(const std::string &assistantPath, const std::vector<std::string> &args,
                      const TPwProgramStarter &starter) {
  if (assistantPath.empty() || !FileOrDirectoryExists(assistantPath) || !starter.Run) return false;
  return starter.Run(assistantPath, args);
}

int MonthsOfOption(int option) {
  switch (option) {
  case 0:
    return 1;
  case 2:
    return 6;
  case 3:
    return 12;
  default:
    return 3;
  }
}

void WriteStarted(double now) {
  try {
    TQVRegistry reg;
    if (reg.OpenKey(kPwAssistantKey, true)) reg.WriteDateTime("Started", now);
  } catch (const std::exception &) {
    // the next start asks again
  }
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
  if (qvos::MutexExists(kPwAssistantMutex)) return TPwReminderCheck::AssistantRunning;
  const qvos::NamedMutex checking(kPwReminderMutex); // released when the check ends
  if (checking.AlreadyExists()) return TPwReminderCheck::CheckRunning;

  double started = 0;
  int option = 1;
  try {
    TQVRegistry reg;
    if (reg.OpenKeyReadOnly(kPwAssistantKey)) {
      started = reg.ReadFloatDef("Started", 0);
      option = reg.ReadIntegerDef("StartOptions", 1);
    }
  } catch (const std::exception &) {
    started = 0;
    option = 1;
  }
  if (option < 0 || option > kNeverRemind) option = 1;
  if (!(started >= kFirstDay && started < kLastDay)) started = 0; // also NaN

  const double now = clock.Now();
  if (started == 0) {
    WriteStarted(now);
    return TPwReminderCheck::FirstStart;
  }
  if (option == kNeverRemind) return TPwReminderCheck::NeverRemind;
  const double due = IncMonth(started, MonthsOfOption(option));
  if (std::trunc(now) < std::trunc(due)) return TPwReminderCheck::NotDue;
  WriteStarted(now);
  StartIfInstalled(assistantPath, {exePath, "-r" + title}, starter);
  return TPwReminderCheck::Due;
}
