// What the reminder section's editor shows of a reminder and how it stores it
// back, apart from its widgets: the fields each kind uses, the hour in the 12-
// or 24-hour form, the checks that refuse an impossible time or date, a new
// reminder and deleting one with its recorded sound.
#pragma once

#include <string>

class TReminderList;

// The editor's fields, as its controls hold them.
struct TReminderForm {
  int Kind = 0;       // rkOnce ... rkYearly
  std::string Hour;   // as typed; empty for an hourly reminder
  bool PM = false;    // the 12-hour form's AM/PM box
  std::string Minute; // as typed
  int Year = 2000, Month = 1, Day = 1;
  int WeekdayItem = -1; // the weekday box: 0 Sunday ... 6 Saturday; -1 none
  std::string RunFile;
  std::string Note;  // RTF
  std::string Title; // the note's first line
  std::string Sound; // "default.wav", "<id>.wav" or empty
  bool LoopSound = false;
};

// Which fields a kind uses.
struct TReminderKindFields {
  bool Hour, Minute, Date, Weekday;
};
TReminderKindFields FieldsOfKind(int kind);
// The kind's area of the repetition map ("once", "hour", "dayl", "week",
// "mont", "year") and back (-1 for another name).
const char *KindArea(int kind);
int KindOfArea(const std::string &area);

// The reminder at index as the editor shows it.
TReminderForm ReminderForm(const TReminderList &list, int index, bool hours24);
// Stores the form into the reminder with the id (its caption, alarms and rang
// mark follow). Empty when stored; else "Invalid time!" or "Invalid date!",
// and the reminder is unchanged. An hour or minute that is no number counts 0.
std::string StoreReminderForm(TReminderList &list, int id, const TReminderForm &form, bool hours24);
// A new one-time reminder for the minute before now, so that it does not ring
// at once (at 00:00 that is yesterday's 23:59, not tonight's); switched on.
// Its id.
int NewReminder(TReminderList &list, double now);
// The file a reminder's own recording is kept in, in the data folder.
std::string RecordedSoundName(int id);
// Deletes the reminder at index and its recorded sound in dataDir.
void DeleteReminder(TReminderList &list, int index, const std::string &dataDir);
