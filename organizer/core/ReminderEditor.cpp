// The reminder editor's rules.
#include "organizer/core/ReminderEditor.h"

#include "foundation/QVDates.h"
#include "foundation/QVStrings.h"
#include "organizer/core/ReminderList.h"

#include <array>
#include <cstdio>

namespace {

// Indexed by kind: KindArea and KindOfArea treat position i as the area of kind i, so the order
// has to follow the kinds' numbering from rkOnce.
constexpr std::array<const char *, 6> kKindAreas = {"once", "hour", "dayl", "week", "mont", "year"};

// The digits of a field as a number; 0 when it holds anything else, -1 when
// it is too long to be an hour or a minute.
int FieldNumber(const std::string &text) {
  // An empty field counts 0 and one of five or more characters gives -1, which StoreReminderForm
  // refuses; a four-digit "9999" passes here and is left to the time check.
  if (text.empty() || text.size() > 4) return text.empty() ? 0 : -1;
  int value = 0;
  for (const char c : text) {
    // Any non-digit makes the whole field 0, so "7a" is stored as hour 0 rather than refused.
    if (c < '0' || c > '9') return 0;
    value = value * 10 + (c - '0');
  }
  return value;
}

} // namespace

// Monthly and yearly reminders show the date because their day (and month) are taken from it; an
// unknown kind shows nothing.
TReminderKindFields FieldsOfKind(int kind) {
  switch (kind) {
  case rkOnce:
  case rkMonthly:
  case rkYearly:
    return {true, true, true, false};
  case rkHourly:
    return {false, true, false, false};
  case rkDaily:
    return {true, true, false, false};
  case rkWeekly:
    return {true, true, false, true};
  default:
    return {false, false, false, false};
  }
}

const char *KindArea(int kind) {
  return kind >= 0 && kind < int(kKindAreas.size()) ? kKindAreas[std::size_t(kind)] : "";
}

int KindOfArea(const std::string &area) {
  for (std::size_t i = 0; i < kKindAreas.size(); ++i)
    if (area == kKindAreas[i]) return int(i);
  return -1;
}

TReminderForm ReminderForm(const TReminderList &list, int index, bool hours24) {
  TReminderForm form;
  form.Kind = list.GetKind(index);
  const int hour = list.GetNumber(index, rnHour);
  // An hourly reminder leaves Hour empty. In the 12-hour form, 0 shows as 12 AM, 12 as 12 PM and
  // 13 as 1 PM.
  if (form.Kind != rkHourly) {
    if (hours24) {
      form.Hour = std::to_string(hour);
    } else {
      form.PM = hour >= 12;
      const int shown = hour % 12 == 0 ? 12 : hour % 12;
      form.Hour = std::to_string(shown);
    }
  }
  char minute[8];
  std::snprintf(minute, sizeof minute, "%02d", list.GetNumber(index, rnMinute));
  form.Minute = minute;
  form.Year = list.GetNumber(index, rnYear);
  form.Month = list.GetNumber(index, rnMonth);
  form.Day = list.GetNumber(index, rnDay);
  // The stored weekday runs 1 to 7; the box runs 0 to 6.
  form.WeekdayItem = form.Kind == rkWeekly ? list.GetNumber(index, rnWeekday) - 1 : -1;
  form.RunFile = list.GetRunFile(index);
  form.Note = list.GetNote(index);
  form.Title = list.Objects(index)->Title();
  form.Sound = list.GetSound(index);
  form.LoopSound = list.GetFlag(index, rfLoopSound) != 0;
  return form;
}

std::string StoreReminderForm(TReminderList &list, int id, const TReminderForm &form,
                              bool hours24) {
  const int index = list.IndexOfId(id);
  if (index < 0) return {};
  int hour = FieldNumber(form.Hour);
  const int minute = FieldNumber(form.Minute);
  // In 12-hour form "12" without PM becomes 0, "12" with PM stays 12, and "3" with PM becomes 15;
  // an hour above 12 is kept as typed.
  if (!hours24 && hour >= 0 && hour <= 12) {
    if (hour == 12 && !form.PM)
      hour = 0;
    else if (form.PM && hour != 12)
      hour += 12;
  }
  double unused = 0;
  if (hour < 0 || minute < 0 || !TryEncodeTime(hour, minute, 0, unused)) return "Invalid time!";
  // The date is checked for every kind, so a form whose hidden date is impossible is refused even
  // for a daily reminder.
  if (!TryEncodeDate(form.Year, form.Month, form.Day, unused)) return "Invalid date!";
  // A weekday box outside 0 to 6 stores Sunday (1).
  const int weekday = form.WeekdayItem >= 0 && form.WeekdayItem <= 6 ? form.WeekdayItem + 1 : 1;
  // The reserved flag is kept from the stored reminder, and the one-time mark is always 1.
  list.UpdateReminder(id, form.Kind, form.Sound, form.LoopSound, list.GetFlag(index, rfReserved), 1,
                      minute, hour, weekday, form.Day, form.Month, form.Year, form.RunFile,
                      form.Note, form.Title);
  return {};
}

int NewReminder(TReminderList &list, double now) {
  // The minute before now, of yesterday at midnight: never a time still to come.
  const double before = now - 1.0 / (24 * 60);
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  DecodeDate(before, year, month, day);
  DecodeTime(before, hour, minute, second);
  const int id = list.AddReminder(rkOnce, "", "", false, 0, 1, minute, hour, DayOfWeek(before), day,
                                  month, year, "", "");
  list.SetFlag(list.IndexOfId(id), rfEnabled, true);
  return id;
}

std::string RecordedSoundName(int id) {
  return std::to_string(id) + ".wav";
}

void DeleteReminder(TReminderList &list, int index, const std::string &dataDir) {
  const int id = list.GetId(index);
  // The result is ignored, so a reminder that has no recording is still deleted. The id is read
  // before Delete, because afterwards the index names another reminder.
  std::remove((IncludeDelimiter(dataDir) + RecordedSoundName(id)).c_str());
  list.Delete(index);
}
