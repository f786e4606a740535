// Date-times as the data files store them (days since 30 December 1899, local
// time, the fraction the time of day) and their texts in the C library's locale.
#pragma once

#include <string>

// The system clock as a local date-time. Code that works with "now" asks the
// host's clock (foundation/QVClock.h), which tests replace.
double NowLocal();

// False for a date or time that does not exist (month 13, 30 February, hour 24).
bool TryEncodeDate(int year, int month, int day, double &date);
bool TryEncodeTime(int hour, int minute, int second, double &time);
// The same, raising EConvertError with the values in the message.
double EncodeDate(int year, int month, int day);
double EncodeTime(int hour, int minute, int second);

void DecodeDate(double dateTime, int &year, int &month, int &day);
// Seconds are rounded down, as a clock shows them.
void DecodeTime(double dateTime, int &hour, int &minute, int &second);
// 1 = Sunday ... 7 = Saturday.
int DayOfWeek(double dateTime);
bool IsLeapYear(int year);
int DaysInMonth(int year, int month); // 0 for a month outside 1..12
// The date-time moved by whole calendar months (negative: back), keeping the
// time of day; a day the new month lacks becomes its last day (31 January plus
// one month is 28 or 29 February).
double IncMonth(double dateTime, int months);

// Texts in the locale of LC_TIME, converted to Windows-1252 when the locale's
// code set is UTF-8. The short date is the locale's date format; the long date
// is the weekday, the day, the month's name and the year; the short time is the
// locale's time format without the seconds.
std::string ShortDateText(double dateTime);
std::string LongDateText(double dateTime);
std::string ShortTimeText(double dateTime);
std::string LongDayName(int weekday); // 1 = Sunday; empty outside 1..7
std::string LongMonthName(int month); // empty outside 1..12
