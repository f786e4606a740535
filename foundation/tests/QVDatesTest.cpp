// Day numbers, calendar checks and the locale texts of dates and times.
#include "foundation/QVDates.h"

#include "foundation/QVPersistent.h"

#include <gtest/gtest.h>

#include <clocale>

namespace {

// Each case pairs a calendar date with its day number, counted in days from 30 December 1899 (day
// 0), and its weekday, where 1 is Sunday and 7 is Saturday.
TEST(QVDates, DayNumbersAgreeWithTheFiles) {
  struct Case {
    const char *name;
    int y, m, d;
    double day;
    int weekday;
  } cases[] = {
      {"epoch", 1899, 12, 30, 0, 7}, // a Saturday
      {"first_sunday", 1899, 12, 31, 1, 1}, {"y2k", 2000, 1, 1, 36526, 7},
      {"leap_day", 2004, 2, 29, 38046, 1},  {"before_epoch", 1899, 12, 29, -1, 6},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(EncodeDate(c.y, c.m, c.d), c.day);
    // Before the epoch the fraction counts forward from the day: -1.75 is
    // 29 December 1899, 18:00.
    const double evening = c.day < 0 ? c.day - 0.75 : c.day + 0.75;
    int y = 0, m = 0, d = 0;
    DecodeDate(evening, y, m, d);
    // Year, month and day are packed into one number so a single comparison checks the whole date;
    // 29 February 2004 becomes 2004*10000 + 2*100 + 29 = 20040229.
    EXPECT_EQ(y * 10000 + m * 100 + d, c.y * 10000 + c.m * 100 + c.d);
    // The weekday is read from the evening value, so the time fraction must not move the day;
    // -1.75 still gives 6, a Friday, like 29 December 1899 itself.
    EXPECT_EQ(DayOfWeek(evening), c.weekday);
  }
}

// The Try forms answer false for an impossible date or time, while EncodeDate throws EConvertError
// for the same 30 February 2004.
TEST(QVDates, ImpossibleDatesAndTimes) {
  double v = 0;
  EXPECT_FALSE(TryEncodeDate(2004, 2, 30, v));
  EXPECT_FALSE(TryEncodeDate(2003, 2, 29, v));
  EXPECT_TRUE(TryEncodeDate(2000, 2, 29, v)); // divisible by 400
  // 1900 is divisible by 100 but not by 400, so it is no leap year, unlike 2000.
  EXPECT_FALSE(TryEncodeDate(1900, 2, 29, v));
  EXPECT_FALSE(TryEncodeDate(2004, 13, 1, v));
  // Hours run from 0 to 23 and minutes from 0 to 59, so 24:00 and 7:60 are both refused.
  EXPECT_FALSE(TryEncodeTime(24, 0, 0, v));
  EXPECT_FALSE(TryEncodeTime(7, 60, 0, v));
  EXPECT_THROW(EncodeDate(2004, 2, 30), EConvertError);
  EXPECT_EQ(DaysInMonth(2004, 2), 29);
  // Month 0 is answered with 0 days, not an error.
  EXPECT_EQ(DaysInMonth(2004, 0), 0);
}

TEST(QVDates, TimeOfDaySurvivesRounding) {
  int h = 0, m = 0, s = 0;
  // A date plus 7:05:00 must decode to exactly 7:05:00; a fraction that rounded down would give
  // 7:04:59.
  DecodeTime(EncodeDate(2004, 5, 6) + EncodeTime(7, 5, 0), h, m, s);
  EXPECT_EQ(h * 10000 + m * 100 + s, 70500);
  DecodeTime(EncodeTime(23, 59, 59), h, m, s);
  EXPECT_EQ(h * 10000 + m * 100 + s, 235959);
}

TEST(QVDates, IncMonthClampsTheDayAndKeepsTheTime) {
  struct Case {
    const char *name;
    int y, m, d, months;
    int ey, em, ed;
  } cases[] = {
      {"same_day_three_months_on", 2024, 1, 15, 3, 2024, 4, 15},
      {"into_leap_february", 2023, 11, 30, 3, 2024, 2, 29},
      {"into_common_february", 2023, 1, 31, 1, 2023, 2, 28},
      {"thirty_first_to_thirtieth", 2024, 5, 31, 1, 2024, 6, 30},
      {"over_the_year_end", 2024, 11, 30, 3, 2025, 2, 28},
      {"twelve_months_from_leap_day", 2024, 2, 29, 12, 2025, 2, 28},
      {"backwards_over_the_year", 2024, 1, 31, -2, 2023, 11, 30},
      {"zero_months", 2024, 3, 31, 0, 2024, 3, 31},
      {"before_the_epoch", 1899, 10, 31, -1, 1899, 9, 30},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    const double time = EncodeTime(13, 45, 10);
    const double start = EncodeDate(c.y, c.m, c.d);
    // The same epoch rule as above: before the epoch the time is subtracted from the day number,
    // not added.
    const double from = start < 0 ? start - time : start + time;
    const double moved = IncMonth(from, c.months);
    int y = 0, m = 0, d = 0, h = 0, mi = 0, s = 0;
    DecodeDate(moved, y, m, d);
    DecodeTime(moved, h, mi, s);
    EXPECT_EQ(y * 10000 + m * 100 + d, c.ey * 10000 + c.em * 100 + c.ed);
    // 134510 is 13:45:10 packed, so the time of day must come through every move unchanged, even
    // on a clamped day.
    EXPECT_EQ(h * 10000 + mi * 100 + s, 134510);
  }
}

TEST(QVDates, TextsInTheCLocale) {
  std::setlocale(LC_TIME, "C");
  const double when = EncodeDate(2004, 5, 6) + EncodeTime(7, 5, 30);
  // In the C locale the short date is month/day/two-digit year, so 6 May 2004 shows as 05/06/04.
  EXPECT_EQ(ShortDateText(when), "05/06/04");
  EXPECT_EQ(LongDateText(when), "Thursday, 6 May 2004");
  EXPECT_EQ(ShortTimeText(when), "07:05");
  EXPECT_EQ(LongDayName(1), "Sunday");
  EXPECT_EQ(LongDayName(7), "Saturday");
  // A day number outside 1 to 7, or month 0 below, gives an empty name rather than an error.
  EXPECT_EQ(LongDayName(8), "");
  EXPECT_EQ(LongMonthName(12), "December");
  EXPECT_EQ(LongMonthName(0), "");
}

} // namespace
