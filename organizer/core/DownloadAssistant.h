// Where the organizer finds the Download Assistant, how it starts it, and the
// reminder that starts it every few months.
//
// The installer records the Download Assistant's folder in the current user's
// "Software\Quorvane\Install\" value "Quorvane Download Assistant"; the
// program is that folder's "fetchmate". Both programs keep the reminder's
// schedule as foundation/QVReminderSchedule.h reads it; here "Started" is 0
// until the first start.
#pragma once

#include "organizer/core/ProgramStarter.h"

#include <string>

class TQVClock;

inline constexpr char kPwInstallKey[] = "Software\\Quorvane\\Install\\";
inline constexpr char kPwAssistantValue[] = "Quorvane Download Assistant";
inline constexpr char kPwAssistantFile[] = "fetchmate";
// The mutex this check holds (the assistant's own is kQVAssistantMutex).
inline constexpr char kPwReminderMutex[] = "Quorvane Download Assistant Reminder";

// The Download Assistant's program, "" when none is installed (the value is
// missing or empty). Reads the install key without creating anything.
std::string DownloadAssistantPath();

// Starts the Download Assistant with one argument, the organizer's program
// (exePath). Nothing is started, and false returned, when assistantPath is
// empty or names no file.
bool StartDownloadAssistant(const std::string &assistantPath, const std::string &exePath,
                            const TPwProgramStarter &starter);

// What the reminder check did.
enum class TPwReminderCheck {
  AssistantRunning, // the Download Assistant runs: nothing done
  CheckRunning,     // another organizer is checking: nothing done
  FirstStart,       // "Started" was 0: it became now
  NeverRemind,      // "StartOptions" 4
  NotDue,
  Due, // "Started" became now and the assistant was started when installed
};

// The check run once at start-up, after the settings are read. When due (the
// whole days of now reach those of "Started" plus the months of
// "StartOptions", the day clamped to the month's end), "Started" becomes now
// and the Download Assistant is started with the organizer's program and
// "-r" followed directly by title, as two arguments. The schedule is read by
// TQVReminderSchedule::Load with "Started" 0 when missing; registry failures
// are not reported.
TPwReminderCheck CheckDownloadAssistantReminder(const std::string &assistantPath,
                                                const std::string &exePath,
                                                const std::string &title, const TQVClock &clock,
                                                const TPwProgramStarter &starter);
