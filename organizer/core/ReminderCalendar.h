// Reminders to and from iCalendar (.ics): each reminder an event that repeats
// as it does, with an alarm at its time; events and to-dos of other calendars
// read back as reminders where a reminder can say what they say.
//
// A reminder rings at a local wall-clock time, once or every hour, day, week
// (one weekday), month (one day) or year. What of a calendar item goes beyond
// that is never approximated: an item that repeats on several weekdays, month
// days or months becomes one reminder for each (the same occurrences); an
// interval above 1, an end (COUNT, UNTIL), excluded or added dates, weekdays of
// a month ("the second Monday"), a time zone that is not known, or any other
// rule part skips the item, named in the report with its reason.
#pragma once

#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

class TReminderList;
class TQVClock;

// The calendar would make more reminders than the list has ids for (65,535).
class EReminderCalendar : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// A date-time of a calendar item as written: Value "2009-03-10T09:30:00" or
// "2009-03-10"; Zone the TZID, "UTC" (a time ending in Z), "floating" (no
// zone) or "date" (a whole day).
struct TCalendarTime {
  std::string Value;
  std::string Zone;
};

// A VEVENT or VTODO as read; texts UTF-8, escapes undone.
struct TCalendarItem {
  std::string Component; // VEVENT or VTODO
  std::string Uid, Summary, Description;
  TCalendarTime Start, Due;          // Value empty when absent
  std::vector<std::string> Rules;    // each RRULE as written
  std::vector<std::string> Triggers; // each VALARM's TRIGGER as written ("-PT15M"; empty: none)
  std::vector<bool> TriggersFromEnd; // RELATED=END, one per trigger
  bool HasDateLists = false;         // EXDATE or RDATE
  bool Disabled = false;             // X-PENWICK-ENABLED:FALSE (our own export)
};

// The items of a file in order, VEVENTs and VTODOs in any VCALENDAR. UTF-8
// when valid, else Windows-1252; folded lines are unfolded.
std::vector<TCalendarItem> ReadCalendarItems(std::string_view bytes);

// The minutes a TRIGGER duration gives ("-PT15M" -15, "P1D" 1440); false when
// it is not a duration (an absolute time).
bool CalendarDurationMinutes(std::string_view text, long long &minutes);

// The reminders' notes are RTF; the calendar holds plain text (UTF-8).
struct TReminderNoteText {
  std::function<std::string(const std::string &rtf)> ToText;  // empty: no DESCRIPTION
  std::function<std::string(const std::string &text)> ToNote; // empty: no note
};

struct TReminderCalendarReport {
  int Added = 0;
  std::vector<int> Ids;             // of the new reminders
  std::vector<std::string> Skipped; // "SUMMARY (UID): reason", UTF-8
};

// Adds a reminder for what each item says (see the top of this file), at the
// alarm's time when the item has one relative to its start (the first), else
// at its start (a to-do without a start: its due time), in local time. A
// whole-day item rings at 00:00. Items of our own export come back as they
// were (switched off ones off). Raises EReminderCalendar, adding nothing, when
// the reminders would not fit the list's ids.
TReminderCalendarReport ImportReminderCalendar(TReminderList &list, std::string_view bytes,
                                               const TReminderNoteText &notes = {});

// One VCALENDAR with a VEVENT per reminder: floating local DTSTART (the next
// occurrence from the clock's today on, for a repeating one), RRULE for its
// repetition, SUMMARY, DESCRIPTION, and a VALARM at the start for a switched-on
// reminder. CR LF line ends, lines folded at 75 bytes.
std::string ExportReminderCalendar(const TReminderList &list, const TReminderNoteText &notes = {},
                                   const TQVClock *clock = nullptr);

// A plain text (Windows-1252) as a reminder note's RTF, its lines as
// paragraphs.
std::string ReminderNoteRtf(const std::string &text);

// The converters between the reminders' RTF notes and a calendar's plain
// text (UTF-8) that the organizer and qvdata use.
TReminderNoteText ReminderNoteTextConverters();
