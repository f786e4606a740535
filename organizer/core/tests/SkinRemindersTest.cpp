// The skin's reminders: which are planned for the day and which are found
// missed, starting them, and their state in the registry across runs.
#include "organizer/core/SkinReminders.h"

#include "foundation/QVClock.h"
#include "foundation/QVDates.h"
#include "foundation/QVStrings.h"
#include "platform/Registry.h"
#include "testsupport/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

// All reminder state in these tests is written to and read from this path, inside the private
// home's registry.
constexpr const char *kRegPath = "Software\\Quorvane\\PenwickLite35\\test";

// Two lowercase hex digits per byte, high nibble first, so binary registry values compare readably
// in failure messages.
std::string Hex(const std::string &bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string text;
  for (const unsigned char c : bytes) {
    text += digits[c >> 4];
    text += digits[c & 15];
  }
  return text;
}

// Ties the list to a manual clock and to the test registry path. It records each started
// reminder's name, comma-separated, in started.
class SkinRemindersTest : public ::testing::Test {
protected:
  void SetUp() override {
    list.Clock = &clock;
    list.RegPath = kRegPath;
    list.OnStartReminder = [this](TSkinReminders &, const TRemItem &item) {
      started += (started.empty() ? "" : ",") + item.DisplayName;
    };
  }
  // 2024-05-14, a Tuesday.
  void SetNow(int hour, int minute, int day = 14) {
    // Seconds are always 30, so "now" is half a minute into the minute asked for. A daily reminder
    // for that same minute therefore counts as passed, as the this-very-minute case shows.
    clock.Set(EncodeDate(2024, 5, day) + EncodeTime(hour, minute, 30));
  }
  // Gives the day's alarms as "HHMM:index" pairs joined by spaces, where the index is the position
  // in Reminders, or "-" when nothing is planned.
  std::string Keys() const {
    std::string keys;
    for (const auto &[key, index] : list.AlarmList())
      keys += (keys.empty() ? "" : " ") + key + ":" + std::to_string(index);
    return keys.empty() ? "-" : keys;
  }
  // Returns the binary value named after the reminder's RegID as hex, or "missing" when the key
  // cannot be opened.
  std::string RawState(int regId) {
    TRegistry reg;
    reg.SetRootKey(HKEY_CURRENT_USER);
    if (!reg.OpenKeyReadOnly(kRegPath)) return "missing";
    return Hex(reg.ReadBinaryData(std::to_string(regId)));
  }

  // Members are built in declaration order, so the private registry exists before the clock and
  // the list and outlives them.
  PrivateHome home; // the registry lives here
  TQVManualClock clock;
  TSkinReminders list;
  std::string started;
};

// Only the name, schedule, hour and minute are set; every other field keeps its default unless a
// case changes it.
TRemItem Item(const char *name, TScheduleType schedule, int hour, int minute) {
  TRemItem item;
  item.DisplayName = name;
  item.Schedule = schedule;
  item.Hour = hour;
  item.Min = minute;
  return item;
}

TEST_F(SkinRemindersTest, DayPlanAndMissedOnesOfEveryKind) {
  struct Case {
    const char *name;
    TRemItem item;
    int hour, minute;   // now, with 30 seconds
    const char *keys;   // the day's alarms after RebuildToday
    const char *missed; // what RingMissed started
  };
  // Takes a copy of the item, applies the change and returns the copy, so each case is built in
  // one expression.
  auto with = [](TRemItem item, auto change) {
    change(item);
    return item;
  };
  // An hourly reminder at minute 15, checked at 21:30, is planned for 21:15, 22:15 and 23:15. The
  // current hour is kept even though its minute has passed, and the last case shows hourly
  // reminders are never reported missed. A daily 10:05 reminder is planned at 10:04:30 but is
  // missed at 10:05:30 or later. schNone is planned even after its time.
  const Case cases[] = {
      {"hourly_from_the_current_hour_on", Item("h", schHourly, 0, 15), 21, 30,
       "2115:0 2215:0 2315:0", ""},
      {"daily_still_to_come", Item("d", schDaily, 10, 5), 10, 4, "1005:0", ""},
      {"daily_passed_is_missed", Item("d", schDaily, 10, 5), 10, 6, "-", "d"},
      {"daily_this_very_minute_is_missed_after_its_start", Item("d", schDaily, 10, 5), 10, 5, "-",
       "d"},
      {"none_is_planned_even_when_passed", Item("n", schNone, 9, 0), 10, 0, "0900:0", ""},
      {"weekly_today", with(Item("w", schWeekly, 11, 0), [](TRemItem &i) { i.WDay = 3; }), 10, 0,
       "1100:0", ""},
      {"weekly_other_day", with(Item("w", schWeekly, 9, 0), [](TRemItem &i) { i.WDay = 4; }), 10, 0,
       "-", ""},
      {"monthly_today_passed", with(Item("m", schMonthly, 9, 0), [](TRemItem &i) { i.Day = 14; }),
       10, 0, "-", "m"},
      {"yearly_other_day",
       with(Item("y", schYearly, 11, 0),
            [](TRemItem &i) {
              // Same day but the next month, so the yearly reminder is neither planned nor missed.
              i.Day = 14;
              i.Month = 6;
            }),
       10, 0, "-", ""},
      {"once_today",
       with(Item("o", schOnce, 11, 0),
            [](TRemItem &i) {
              i.Year = 2024;
              i.Month = 5;
              i.Day = 14;
            }),
       10, 0, "1100:0", ""},
      {"once_another_year",
       with(Item("o", schOnce, 9, 0),
            [](TRemItem &i) {
              // Day and month match but the year is past, so the one-time reminder is neither
              // planned nor missed.
              i.Year = 2023;
              i.Month = 5;
              i.Day = 14;
            }),
       10, 0, "-", ""},
      {"started_today_is_not_missed",
       with(Item("d", schDaily, 9, 0),
            [](TRemItem &i) { i.LastStart = EncodeDate(2024, 5, 14) + EncodeTime(9, 0, 0); }),
       10, 0, "-", ""},
      {"started_yesterday_is_missed",
       with(Item("d", schDaily, 9, 0),
            [](TRemItem &i) { i.LastStart = EncodeDate(2024, 5, 13) + EncodeTime(9, 0, 0); }),
       10, 0, "-", "d"},
      {"disabled", with(Item("d", schDaily, 9, 0), [](TRemItem &i) { i.Enabled = false; }), 8, 0,
       "-", ""},
      {"expired_yesterday",
       with(Item("d", schDaily, 9, 0), [](TRemItem &i) { i.ExpireDate = EncodeDate(2024, 5, 13); }),
       8, 0, "-", ""},
      {"expiring_today_still_rings",
       with(Item("d", schDaily, 9, 0), [](TRemItem &i) { i.ExpireDate = EncodeDate(2024, 5, 14); }),
       8, 0, "0900:0", ""},
      {"start_limit_reached",
       with(Item("d", schDaily, 9, 0),
            [](TRemItem &i) {
              // Two starts out of two allowed: the reminder is left out of both the plan and the
              // missed list.
              i.StartMax = 2;
              i.StartCount = 2;
            }),
       8, 0, "-", ""},
      {"at_start_only_is_never_timed",
       with(Item("s", schDaily, 9, 0), [](TRemItem &i) { i.ExtSchedule = schxStart; }), 10, 0, "-",
       ""},
      {"hourly_is_never_missed", Item("h", schHourly, 0, 15), 10, 30,
       "1015:0 1115:0 1215:0 1315:0 "
       "1415:0 1515:0 1615:0 1715:0 "
       "1815:0 1915:0 2015:0 2115:0 "
       "2215:0 2315:0",
       ""},
  };
  // Each case replaces the whole list. RebuildToday plans from now, and RingMissed starts what
  // passed earlier today and was not already started today.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    started.clear();
    list.Reminders = {c.item};
    SetNow(c.hour, c.minute);
    list.RebuildToday();
    EXPECT_EQ(Keys(), c.keys);
    list.RingMissed();
    EXPECT_EQ(started, c.missed);
  }
}

TEST_F(SkinRemindersTest, StartingRecordsTheStartInTheRegistry) {
  TRemItem limited = Item("tip", schDaily, 10, 5);
  limited.RegID = 7;
  limited.StartMax = 3;
  TRemItem unlimited = Item("news", schDaily, 10, 5);
  unlimited.RegID = 8;
  list.Reminders = {limited, unlimited};
  SetNow(10, 0);
  list.RebuildToday();
  // Two reminders due in the same minute get separate keys, told apart by their indexes 0 and 1.
  EXPECT_EQ(Keys(), "1005:0 1005:1");
  SetNow(10, 4);
  // At 10:04:30 nothing is due and the call returns false. At 10:05:30 both reminders start, in
  // list order.
  EXPECT_FALSE(list.CheckMinute());
  SetNow(10, 5);
  EXPECT_TRUE(list.CheckMinute());
  EXPECT_EQ(started, "tip,news");
  // Last start: the date and the minute, seconds 0; the count only with a limit.
  const double lastStart = EncodeDate(2024, 5, 14) + EncodeTime(10, 5, 0);
  // The record is ten bytes: the eight bytes of the double as the machine stores it, then a
  // two-byte start count.
  std::string expected(10, '\0');
  std::memcpy(expected.data(), &lastStart, 8);
  expected[8] = 1; // count 1, little-endian
  EXPECT_EQ(RawState(7), Hex(expected));
  expected[8] = 0; // no limit: not counted
  EXPECT_EQ(RawState(8), Hex(expected));
  // The item in memory is updated as well as the registry.
  EXPECT_EQ(list.Reminders[0].LastStart, lastStart);
  EXPECT_EQ(list.Reminders[0].StartCount, 1);
}

TEST_F(SkinRemindersTest, AStartLimitHoldsAcrossRunsOfTheProgram) {
  TRemItem welcome = Item("welcome", schNone, 0, 0);
  welcome.RegID = 3;
  welcome.StartMax = 3;
  welcome.ExtSchedule = schxStart;
  int starts = 0;
  // Each run builds a new list whose reminder comes fresh from the skin, with no state. SkinLoaded
  // reads the stored count, so StartAtStartup stops starting it after the third run even though
  // the program started five times.
  for (int run = 0; run < 5; ++run) {
    TSkinReminders program;
    program.Clock = &clock;
    program.RegPath = kRegPath;
    program.OnStartReminder = [&](TSkinReminders &, const TRemItem &) { ++starts; };
    // The runs fall at 9:00 through 9:04, so the last start recorded, the third, is at 9:02.
    SetNow(9, run);
    program.Reminders = {welcome}; // as the skin gives it: no state of its own
    program.SkinLoaded();
    program.StartAtStartup();
  }
  EXPECT_EQ(starts, 3);
  TRemItem read = welcome;
  // ReadState on a copy fills in the count and last start from the registry.
  EXPECT_TRUE(list.ReadState(read));
  EXPECT_EQ(read.StartCount, 3);
  EXPECT_EQ(read.LastStart, EncodeDate(2024, 5, 14) + EncodeTime(9, 2, 0));
}

TEST_F(SkinRemindersTest, AStateThatCannotBeReadLeavesTheItemAsItWas) {
  TRemItem item = Item("d", schDaily, 9, 0);
  item.RegID = 5;
  item.StartCount = 2;
  item.LastStart = 1234.5;
  EXPECT_FALSE(list.ReadState(item)); // no key yet
  {
    TRegistry reg;
    reg.SetRootKey(HKEY_CURRENT_USER);
    ASSERT_TRUE(reg.OpenKey(kRegPath, true));
    // Nine bytes, one short of the ten-byte record.
    reg.WriteBinaryData("5", std::string(9, '\1')); // one byte short
    reg.WriteString("6", "not binary");
  }
  EXPECT_FALSE(list.ReadState(item));
  item.RegID = 6;
  // A value stored as a string fails too. After every failed read the item keeps the count and
  // start it had.
  EXPECT_FALSE(list.ReadState(item));
  EXPECT_EQ(item.StartCount, 2);
  EXPECT_EQ(item.LastStart, 1234.5);
}

// Over the whole test the daily reminder starts only once and the hourly one twice, although 10:05
// is checked twice because the clock was set back.
TEST_F(SkinRemindersTest, AClockSetBackStartsNothingTwice) {
  list.Reminders = {Item("d", schDaily, 10, 5), Item("h", schHourly, 0, 5)};
  SetNow(10, 0);
  list.RebuildToday();
  SetNow(10, 5);
  list.CheckMinute();
  SetNow(10, 1); // set back: the day is planned again
  list.RebuildToday();
  SetNow(10, 5);
  EXPECT_TRUE(list.CheckMinute());
  SetNow(11, 5);
  list.CheckMinute();
  EXPECT_EQ(started, "d,h,h");
}

// The handler empties the list while CheckMinute is starting reminders. The second reminder, due
// in the same minute, is then not started, and the call still returns true.
TEST_F(SkinRemindersTest, AHandlerMayEmptyTheList) {
  list.Reminders = {Item("a", schDaily, 10, 5), Item("b", schDaily, 10, 5)};
  list.OnStartReminder = [this](TSkinReminders &sender, const TRemItem &item) {
    started += item.DisplayName;
    sender.Clear(); // a new skin chosen from the window the reminder opened
  };
  SetNow(10, 0);
  list.RebuildToday();
  SetNow(10, 5);
  EXPECT_TRUE(list.CheckMinute());
  EXPECT_EQ(started, "a");
  EXPECT_TRUE(list.Reminders.empty());
}

} // namespace
