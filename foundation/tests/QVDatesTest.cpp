// Day numbers, calendar checks and the locale texts of dates and times.
#include "foundation/QVDates.h"

#include "foundation/QVPersistent.h"

#include <gtest/gtest.h>

#include <clocale>

namespace {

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
    EXPECT_EQ(y * 10000 + m * 100 + d, c.y * 10000 + c.m * 100 + c.d);
    EXPECT_EQ(DayOfWeek(evening), c.weekday);
  }
}

TEST(QVDates, ImpossibleDatesAndTimes) {
  double v = 0;
  EXPECT_FALSE(TryEncodeDate(2004, 2, 30, v));
  EXPECT_FALSE(TryEncodeDate(2003, 2, 29, v));
  EXPECT_TRUE(TryEncodeDate(2000, 2, 29, v)); // divisible by 400
  EXPECT_FALSE(TryEncodeDate(1900, 2, 29, v));
  EXPECT_FALSE(TryEncodeDate(2004, 13, 1, v));
  EXPECT_FALSE(TryEncodeTime(24, 0, 0, v));
  EXPECT_FALSE(TryEncodeTime(7, 60, 0, v));
  EXPECT_THROW(EncodeDate(2004, 2, 30), EConvertError);
  EXPECT_EQ(DaysInMonth(2004, 2), 29);
  EXPECT_EQ(DaysInMonth(2004, 0), 0);
}

TEST(QVDates, TimeOfDaySurvivesRounding) {
  int h = 0, m = 0, s = 0;
  DecodeTime(EncodeDate(2004, 5, 6) + EncodeTime(7, 5, 0), h, m, s);
  EXPECT_EQ(h * 10000 + m * 100 + s, 70500);
  DecodeTime(EncodeTime(23, 59, 59), h, m, s);
  EXPECT_EQ(h * 10000 + m * 100 + s, 235959);
}

TEST(QVDates, TextsInTheCLocale) {
  std::setlocale(LC_TIME, "C");
  const double when = EncodeDate(2004, 5, 6) + EncodeTime(7, 5, 30);
  EXPECT_EQ(ShortDateText(when), "05/06/04");
  EXPECT_EQ(LongDateText(when), "Thursday, 6 May 2004");
  EXPECT_EQ(ShortTimeText(when), "07:05");
  EXPECT_EQ(LongDayName(1), "Sunday");
  EXPECT_EQ(LongDayName(7), "Saturday");
  EXPECT_EQ(LongDayName(8), "");
  EXPECT_EQ(LongMonthName(12), "December");
  EXPECT_EQ(LongMonthName(0), "");
}

} // namespace
