// The Download Assistant's reminder schedule, shared by the organizer (which
// starts the assistant when a reminder is due) and the assistant's options
// window (which shows and changes the period). Both keep it in the current
// user's key kQVAssistantKey:
//   "Started"      date-time (8-byte binary) from which reminders count
//   "StartOptions" 0, 1, 2, 3: remind after 1, 3, 6, 12 months; 4 never
// Reading follows one rule for both programs, so that what the options
// window shows is what the organizer does.
#pragma once

inline constexpr char kQVAssistantKey[] = "\\Software\\Quorvane\\Download Assistant";
// The mutex the running Download Assistant holds: no reminder starts it
// again and no installation replaces it meanwhile.
inline constexpr char kQVAssistantMutex[] = "Quorvane Download Assistant";
inline constexpr int kQVNeverRemind = 4;

// "StartOptions" as a period: 0 to 4 stay, anything else is 1.
int SoundReminderOption(int option);

struct TQVReminderSchedule {
  double Started = 0;
  int StartOptions = 1;

  // Reads both values, each on its own, and never raises: a value that is
  // missing or unreadable takes its default, startedDefault for "Started"
  // and 1 for "StartOptions". A "Started" outside 1 January 1 to 31 December
  // 9999 (or not a number) is damaged and reads as missing; "StartOptions"
  // goes through SoundReminderOption.
  void Load(double startedDefault);
  // Writes both; raises ERegistryException when they cannot be written.
  void Save() const;
  // Months from "Started" to the next reminder; 0 for never.
  int Months() const;
  // When the next reminder is due: "Started" plus Months() calendar months,
  // the time of day kept and the day clamped to a shorter month's end. Only
  // meaningful when Months() is not 0.
  double Due() const;
};

// Writes "Started" alone; false when it cannot be written.
bool SaveReminderStarted(double started);
