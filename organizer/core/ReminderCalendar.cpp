// iCalendar export and import of reminders.
#include "organizer/core/ReminderCalendar.h"

#include "foundation/QVClock.h"
#include "foundation/QVCodepage.h"
#include "foundation/QVContentLine.h"
#include "foundation/QVDates.h"
#include "foundation/QVHost.h"
#include "organizer/core/ReminderList.h"
#include "richedit/RtfPlainText.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <map>
#include <optional>

namespace {

// Only ASCII letters are raised; every other byte, UTF-8 sequences included, passes through
// unchanged, so values keep their encoding.
std::string Upper(std::string_view text) {
  std::string out(text);
  for (char &c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

// Always yields at least one part: an empty text gives one empty string, and "a,,b" gives "a", "",
// "b"; the number lists below rely on this to refuse empty entries.
std::vector<std::string> Split(std::string_view text, char separator) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = text.find(separator, start);
    // With no separator left, npos as the length takes the rest of the text.
    parts.emplace_back(text.substr(start, end == std::string_view::npos ? end : end - start));
    if (end == std::string_view::npos) return parts;
    start = end + 1;
  }
}

// Lines with folds undone: a line that starts with a space or a tab goes on
// the one before, without that character.
std::vector<std::string> UnfoldedLines(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    // Either line-end character ends a line, so CRLF, LF and lone CR texts split alike.
    std::size_t end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(start, end - start);
    // Empty lines are dropped, and a continuation with no line before it is kept as a line of its
    // own, leading blank and all.
    if (!lines.empty() && !line.empty() && (line[0] == ' ' || line[0] == '\t'))
      lines.back() += line.substr(1);
    else if (!line.empty())
      lines.emplace_back(line);
    // Steps past a CR, an LF or a CRLF pair, so a CRLF ending does not count as two breaks.
    if (end < text.size() && text[end] == '\r') ++end;
    if (end < text.size() && text[end] == '\n') ++end;
    start = end;
  }
  return lines;
}

// "20090310T093000Z" and its kin as a TCalendarTime.
TCalendarTime ReadTime(const TContentLine &line) {
  std::string value = line.Value;
  // Trailing blanks are trimmed first so that the Z test below sees the real last character.
  while (!value.empty() && (value.back() == ' ' || value.back() == '\t'))
    value.pop_back();
  TCalendarTime time;
  const bool utc = !value.empty() && (value.back() == 'Z' || value.back() == 'z');
  if (utc) value.pop_back();
  // Digits are sliced by position without a check: "20090310T093000" becomes
  // "2009-03-10T09:30:00", and ParseWall later refuses non-digits. A value under 8 characters
  // leaves Value empty, which the import reports as having no time.
  if (value.size() >= 8)
    time.Value = value.substr(0, 4) + "-" + value.substr(4, 2) + "-" + value.substr(6, 2);
  const TContentParam *tzid = line.Param("TZID");
  if (value.size() >= 15 && (value[8] == 'T' || value[8] == 't')) {
    time.Value += "T" + value.substr(9, 2) + ":" + value.substr(11, 2) + ":" + value.substr(13, 2);
    // A zone named beside a "Z" wins, as other readers have it.
    time.Zone = tzid ? tzid->Value : utc ? "UTC" : "floating";
  } else if (tzid) {
    // A date with a zone: its midnight there, as other readers have it.
    time.Value += "T00:00:00";
    time.Zone = tzid->Value;
  } else {
    // A bare date with no zone keeps Value "YYYY-MM-DD" alone, which LocalTime passes through as
    // local midnight.
    time.Zone = "date";
  }
  return time;
}

// The fields of a time value; false when they are not digits of a real date.
struct TWallTime {
  int Year = 0, Month = 0, Day = 0, Hour = 0, Minute = 0;
};

// Reads fixed positions of the dashed form ReadTime makes: year at 0, month at 5, day at 8, hour
// at 11, minute at 14. The separators are not checked and seconds are ignored.
bool ParseWall(const std::string &value, TWallTime &wall) {
  const auto number = [&](std::size_t at, std::size_t count, int &out) {
    if (at + count > value.size()) return false;
    out = 0;
    for (std::size_t i = at; i < at + count; ++i) {
      if (value[i] < '0' || value[i] > '9') return false;
      out = out * 10 + (value[i] - '0');
    }
    return true;
  };
  if (!number(0, 4, wall.Year) || !number(5, 2, wall.Month) || !number(8, 2, wall.Day))
    return false;
  // A value of exactly 10 characters is a date alone and leaves hour and minute at 0.
  if (value.size() > 10 && (!number(11, 2, wall.Hour) || !number(14, 2, wall.Minute))) return false;
  double unused;
  // Only the date goes to TryEncodeDate, which refuses days such as 31 April; the hour and minute
  // bounds are checked here.
  return wall.Year >= 1 && TryEncodeDate(wall.Year, wall.Month, wall.Day, unused) &&
         wall.Hour < 24 && wall.Minute < 60;
}

// The date alone (a whole number of days, negative before 1900).
double DateOf(const TWallTime &wall) {
  return EncodeDate(wall.Year, wall.Month, wall.Day);
}

TWallTime FromDateTime(double dateTime) {
  TWallTime wall;
  int second;
  // Rounded to the minute, so that a fraction's error never drops one.
  dateTime = std::round(dateTime * 1440.0) / 1440.0;
  DecodeDate(dateTime, wall.Year, wall.Month, wall.Day);
  // The seconds are decoded and dropped; a TWallTime holds whole minutes.
  DecodeTime(dateTime, wall.Hour, wall.Minute, second);
  return wall;
}

std::tm ToTm(const TWallTime &wall) {
  std::tm tm{};
  tm.tm_year = wall.Year - 1900;
  tm.tm_mon = wall.Month - 1;
  tm.tm_mday = wall.Day;
  tm.tm_hour = wall.Hour;
  tm.tm_min = wall.Minute;
  // -1 lets mktime decide whether daylight saving applies to that wall time.
  tm.tm_isdst = -1;
  return tm;
}

TWallTime FromTimeT(std::time_t t) {
  std::tm local{};
  // Breaks the moment into the process's local wall time; seconds are dropped.
  localtime_r(&t, &local);
  return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min};
}

// Zone names of Windows programs (Outlook) that name one zone of the database.
const std::map<std::string, std::string> &WindowsZones() {
  static const std::map<std::string, std::string> kZones = {
      {"W. Europe Standard Time", "Europe/Berlin"},
      {"Romance Standard Time", "Europe/Paris"},
      {"Central Europe Standard Time", "Europe/Budapest"},
      {"Central European Standard Time", "Europe/Warsaw"},
      {"GMT Standard Time", "Europe/London"},
      {"Eastern Standard Time", "America/New_York"},
      {"Central Standard Time", "America/Chicago"},
      {"Mountain Standard Time", "America/Denver"},
      {"Pacific Standard Time", "America/Los_Angeles"},
      {"AUS Eastern Standard Time", "Australia/Sydney"},
      {"Tokyo Standard Time", "Asia/Tokyo"},
  };
  return kZones;
}

// Accepts a TZID only when it is a relative name of letters, digits and "/", "_", "-", "+" with no
// "..", and a regular file of that name exists under TZDIR or the usual zoneinfo folder; other
// text never reaches a path or TZ.
bool IsZoneFile(const std::string &name) {
  if (name.empty() || name[0] == '/' || name.find("..") != std::string::npos) return false;
  for (const char c : name)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '/' && c != '_' && c != '-' &&
        c != '+')
      return false;
  struct stat info {};
  const char *dir = std::getenv("TZDIR");
  // An empty TZDIR counts as unset.
  const std::string path = std::string(dir && *dir ? dir : "/usr/share/zoneinfo") + "/" + name;
  // A folder such as "Europe" is refused: only regular files count as zones.
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// The database zone a TZID means: itself, a Windows name, or the end of a
// path that some programs put before it ("/softwarestudio.org/Olson_.../Europe/Berlin").
std::optional<std::string> ZoneName(const std::string &tzid) {
  // Windows names are tried first, then the name itself, then each tail after a slash from left to
  // right: "/a/b/Europe/Berlin" tries "a/b/Europe/Berlin", "b/Europe/Berlin", then
  // "Europe/Berlin".
  const auto windows = WindowsZones().find(tzid);
  if (windows != WindowsZones().end()) return windows->second;
  if (IsZoneFile(tzid)) return tzid;
  for (std::size_t slash = tzid.find('/'); slash != std::string::npos;
       slash = tzid.find('/', slash + 1))
    if (IsZoneFile(tzid.substr(slash + 1))) return tzid.substr(slash + 1);
  return std::nullopt;
}

// The wall time of a zone as a moment. The C library knows one zone at a time
// (TZ); it is set for the conversion and put back at once.
std::time_t ZoneToTimeT(const std::string &zone, const TWallTime &wall) {
  // The old value is copied before setenv, since the pointer getenv returned may not outlive the
  // change.
  const char *old = std::getenv("TZ");
  const std::optional<std::string> saved = old ? std::optional<std::string>(old) : std::nullopt;
  ::setenv("TZ", (":" + zone).c_str(), 1);
  ::tzset();
  std::tm tm = ToTm(wall);
  const std::time_t t = std::mktime(&tm);
  // Restored to the exact earlier state, unset included, so later local-time calls use the user's
  // zone again.
  if (saved)
    ::setenv("TZ", saved->c_str(), 1);
  else
    ::unsetenv("TZ");
  ::tzset();
  return t;
}

// The item's time in local time; a reason when it cannot be known.
std::optional<TWallTime> LocalTime(const TCalendarTime &time, std::string &reason) {
  TWallTime wall;
  if (!ParseWall(time.Value, wall)) {
    reason = "its time \"" + time.Value + "\" is no date";
    return std::nullopt;
  }
  // Dates and floating times are already local wall time and pass through unconverted.
  if (time.Zone == "date" || time.Zone == "floating") return wall;
  if (time.Zone == "UTC") {
    std::tm tm = ToTm(wall);
    // timegm reads the fields as UTC and FromTimeT gives the user's wall time: 09:30Z is 10:30 in
    // a zone one hour ahead of UTC.
    return FromTimeT(::timegm(&tm));
  }
  const std::optional<std::string> zone = ZoneName(time.Zone);
  if (!zone) {
    reason = "its time zone \"" + time.Zone + "\" is not known";
    return std::nullopt;
  }
  return FromTimeT(ZoneToTimeT(*zone, wall));
}

// Reminder ids are 16-bit numbers from 1.
constexpr std::size_t kMaxReminders = 65535;

// kWeekdays[w - 1] is the code of weekday number w, so "MO" is 2.
constexpr const char *kWeekdays[7] = {"SU", "MO", "TU", "WE", "TH", "FR", "SA"};

int WeekdayNumber(const std::string &code) { // 1 = Sunday; 0 when none
  for (int i = 0; i < 7; ++i)
    if (code == kWeekdays[i]) return i + 1;
  return 0;
}

// One reminder to add: its kind, its ring time (month and year reused as a pattern for monthly and
// yearly kinds) and the weekday a weekly one rings on.
struct TRepeatPlan {
  int Kind = rkOnce;
  TWallTime Time;
  int Weekday = 1;
};

// The reminders one rule makes of a start; empty with a reason when none can
// say the same.
std::vector<TRepeatPlan> PlansOf(const TCalendarItem &item, const std::string &rule,
                                 const TWallTime &start, int dayShift, std::string &reason) {
  const int startWeekday = DayOfWeek(DateOf(start));
  std::map<std::string, std::string> parts;
  // Parts are upper-cased and split on ";"; a part without "=" is dropped, and a name given twice
  // keeps its last value.
  for (const auto &part : Split(Upper(rule), ';')) {
    const std::size_t equals = part.find('=');
    if (equals != std::string::npos) parts[part.substr(0, equals)] = part.substr(equals + 1);
  }
  // Each known part is removed as it is read, so whatever is left in parts afterwards is a part
  // that no reminder kind can express.
  const auto take = [&](const char *name) {
    const auto it = parts.find(name);
    std::string value = it == parts.end() ? "" : it->second;
    if (it != parts.end()) parts.erase(it);
    return value;
  };
  const std::string freq = take("FREQ"), interval = take("INTERVAL"), count = take("COUNT"),
                    until = take("UNTIL"), byDay = take("BYDAY"), byMonthDay = take("BYMONTHDAY"),
                    byMonth = take("BYMONTH");
  take("WKST"); // the week's first day matters only with an interval
  if (!parts.empty()) {
    // The map is ordered, so the alphabetically first leftover part is the one named.
    reason = "its rule part " + parts.begin()->first + " has no reminder kind";
    return {};
  }
  // INTERVAL=1 means the same as no interval and is accepted.
  if (!interval.empty() && interval != "1") {
    reason = "it repeats at an interval of " + interval;
    return {};
  }
  // COUNT=1 is a single occurrence, which a one-time reminder can hold whatever the frequency.
  const bool once = count == "1";
  if (!count.empty() && !once) {
    reason = "it ends after " + count + " times";
    return {};
  }
  if (!until.empty()) {
    reason = "it ends on " + until;
    return {};
  }
  if (item.HasDateLists && !once) {
    reason = "it leaves out or adds single dates";
    return {};
  }
  // A single occurrence ignores FREQ and every BY part and becomes a once reminder at the start.
  if (once) return {{rkOnce, start, startWeekday}};
  // Parses a comma list of whole numbers within low..high; an empty entry, trailing characters or
  // an out-of-range value fails the whole list: "1,15" passes, "1,,15" and "32" fail.
  const auto numbers = [&](const std::string &list, int low, int high, std::vector<int> &out) {
    for (const auto &text : Split(list, ',')) {
      char *end = nullptr;
      const long value = std::strtol(text.c_str(), &end, 10);
      if (text.empty() || *end || value < low || value > high) return false;
      out.push_back(static_cast<int>(value));
    }
    return true;
  };
  std::vector<int> weekdays;
  if (!byDay.empty()) {
    for (const auto &code : Split(byDay, ',')) {
      const int weekday = WeekdayNumber(code);
      // Codes with an ordinal such as "2MO" or "-1FR" match no plain weekday and are refused.
      if (weekday == 0) {
        reason = "it repeats on the weekday " + code + " of a month or year";
        return {};
      }
      // The weekday moves with the alarm's day: Monday (2) with the alarm a day earlier (shift -1)
      // gives (1 - 1 + 7) % 7 + 1 = 1, Sunday; the % 7 and + 7 keep large or negative shifts in
      // 1..7.
      weekdays.push_back((weekday - 1 + dayShift % 7 + 7) % 7 + 1);
    }
  }
  std::vector<TRepeatPlan> plans;
  if (freq == "HOURLY" || freq == "DAILY") {
    // DAILY with BYDAY becomes one weekly reminder per day; HOURLY takes no BYDAY, and neither
    // takes month parts.
    if (!byMonthDay.empty() || !byMonth.empty() || (freq == "HOURLY" && !byDay.empty())) {
      reason = "it repeats " + Upper(freq) + " on chosen days";
      return {};
    }
    if (weekdays.empty()) return {{freq == "HOURLY" ? rkHourly : rkDaily, start, startWeekday}};
    for (const int weekday : weekdays)
      plans.push_back({rkWeekly, start, weekday});
    return plans;
  }
  if (freq == "WEEKLY") {
    if (!byMonthDay.empty() || !byMonth.empty()) {
      reason = "it repeats weekly in chosen months";
      return {};
    }
    // WEEKLY without BYDAY repeats on the weekday of the start as passed, which is already the
    // shifted ring day.
    if (weekdays.empty()) weekdays.push_back(startWeekday);
    for (const int weekday : weekdays)
      plans.push_back({rkWeekly, start, weekday});
    return plans;
  }
  // From here the reminder is pinned to month days, which a shift would not move, so a shifted
  // alarm cannot be kept.
  if (dayShift != 0) {
    reason = "its alarm rings on another day than it";
    return {};
  }
  if (!byDay.empty()) {
    reason = "it repeats on weekdays of a month or year";
    return {};
  }
  std::vector<int> days, months;
  // Without BYMONTHDAY the start's own day is used: a start on the 15th gives days {15}.
  if (!numbers(byMonthDay.empty() ? std::to_string(start.Day) : byMonthDay, 1, 31, days)) {
    reason = "it repeats on the month days " + byMonthDay;
    return {};
  }
  if (freq == "MONTHLY") {
    if (!byMonth.empty()) {
      reason = "it repeats monthly in chosen months";
      return {};
    }
    for (const int day : days) {
      TRepeatPlan plan{rkMonthly, start, startWeekday};
      plan.Time.Day = day;
      plan.Time.Month = 1; // a month with every day, so the fields are a date
      plans.push_back(plan);
    }
    return plans;
  }
  if (freq == "YEARLY") {
    // Without BYMONTH the start's own month is used, so a yearly rule on 10 March gives month 3,
    // day 10.
    if (!numbers(byMonth.empty() ? std::to_string(start.Month) : byMonth, 1, 12, months)) {
      reason = "it repeats in the months " + byMonth;
      return {};
    }
    for (const int month : months)
      for (const int day : days) {
        if (day > DaysInMonth(2000, month)) continue; // 30 February: never
        TRepeatPlan plan{rkYearly, start, startWeekday};
        plan.Time.Month = month;
        plan.Time.Day = day;
        plan.Time.Year = 2000; // a leap year, so 29 February is a date
        plans.push_back(plan);
      }
    return plans;
  }
  // Any other frequency, such as MINUTELY, and a missing FREQ end here.
  reason = "it repeats " + (freq.empty() ? std::string("without a frequency") : freq);
  return {};
}

// Names the item in skip messages: its summary or "(no summary)", then its UID in parentheses when
// it has one.
std::string ItemName(const TCalendarItem &item) {
  std::string name = item.Summary.empty() ? "(no summary)" : item.Summary;
  if (!item.Uid.empty()) name += " (" + item.Uid + ")";
  return name;
}

// Left-pads with zeros to width and keeps wider values whole: Digits(7, 2) is "07", Digits(12345,
// 4) is "12345".
std::string Digits(int value, int width) {
  std::string text = std::to_string(value);
  return std::string(width > static_cast<int>(text.size()) ? width - text.size() : 0, '0') + text;
}

// Seconds are always written as 00: 2009-03-10 09:30 gives "20090310T093000".
std::string IcsTime(const TWallTime &wall) {
  return Digits(wall.Year, 4) + Digits(wall.Month, 2) + Digits(wall.Day, 2) + "T" +
         Digits(wall.Hour, 2) + Digits(wall.Minute, 2) + "00";
}

} // namespace

// Reads a duration such as "-PT15M" or "P1DT2H" as whole minutes; false for text that is not one.
bool CalendarDurationMinutes(std::string_view text, long long &minutes) {
  std::size_t i = 0;
  int sign = 1;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) sign = text[i++] == '-' ? -1 : 1;
  if (i >= text.size() || text[i] != 'P') return false;
  ++i;
  long long total = 0, seconds = 0;
  bool time = false, any = false;
  while (i < text.size()) {
    // T may appear more than once; once seen, only H, M and S are accepted.
    if (text[i] == 'T') {
      time = true;
      ++i;
      continue;
    }
    long long number = 0;
    const std::size_t digits = i;
    // Reading stops at 100000000; a further digit is then taken as the unit and refused, so a huge
    // number fails instead of overflowing.
    while (i < text.size() && text[i] >= '0' && text[i] <= '9' && number < 100000000)
      number = number * 10 + (text[i++] - '0');
    // A unit letter must follow the digits: a number at the end of the text, or a letter with no
    // digits before it, fails.
    if (i == digits || i >= text.size()) return false;
    const char unit = text[i++];
    if (unit == 'W' && !time)
      total += number * 7 * 1440;
    else if (unit == 'D' && !time)
      total += number * 1440;
    else if (unit == 'H' && time)
      total += number * 60;
    else if (unit == 'M' && time)
      total += number;
    else if (unit == 'S' && time)
      seconds += number;
    else
      return false;
    any = true;
  }
  // Seconds are summed apart and cut to whole minutes at the end: "PT90S" is 1 minute and
  // "-P1DT30M" is -1470.
  minutes = sign * (total + seconds / 60);
  // any stays false for "P" or "PT", which fail although minutes is set to 0.
  return any;
}

// Collects VEVENT and VTODO components as items with their UID, summary, description, start, due,
// rules, alarm triggers and disabled mark; other components and properties are passed over.
std::vector<TCalendarItem> ReadCalendarItems(std::string_view bytes) {
  // A leading three-byte mark is dropped; text that is not valid UTF-8 is taken as ANSI and
  // converted.
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
  const std::string text = IsValidUtf8(bytes) ? std::string(bytes) : AnsiToUtf8(bytes);
  std::vector<TCalendarItem> items;
  std::vector<std::string> stack; // components open
  // Points into items; it stays valid because items grows only while no item is open.
  TCalendarItem *item = nullptr;
  TContentLine line;
  for (const auto &raw : UnfoldedLines(text)) {
    // Lines that do not parse as content lines are skipped.
    if (!ParseContentLine(raw, line)) continue;
    const std::string value = Upper(line.Value);
    if (line.Name == "BEGIN") {
      stack.push_back(value);
      // An alarm opened outside an item adds no trigger.
      if (value == "VALARM" && item) {
        // An alarm counts even before (or without) its TRIGGER.
        item->Triggers.emplace_back();
        item->TriggersFromEnd.push_back(false);
      }
      // Only the outermost event or to-do becomes an item.
      if ((value == "VEVENT" || value == "VTODO") && !item) {
        items.emplace_back();
        item = &items.back();
        item->Component = value;
      }
      continue;
    }
    if (line.Name == "END") {
      // Closes the innermost component of that name (and any left open in it).
      const auto it = std::find(stack.rbegin(), stack.rend(), value);
      // Example: with VCALENDAR, VEVENT, VALARM open, END:VEVENT leaves VCALENDAR alone on the
      // stack; an END with no matching BEGIN changes nothing.
      if (it != stack.rend()) stack.erase(std::next(it).base(), stack.end());
      // The item ends once its component is no longer anywhere on the stack.
      if (item && std::find(stack.begin(), stack.end(), item->Component) == stack.end())
        item = nullptr;
      continue;
    }
    // Properties outside an item, such as the calendar's own, are skipped.
    if (!item || stack.empty()) continue;
    if (stack.back() == "VALARM") {
      // Only the latest alarm gets the trigger, and a second TRIGGER in the same alarm replaces
      // the first.
      if (line.Name == "TRIGGER" && !item->Triggers.empty()) {
        item->Triggers.back() = line.Value;
        const TContentParam *related = line.Param("RELATED");
        item->TriggersFromEnd.back() = related && Upper(related->Value) == "END";
      }
      continue;
    }
    // Properties of any other component nested in the item are skipped.
    if (stack.back() != item->Component) continue;
    if (line.Name == "UID")
      item->Uid = UnescapeContentText(line.Value);
    else if (line.Name == "SUMMARY")
      item->Summary = UnescapeContentText(line.Value);
    else if (line.Name == "DESCRIPTION")
      item->Description = UnescapeContentText(line.Value);
    else if (line.Name == "DTSTART")
      item->Start = ReadTime(line);
    else if (line.Name == "DUE")
      item->Due = ReadTime(line);
    else if (line.Name == "RRULE") {
      // Some writers escape the rule's ";" as in a text.
      std::string rule = line.Value;
      // "FREQ=WEEKLY\;BYDAY=MO" becomes "FREQ=WEEKLY;BYDAY=MO".
      rule.erase(std::remove(rule.begin(), rule.end(), '\\'), rule.end());
      item->Rules.push_back(std::move(rule));
    } else if (line.Name == "EXDATE" || line.Name == "RDATE")
      item->HasDateLists = true;
    else if (line.Name == "X-PENWICK-ENABLED")
      item->Disabled = Upper(line.Value) == "FALSE";
  }
  return items;
}

// Turns each item into reminder plans, noting a reason for each item it skips, then adds every
// plan, or throws EReminderCalendar before adding any when the ids would run out.
TReminderCalendarReport ImportReminderCalendar(TReminderList &list, std::string_view bytes,
                                               const TReminderNoteText &notes) {
  TReminderCalendarReport report;
  // Everything is worked out first, so a calendar that would overfill the
  // list adds nothing.
  struct TPending {
    TRepeatPlan Plan;
    std::string Title, Note;
    bool Disabled;
  };
  std::vector<TPending> pending;
  for (const TCalendarItem &item : ReadCalendarItems(bytes)) {
    std::string reason;
    const auto skip = [&]() { report.Skipped.push_back(ItemName(item) + ": " + reason); };
    // A to-do with no DTSTART falls back to its DUE time.
    const TCalendarTime &at = item.Start.Value.empty() ? item.Due : item.Start;
    if (at.Value.empty()) {
      reason = "it has no time";
      skip();
      continue;
    }
    const std::optional<TWallTime> start = LocalTime(at, reason);
    if (!start) {
      skip();
      continue;
    }
    // The first alarm: relative to the start (a to-do's due time when it has
    // no start), or at a time of its own for an item that does not repeat.
    TWallTime ring = *start;
    // Days from the start to the ring, which weekly rules use to move their weekdays.
    int dayShift = 0;
    // An item without alarms, or whose first alarm has no TRIGGER, rings at its start.
    if (!item.Triggers.empty() && !item.Triggers.front().empty()) {
      long long minutes = 0;
      // A trigger that is no duration is tried below as an absolute time.
      if (CalendarDurationMinutes(item.Triggers.front(), minutes)) {
        if (item.TriggersFromEnd.front()) {
          reason = "its alarm is set from its end";
          skip();
          continue;
        }
        // In whole minutes: dates before 1900 are negative days, whose
        // fractions count the other way.
        const long long day = static_cast<long long>(DateOf(*start));
        // Example: a start at 00:10 with "-PT15M" gives a total 5 minutes short of that day, so
        // the ring is 23:55 the day before and the shift is -1.
        const long long total = day * 1440 + start->Hour * 60 + start->Minute + minutes;
        // Floor division: a total of -5 gives day -1 and not 0, so minuteOfDay stays within
        // 0..1439.
        const long long shiftedDay = total >= 0 ? total / 1440 : -((-total + 1439) / 1440);
        if (shiftedDay < DateOf({1, 1, 1}) || shiftedDay > DateOf({9999, 12, 31})) {
          reason = "its alarm is out of range";
          skip();
          continue;
        }
        const long long minuteOfDay = total - shiftedDay * 1440;
        // Only the date comes from FromDateTime; hour and minute come from the exact minute count.
        ring = FromDateTime(static_cast<double>(shiftedDay));
        ring.Hour = static_cast<int>(minuteOfDay / 60);
        ring.Minute = static_cast<int>(minuteOfDay % 60);
        dayShift = static_cast<int>(shiftedDay - day);
      } else {
        // The line has no parameters, so a TZID is never seen; only a UTC date-time ending in Z,
        // on an item without rules, is used.
        TContentLine fake;
        fake.Value = item.Triggers.front();
        const TCalendarTime absolute = ReadTime(fake);
        std::optional<TWallTime> when = item.Rules.empty() && absolute.Zone == "UTC"
                                            ? LocalTime(absolute, reason)
                                            : std::nullopt;
        // A repeating item, a trigger that is not UTC and one LocalTime cannot read all end here,
        // under this one reason.
        if (!when) {
          reason = "its alarm is at a time of its own and it repeats";
          skip();
          continue;
        }
        ring = *when;
      }
    }
    if (item.Rules.size() > 1) {
      reason = "it has several repetition rules";
      skip();
      continue;
    }
    std::vector<TRepeatPlan> plans;
    if (item.Rules.empty()) {
      // RDATE or EXDATE without a rule: the extra dates cannot be expressed as reminders.
      if (item.HasDateLists) {
        reason = "it adds single dates";
        skip();
        continue;
      }
      // Without a rule, one once reminder at the ring time, with that date's weekday.
      plans.push_back({rkOnce, ring, DayOfWeek(DateOf(ring))});
    } else {
      plans = PlansOf(item, item.Rules.front(), ring, dayShift, reason);
      if (plans.empty()) {
        skip();
        continue;
      }
    }
    // Checked after the plans, so a rule's own reason is reported first.
    if (ring.Year > 65535) {
      reason = "its year is out of range";
      skip();
      continue;
    }
    // Titles are stored as ANSI; the note is the caller's RTF, or empty when no converter is
    // given.
    const std::string title = Utf8ToAnsi(item.Summary);
    const std::string note =
        notes.ToNote && !item.Description.empty() ? notes.ToNote(item.Description) : "";
    // Every plan of one item shares its title, note and disabled state: a weekly rule on MO,WE,FR
    // makes three reminders.
    for (const TRepeatPlan &plan : plans)
      pending.push_back({plan, title, note, item.Disabled});
  }
  // Checked before anything is added, so a calendar too large for the remaining ids leaves the
  // list as it was.
  if (pending.size() + static_cast<std::size_t>(list.Count()) > kMaxReminders)
    throw EReminderCalendar("The calendar would make " + std::to_string(pending.size()) +
                            " reminders; with the " + std::to_string(list.Count()) +
                            " there are, that is more than the " + std::to_string(kMaxReminders) +
                            " reminder ids.");
  for (const TPending &add : pending) {
    const TWallTime &t = add.Plan.Time;
    const int id =
        list.AddReminder(add.Plan.Kind, add.Title, "", false, 0, add.Plan.Kind == rkOnce ? 1 : 0,
                         t.Minute, t.Hour, add.Plan.Weekday, t.Day, t.Month, t.Year, "", add.Note);
    // Reminders are added enabled and switched off afterwards, found by index from the new id.
    if (add.Disabled) list.SetFlag(list.IndexOfId(id), rfEnabled, false);
    report.Ids.push_back(id);
  }
  report.Added = static_cast<int>(report.Ids.size());
  return report;
}

// Writes each reminder as a VEVENT in one VCALENDAR: DTSTART is the next date from today that fits
// its kind, the kind becomes an RRULE, and an enabled reminder gets a display alarm at its start
// while a disabled one gets a mark that ReadCalendarItems reads back as disabled.
std::string ExportReminderCalendar(const TReminderList &list, const TReminderNoteText &notes,
                                   const TQVClock *clock) {
  const double now = (clock ? *clock : HostClock()).Now();
  // Midnight of today, the first day from tries.
  const double today = std::floor(now);
  // DTSTAMP is UTC.
  std::tm tm = ToTm(FromDateTime(now));
  // now is local wall time; mktime gives the moment and gmtime_r its UTC fields, so 10:30 in a
  // zone one hour ahead stamps 0930Z.
  const std::time_t moment = std::mktime(&tm);
  std::tm utc{};
  gmtime_r(&moment, &utc);
  const std::string stamp =
      IcsTime({utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min}) + "Z";

  std::string out;
  AppendFoldedLine(out, "BEGIN:VCALENDAR");
  AppendFoldedLine(out, "VERSION:2.0");
  AppendFoldedLine(out, "PRODID:-//Penwick//Reminders//EN");
  for (int i = 0; i < list.Count(); ++i) {
    const TReminderItem &reminder = *list.Objects(i);
    const TReminderBlock &b = reminder.Block;
    // The stored date and time; once reminders keep them, repeating kinds replace the date below.
    TWallTime start{b.Year, b.Month, b.Day, b.Hour, b.Minute};
    std::string rule;
    // Searches day by day from today and sets only the date fields; when no day fits, the stored
    // date stays.
    const auto from = [&](const std::function<bool(double)> &fits) {
      // The first day from today on that fits (within eight years: a 29 February).
      for (double day = today; day < today + 366 * 8 + 2; ++day)
        if (fits(day)) {
          const TWallTime date = FromDateTime(day);
          start.Year = date.Year;
          start.Month = date.Month;
          start.Day = date.Day;
          return;
        }
    };
    const auto dateOf = [](double day, int &y, int &m, int &d) { DecodeDate(day, y, m, d); };
    switch (b.Kind) {
    // An hourly reminder starts today at hour 00 with its stored minute.
    case rkHourly:
      from([](double) { return true; });
      start.Hour = 0;
      rule = "FREQ=HOURLY";
      break;
    case rkDaily:
      from([](double) { return true; });
      rule = "FREQ=DAILY";
      break;
    case rkWeekly:
      from([&](double day) { return DayOfWeek(day) == b.Weekday; });
      // Weekday w maps to index (w + 6) % 7, which is w - 1: 2 gives "MO".
      rule = std::string("FREQ=WEEKLY;BYDAY=") + kWeekdays[(b.Weekday + 6) % 7];
      break;
    case rkMonthly:
      // A monthly day of 31 is met only in months that have it.
      from([&](double day) {
        int y, m, d;
        dateOf(day, y, m, d);
        return d == b.Day;
      });
      rule = "FREQ=MONTHLY;BYMONTHDAY=" + std::to_string(b.Day);
      break;
    case rkYearly:
      from([&](double day) {
        int y, m, d;
        dateOf(day, y, m, d);
        return m == b.Month && d == b.Day;
      });
      rule =
          "FREQ=YEARLY;BYMONTH=" + std::to_string(b.Month) + ";BYMONTHDAY=" + std::to_string(b.Day);
      break;
    // Other kinds, once reminders among them, get no RRULE and keep their stored date.
    default:
      break;
    }
    const std::string title = AnsiToUtf8(reminder.Title());
    AppendFoldedLine(out, "BEGIN:VEVENT");
    // The UID comes from the reminder id, so exporting the same list again gives the same UIDs.
    AppendFoldedLine(out, "UID:penwick-reminder-" + std::to_string(b.Id) + "@localhost");
    AppendFoldedLine(out, "DTSTAMP:" + stamp);
    AppendFoldedLine(out, "DTSTART:" + IcsTime(start));
    if (!rule.empty()) AppendFoldedLine(out, "RRULE:" + rule);
    AppendFoldedLine(out, "SUMMARY:" + EscapeContentText(title));
    // A description is written only when a converter is given and the note's plain text is not
    // empty.
    if (notes.ToText && !reminder.Note.empty()) {
      const std::string text = notes.ToText(reminder.Note);
      if (!text.empty()) AppendFoldedLine(out, "DESCRIPTION:" + EscapeContentText(text));
    }
    if (b.Enabled) {
      AppendFoldedLine(out, "BEGIN:VALARM");
      AppendFoldedLine(out, "ACTION:DISPLAY");
      AppendFoldedLine(out, "DESCRIPTION:" + EscapeContentText(title.empty() ? "Reminder" : title));
      // PT0S rings at the start itself, which the import reads back as no shift.
      AppendFoldedLine(out, "TRIGGER:PT0S");
      AppendFoldedLine(out, "END:VALARM");
    } else {
      AppendFoldedLine(out, "X-PENWICK-ENABLED:FALSE");
    }
    AppendFoldedLine(out, "END:VEVENT");
  }
  AppendFoldedLine(out, "END:VCALENDAR");
  return out;
}

// Wraps ANSI text in a small RTF document, escaping backslashes and braces and turning each
// newline into a paragraph: "a{b}\nc" becomes the body "a\{b\}\par c".
std::string ReminderNoteRtf(const std::string &text) {
  std::string rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 ";
  for (const char c : text) {
    if (c == '\\' || c == '{' || c == '}') rtf += '\\';
    if (c == '\n')
      rtf += "\\par ";
    else
      rtf += c;
  }
  return rtf + "\\par}";
}

// ToText drops CR characters and trailing newlines from the RTF's plain text; ToNote turns UTF-8
// into ANSI before wrapping it as RTF, matching the code pages titles get on import and export.
TReminderNoteText ReminderNoteTextConverters() {
  TReminderNoteText notes;
  notes.ToText = [](const std::string &rtf) {
    std::string lines;
    for (const char c : RtfToPlainTextUtf8(rtf))
      if (c != '\r') lines += c;
    while (!lines.empty() && lines.back() == '\n')
      lines.pop_back();
    return lines;
  };
  notes.ToNote = [](const std::string &text) { return ReminderNoteRtf(Utf8ToAnsi(text)); };
  return notes;
}
