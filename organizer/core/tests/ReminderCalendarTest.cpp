// Reminders and iCalendar: what each kind of calendar item becomes (or why it
// is skipped), time zones to local time, the corpus of other programs'
// calendars against its reference readings, and our export read back by
// Python's icalendar.
#include "organizer/core/ReminderCalendar.h"

#include "foundation/QVClock.h"
#include "foundation/QVDates.h"
#include "organizer/core/ReminderList.h"
#include "testsupport/TestJson.h"
#include "testsupport/TestPython.h"
#include "testsupport/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>

namespace fs = std::filesystem;

namespace {

// Every test runs in Berlin, with a clock on Monday 2024-03-04 10:00.
class CalendarTest : public testing::Test {
protected:
  // Tests reminder import and export with iCalendar under a fixed Berlin time zone and a manual
  // clock at 2024-03-04 10:00. SetUp saves TZ, sets Europe/Berlin and calls tzset; TearDown
  // restores or unsets it, so local-time conversions repeat exactly and do not leak into other
  // tests. Dump renders every reminder as one line so cases compare whole lists. The import cases
  // wrap each item in a calendar and check the reminders, the skip reasons and the Added count.
  // Export tests build one reminder per kind and check the text, a round trip and a reading by
  // Python's icalendar; the corpus test compares ReadCalendarItems with stored reference readings.
  void SetUp() override {
    const char *old = std::getenv("TZ");
    savedTz = old ? std::optional<std::string>(old) : std::nullopt;
    ::setenv("TZ", "Europe/Berlin", 1);
    ::tzset();
    // The list takes its time from the manual clock rather than the system's.
    list.Clock = &clock;
  }
  void TearDown() override {
    if (savedTz)
      ::setenv("TZ", savedTz->c_str(), 1);
    else
      ::unsetenv("TZ");
    ::tzset();
  }
  std::optional<std::string> savedTz;
  TQVManualClock clock{EncodeDate(2024, 3, 4) + EncodeTime(10, 0, 0)};
  TReminderList list;

  // The reminders as "kind hh:mm weekday day.month.year title", one a line.
  std::string Dump() const {
    // Looked up by Block.Kind, so this order has to follow the list's kind values from once to
    // yearly.
    static const char *kKinds[] = {"once", "hourly", "daily", "weekly", "monthly", "yearly"};
    std::string out;
    for (int i = 0; i < list.Count(); ++i) {
      const TReminderBlock &b = list.Objects(i)->Block;
      char line[200];
      // The w field is Block.Weekday, where the cases show 1 as Sunday (10 March 2024), 2 as
      // Monday and 7 as Saturday; disabled reminders end in " (off)".
      std::snprintf(line, sizeof line, "%s %02d:%02d w%d %d.%d.%d %s%s\n", kKinds[b.Kind], b.Hour,
                    b.Minute, b.Weekday, b.Day, b.Month, b.Year, list.Objects(i)->Title().c_str(),
                    b.Enabled ? "" : " (off)");
      out += line;
    }
    return out;
  }
};

// Lines end in CRLF, as iCalendar text does.
std::string Calendar(const std::string &items) {
  return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\n" + items + "END:VCALENDAR\r\n";
}

// Every event gets UID u and SUMMARY T, which is why each skip reason begins "T (u)".
std::string Event(const std::string &lines) {
  return "BEGIN:VEVENT\r\nUID:u\r\nSUMMARY:T\r\n" + lines + "END:VEVENT\r\n";
}

// One import row: items go inside the calendar wrapper, reminders is the expected Dump text, and
// skipped lists the expected reasons, each ending in a newline.
struct ImportCase {
  const char *name;
  std::string items;
  std::string reminders;
  std::string skipped;
};

class ImportCases : public CalendarTest, public testing::WithParamInterface<ImportCase> {};

TEST_P(ImportCases, Reminders) {
  // Added must equal the list's count because each case starts from an empty list.
  const TReminderCalendarReport report = ImportReminderCalendar(list, Calendar(GetParam().items));
  EXPECT_EQ(Dump(), GetParam().reminders);
  std::string skipped;
  for (const auto &line : report.Skipped)
    skipped += line + "\n";
  EXPECT_EQ(skipped, GetParam().skipped);
  EXPECT_EQ(report.Added, list.Count());
}

// Berlin is UTC+2 in July, so 06:00Z becomes 08:00; New York 09:00 in January is 15:00 here, and
// the zone given by its Windows name gives the same. A TZID with a leading path still resolves
// through the zone name at its end, so London 09:00 becomes 10:00, while an unknown zone is
// skipped. A whole day starts at midnight. Alarm triggers move the reminder: 00:05 with -PT15M
// becomes 23:50 the day before, even for a start before 1900.
const ImportCase kImportCases[] = {
    {"FloatingOnce", Event("DTSTART:20240310T083000\r\n"), "once 08:30 w1 10.3.2024 T\n", ""},
    {"UtcToLocalSummerTime", Event("DTSTART:20240701T060000Z\r\n"), "once 08:00 w2 1.7.2024 T\n",
     ""},
    {"ZoneToLocal", Event("DTSTART;TZID=America/New_York:20240105T090000\r\n"),
     "once 15:00 w6 5.1.2024 T\n", ""},
    {"ZoneBehindAPath",
     Event("DTSTART;TZID=/softwarestudio.org/Olson_20011030_5/Europe/London:20240105T090000\r\n"),
     "once 10:00 w6 5.1.2024 T\n", ""},
    {"WindowsZoneName", Event("DTSTART;TZID=\"Eastern Standard Time\":20240105T090000\r\n"),
     "once 15:00 w6 5.1.2024 T\n", ""},
    {"UnknownZoneSkipped", Event("DTSTART;TZID=Atlantis:20240105T090000\r\n"), "",
     "T (u): its time zone \"Atlantis\" is not known\n"},
    {"WholeDayAtMidnight", Event("DTSTART;VALUE=DATE:20241224\r\n"), "once 00:00 w3 24.12.2024 T\n",
     ""},
    {"AlarmBeforeStart",
     Event("DTSTART:20240310T000500\r\nBEGIN:VALARM\r\nTRIGGER:-PT15M\r\nACTION:DISPLAY\r\n"
           "END:VALARM\r\n"),
     "once 23:50 w7 9.3.2024 T\n", ""},
    {"AlarmBeforeAStartBefore1900",
     Event("DTSTART:18640409T000500\r\nBEGIN:VALARM\r\nTRIGGER:-PT10M\r\nEND:VALARM\r\n"),
     "once 23:55 w6 8.4.1864 T\n", ""},
    {"Hourly", Event("DTSTART:20240310T083500\r\nRRULE:FREQ=HOURLY\r\n"),
     "hourly 08:35 w1 10.3.2024 T\n", ""},
    {"Daily", Event("DTSTART:20240310T083000\r\nRRULE:FREQ=DAILY;INTERVAL=1\r\n"),
     "daily 08:30 w1 10.3.2024 T\n", ""},
    {"WeeklyOnStartDay", Event("DTSTART:20240310T083000\r\nRRULE:FREQ=WEEKLY\r\n"),
     "weekly 08:30 w1 10.3.2024 T\n", ""},
    {"WeeklyOnThreeDaysIsThreeReminders",
     Event("DTSTART:20240311T083000\r\nRRULE:FREQ=WEEKLY;BYDAY=MO,WE,FR\r\n"),
     "weekly 08:30 w2 11.3.2024 T\nweekly 08:30 w4 11.3.2024 T\nweekly 08:30 w6 11.3.2024 T\n", ""},
    {"WeeklyAlarmTheDayBefore",
     Event("DTSTART:20240311T001000\r\nRRULE:FREQ=WEEKLY;BYDAY=MO,SU\r\nBEGIN:VALARM\r\n"
           "TRIGGER:-PT20M\r\nEND:VALARM\r\n"),
     "weekly 23:50 w1 10.3.2024 T\nweekly 23:50 w7 10.3.2024 T\n", ""},
    {"WorkDaysDaily", Event("DTSTART:20240311T070000\r\nRRULE:FREQ=DAILY;BYDAY=MO,TU\r\n"),
     "weekly 07:00 w2 11.3.2024 T\nweekly 07:00 w3 11.3.2024 T\n", ""},
    {"MonthlyOnTwoDays", Event("DTSTART:20240301T090000\r\nRRULE:FREQ=MONTHLY;BYMONTHDAY=1,31\r\n"),
     "monthly 09:00 w6 1.1.2024 T\nmonthly 09:00 w6 31.1.2024 T\n", ""},
    {"YearlyOnLeapDay", Event("DTSTART:20240229T090000\r\nRRULE:FREQ=YEARLY\r\n"),
     "yearly 09:00 w5 29.2.2000 T\n", ""},
    {"YearlyInTwoMonths",
     Event("DTSTART:20240105T090000\r\nRRULE:FREQ=YEARLY;BYMONTH=1,7;BYMONTHDAY=5\r\n"),
     "yearly 09:00 w6 5.1.2000 T\nyearly 09:00 w6 5.7.2000 T\n", ""},
    {"CountOfOneIsOnce", Event("DTSTART:20240310T083000\r\nRRULE:FREQ=WEEKLY;COUNT=1\r\n"),
     "once 08:30 w1 10.3.2024 T\n", ""},
    {"IntervalSkipped", Event("DTSTART:20240310T083000\r\nRRULE:FREQ=WEEKLY;INTERVAL=2\r\n"), "",
     "T (u): it repeats at an interval of 2\n"},
    {"EndDateSkipped",
     Event("DTSTART:20240310T083000\r\nRRULE:FREQ=DAILY;UNTIL=20240401T000000Z\r\n"), "",
     "T (u): it ends on 20240401T000000Z\n"},
    {"CountSkipped", Event("DTSTART:20240310T083000\r\nRRULE:FREQ=DAILY;COUNT=5\r\n"), "",
     "T (u): it ends after 5 times\n"},
    {"WeekdayOfMonthSkipped", Event("DTSTART:20240311T083000\r\nRRULE:FREQ=MONTHLY;BYDAY=2MO\r\n"),
     "", "T (u): it repeats on the weekday 2MO of a month or year\n"},
    {"ExcludedDatesSkipped",
     Event("DTSTART:20240311T083000\r\nRRULE:FREQ=DAILY\r\nEXDATE:20240312T083000\r\n"), "",
     "T (u): it leaves out or adds single dates\n"},
    {"OtherRulePartSkipped", Event("DTSTART:20240311T083000\r\nRRULE:FREQ=DAILY;BYHOUR=8,9\r\n"),
     "", "T (u): its rule part BYHOUR has no reminder kind\n"},
    {"NoTimeSkipped", Event(""), "", "T (u): it has no time\n"},
    {"TodoByDueTime", "BEGIN:VTODO\r\nSUMMARY:Pay\r\nDUE:20240315T170000\r\nEND:VTODO\r\n",
     "once 17:00 w6 15.3.2024 Pay\n", ""},
    {"SummaryInWindows1252AndFolded",
     "BEGIN:VEVENT\r\nSUMMARY:Caf\xC3\xA9 \r\n with \\, friends\r\nDTSTART:20240310T083000\r\n"
     "END:VEVENT\r\n",
     "once 08:30 w1 10.3.2024 Caf\xE9 with , friends\n", ""},
};
// Rules become reminder kinds. A weekly rule on several days makes one weekly reminder per day,
// and a daily rule with BYDAY does the same. A monthly rule gives one reminder per listed day.
// Yearly reminders store year 2000, and COUNT=1 makes a one-off reminder. Intervals, end dates,
// larger counts, nth weekdays, added or excluded dates and other rule parts are skipped with a
// reason. Each row's name becomes its test name.
INSTANTIATE_TEST_SUITE_P(Items, ImportCases, testing::ValuesIn(kImportCases),
                         [](const auto &row) { return std::string(row.param.name); });

TEST_F(CalendarTest, MoreRemindersThanIdsAddNothing) {
  list.AddReminder(rkDaily, "Kept", "", false, 0, 0, 0, 8, 1, 1, 1, 2000, "", "");
  std::string items;
  for (int i = 0; i < 9363; ++i) // 7 weekly reminders each: 65,541, and one is there
    items += Event("DTSTART:20240311T083000\r\nRRULE:FREQ=WEEKLY;BYDAY=SU,MO,TU,WE,TH,FR,SA\r\n");
  // The import fails as a whole: it throws before adding anything, so Dump still shows only the
  // reminder that was there.
  try {
    ImportReminderCalendar(list, Calendar(items));
    FAIL() << "no error";
  } catch (const EReminderCalendar &e) {
    EXPECT_STREQ(e.what(), "The calendar would make 65541 reminders; with the 1 there are, that is "
                           "more than the 65535 reminder ids.");
  }
  EXPECT_EQ(Dump(), "daily 08:00 w1 1.1.2000 Kept\n");
}

TEST(CalendarDuration, Minutes) {
  // -P1DT2H is -(1440 + 120) = -1560 minutes, P1W is 7 × 1440 = 10080, and 90 seconds count as 1
  // minute; a date-time, a bare P and PT5 without a unit are rejected.
  const std::pair<const char *, long long> kCases[] = {{"-PT15M", -15}, {"PT0S", 0},
                                                       {"P1D", 1440},   {"-P1DT2H", -1560},
                                                       {"P1W", 10080},  {"PT90S", 1}};
  for (const auto &[text, minutes] : kCases) {
    long long value = 0;
    EXPECT_TRUE(CalendarDurationMinutes(text, value)) << text;
    EXPECT_EQ(value, minutes) << text;
  }
  long long value = 0;
  EXPECT_FALSE(CalendarDurationMinutes("20240101T000000Z", value));
  EXPECT_FALSE(CalendarDurationMinutes("P", value));
  EXPECT_FALSE(CalendarDurationMinutes("PT5", value));
}

// One reminder per kind, from once to yearly in that order; the yearly one at index 5 is disabled.
class CalendarExportTest : public CalendarTest {
protected:
  void SetUp() override {
    CalendarTest::SetUp();
    list.AddReminder(rkOnce, "Dentist", "", false, 0, 1, 15, 9, 1, 20, 3, 2024, "", "");
    list.AddReminder(rkHourly, "Stretch", "", false, 0, 0, 45, 0, 1, 1, 1, 2000, "", "");
    list.AddReminder(rkDaily, "Pills", "", false, 0, 0, 5, 7, 1, 1, 1, 2000, "", "");
    list.AddReminder(rkWeekly, "Bins", "", false, 0, 0, 30, 19, 4, 1, 1, 2000, "", "");
    list.AddReminder(rkMonthly, "Rent", "", false, 0, 0, 0, 8, 1, 31, 1, 2000, "", "");
    list.AddReminder(rkYearly, "Leap", "", false, 0, 0, 0, 12, 1, 29, 2, 2000, "", "");
    list.SetFlag(5, rfEnabled, false);
  }
};

// Fields a kind does not use may come back different, so only the used ones are compared: hour for
// all but hourly, weekday for weekly, day for once, monthly and yearly, month for once and yearly,
// and year for once.
TEST_F(CalendarExportTest, ImportedBackTheSame) {
  const std::string before = Dump();
  const std::string ics = ExportReminderCalendar(list, {}, &clock);
  TReminderList back;
  back.Clock = &clock;
  const TReminderCalendarReport report = ImportReminderCalendar(back, ics);
  EXPECT_TRUE(report.Skipped.empty());
  // Compare kind, time and the fields the kind uses.
  ASSERT_EQ(back.Count(), list.Count());
  for (int i = 0; i < list.Count(); ++i) {
    const TReminderBlock &a = list.Objects(i)->Block, &b = back.Objects(i)->Block;
    EXPECT_EQ(a.Kind, b.Kind) << i;
    EXPECT_EQ(a.Minute, b.Minute) << i;
    if (a.Kind != rkHourly) {
      EXPECT_EQ(a.Hour, b.Hour) << i;
    }
    if (a.Kind == rkWeekly) {
      EXPECT_EQ(a.Weekday, b.Weekday) << i;
    }
    if (a.Kind == rkOnce || a.Kind == rkMonthly || a.Kind == rkYearly) {
      EXPECT_EQ(a.Day, b.Day) << i;
    }
    if (a.Kind == rkOnce || a.Kind == rkYearly) {
      EXPECT_EQ(a.Month, b.Month) << i;
    }
    if (a.Kind == rkOnce) {
      EXPECT_EQ(a.Year, b.Year) << i;
    }
    EXPECT_EQ(a.Enabled, b.Enabled) << i;
    EXPECT_EQ(list.Objects(i)->Title(), back.Objects(i)->Title()) << i;
  }
  EXPECT_FALSE(before.empty());
}

// Repeating reminders start on or after the clock's day. Bins, on weekday 4, starts Wednesday 6
// March, Rent starts on 31 March and Leap starts in 2028. The disabled state is written as its own
// line. DTSTAMP is the clock's 10:00 Berlin time written as 09:00 UTC.
TEST_F(CalendarExportTest, LinesAndRules) {
  const std::string ics = ExportReminderCalendar(list, {}, &clock);
  for (const char *line :
       {"DTSTART:20240320T091500\r\n", "DTSTART:20240304T004500\r\nRRULE:FREQ=HOURLY\r\n",
        "DTSTART:20240304T070500\r\nRRULE:FREQ=DAILY\r\n",
        "DTSTART:20240306T193000\r\nRRULE:FREQ=WEEKLY;BYDAY=WE\r\n",
        "DTSTART:20240331T080000\r\nRRULE:FREQ=MONTHLY;BYMONTHDAY=31\r\n",
        "DTSTART:20280229T120000\r\nRRULE:FREQ=YEARLY;BYMONTH=2;BYMONTHDAY=29\r\n",
        "TRIGGER:PT0S\r\n", "X-PENWICK-ENABLED:FALSE\r\n", "DTSTAMP:20240304T090000Z\r\n"})
    EXPECT_NE(ics.find(line), std::string::npos) << line;
}

TEST_F(CalendarExportTest, PythonIcalendarReadsTheSameOccurrences) {
  TempDir dir;
  const std::string file = dir.Write("r.ics", ExportReminderCalendar(list, {}, &clock));
  // The first three occurrences of each event and its alarm's offset.
  const auto out = RunPythonScript(R"(import sys, icalendar
from dateutil.rrule import rrulestr
cal = icalendar.Calendar.from_ical(open(sys.argv[1], 'rb').read())
for ev in cal.walk('VEVENT'):
    start = ev.decoded('DTSTART')
    times = [start]
    if 'RRULE' in ev:
        rule = rrulestr(ev['RRULE'].to_ical().decode(), dtstart=start)
        times = list(rule[:3])
    alarms = [str(a.decoded('TRIGGER')) for a in ev.walk('VALARM')]
    print(ev['SUMMARY'], ' '.join(t.strftime('%Y-%m-%d %H:%M') for t in times), alarms)
)",
                                   file, "icalendar, dateutil");
  // An empty result means python3 or its packages are missing, which skips the test instead of
  // failing it.
  if (!out) GTEST_SKIP() << "python3 with icalendar is not installed";
  // Rent falls only in months with a 31st, so April and June are passed over; Leap recurs every
  // four years; '0:00:00' is the zero-offset alarm, and the disabled Leap has none.
  EXPECT_EQ(*out, "Dentist 2024-03-20 09:15 ['0:00:00']\n"
                  "Stretch 2024-03-04 00:45 2024-03-04 01:45 2024-03-04 02:45 ['0:00:00']\n"
                  "Pills 2024-03-04 07:05 2024-03-05 07:05 2024-03-06 07:05 ['0:00:00']\n"
                  "Bins 2024-03-06 19:30 2024-03-13 19:30 2024-03-20 19:30 ['0:00:00']\n"
                  "Rent 2024-03-31 08:00 2024-05-31 08:00 2024-07-31 08:00 ['0:00:00']\n"
                  "Leap 2028-02-29 12:00 2032-02-29 12:00 2036-02-29 12:00 []\n");
}

std::string ReadAll(const fs::path &path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Each component of a reference reading as "component value tz".
// A rule's parts, upper case and sorted: icalendar writes them in its own order.
std::string RuleParts(const std::string &rule) {
  std::vector<std::string> parts;
  std::string part;
  for (const char c : rule + ";") {
    if (c == ';') {
      if (!part.empty()) parts.push_back(part);
      part.clear();
    } else {
      part += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
  }
  std::sort(parts.begin(), parts.end());
  std::string out;
  for (const auto &p : parts)
    out += (out.empty() ? "" : ";") + p;
  return out;
}

// An alarm's trigger as minutes when relative, else "at".
std::string TriggerText(const std::string &trigger) {
  long long minutes = 0;
  return CalendarDurationMinutes(trigger, minutes) ? std::to_string(minutes) : "at";
}

// Each component of a reference reading as "component value tz rules alarms".
std::vector<std::string> ReferenceStarts(const std::string &text) {
  std::vector<std::string> out;
  const Json json = JsonReader(text).Read();
  for (const Json &component : json["components"].items) {
    // A component with no DTSTART yields something other than an object and shows as "-", matching
    // our line when Start.Value is empty.
    const Json &start = component["DTSTART"];
    std::string line = component["component"].text + " " +
                       (start.kind == Json::Object ? start["value"].text + " " + start["tz"].text
                                                   : std::string("-"));
    for (const Json &rule : component["RRULE"].items)
      line += " R:" + RuleParts(rule.text);
    for (const Json &alarm : component["VALARM"].items)
      line += " A:" + TriggerText(alarm["trigger"].text);
    out.push_back(line);
  }
  return out;
}

// Every .ics and .vcs file is imported, but only files with a .ref.json beside them are compared
// line by line. Mismatches are collected per file so one failure lists them all.
TEST_F(CalendarTest, CorpusItemsAsTheReferenceReadsThem) {
  const fs::path folder = fs::path(QV_CORPUS_DIR) / "ical";
  if (!fs::is_directory(folder)) GTEST_SKIP() << "no corpus at " << folder;
  int files = 0, items = 0, imported = 0, skipped = 0;
  std::string differing;
  for (const auto &file : fs::directory_iterator(folder)) {
    const fs::path path = file.path();
    if (path.extension() != ".ics" && path.extension() != ".vcs") continue;
    const std::string bytes = ReadAll(path);
    // Every file imports without harm, reference or not.
    TReminderList into;
    into.Clock = &clock;
    const TReminderCalendarReport report = ImportReminderCalendar(into, bytes);
    imported += report.Added;
    skipped += static_cast<int>(report.Skipped.size());
    const fs::path reference = path.string() + ".ref.json";
    // Files without a reference still count toward imported and skipped, but they are not
    // compared.
    if (!fs::exists(reference)) continue;
    ++files;
    std::vector<std::string> ours;
    for (const auto &item : ReadCalendarItems(bytes)) {
      std::string line =
          item.Component + " " +
          (item.Start.Value.empty() ? "-" : item.Start.Value + " " + item.Start.Zone);
      for (const auto &rule : item.Rules)
        line += " R:" + RuleParts(rule);
      for (const auto &trigger : item.Triggers)
        line += " A:" + TriggerText(trigger);
      ours.push_back(line);
    }
    const std::vector<std::string> theirs = ReferenceStarts(ReadAll(reference));
    items += static_cast<int>(theirs.size());
    if (ours != theirs) {
      differing += path.filename().string() + "\n";
      // Lines are compared by index, and the shorter side is padded with "(none)" so extra or
      // missing items show up.
      for (std::size_t i = 0; i < std::max(ours.size(), theirs.size()); ++i) {
        const std::string a = i < ours.size() ? ours[i] : "(none)";
        const std::string b = i < theirs.size() ? theirs[i] : "(none)";
        if (a != b) differing += "  ours " + a + " | reference " + b + "\n";
      }
    }
  }
  // Fails when 100 or fewer files have a reference, so a corpus that is mostly absent cannot pass
  // with few comparisons.
  EXPECT_GT(files, 100);
  EXPECT_EQ(differing, "");
  // Each item either became reminders or was named with a reason.
  EXPECT_GT(imported, 0);
  EXPECT_GT(skipped, 0);
  std::printf("corpus: %d files with a reference, %d items; %d reminders made, %d items skipped\n",
              files, items, imported, skipped);
}

} // namespace
