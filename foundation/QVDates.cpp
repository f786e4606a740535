// Date-time arithmetic on day counts and locale texts through strftime.
#include "foundation/QVDates.h"

#include "foundation/QVCodepage.h"
#include "foundation/QVPersistent.h"

#include <cmath>
#include <cstring>
#include <ctime>
#include <langinfo.h>

namespace {

// Days from 1970-01-01 to 1899-12-30 is -25569.
constexpr long long kUnixEpochDay = 25569;

// Proleptic Gregorian calendar, after H. Hinnant's days_from_civil.
long long DaysFromCivil(long long y, unsigned m, unsigned d) {
  // Counts days from 1970-01-01 in a year that starts on 1 March, so the leap day falls last and
  // January and February belong to the year before. Example: 2000-03-01 gives era 5, yoe 0 and doy
  // 0, so 5*146097 - 719468 = 11017.
  y -= m <= 2;
  const long long era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  // The shift makes March month 0 and February month 11. For March to December the unsigned sum
  // wraps back to m - 3. January gives (153*10+2)/5 = 306.
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<long long>(doe) - 719468;
}

// The inverse of DaysFromCivil, with z counted from 1970-01-01. Example: 11017 becomes 730485, era
// 5, doe 0 and mp 0, which is 1 March 2000.
void CivilFromDays(long long z, int &year, int &month, int &day) {
  z += 719468;
  const long long era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  // mp counts from March, so January and February (mp 10 and 11) belong to the next civil year.
  year = static_cast<int>(static_cast<long long>(yoe) + era * 400 + (month <= 2));
}

// The day number and the seconds into that day of a date-time; negative
// date-times count the fraction forward from the day, as the files do.
void Split(double dateTime, long long &days, int &seconds) {
  // Example: -1.25 gives day -1 and the fraction 0.25, which is 06:00 and not 18:00 of day -2.
  const double whole = std::trunc(dateTime);
  days = static_cast<long long>(whole);
  double frac = std::fabs(dateTime - whole);
  // A hair below a whole second is that second (0.5/86400 steps are exact
  // enough; floating error must not turn 07:05:00 into 07:04:59).
  seconds = static_cast<int>(std::floor(frac * 86400.0 + 1e-6));
  // The added epsilon can push a fraction just under a whole day up to 86400. Such a value stays
  // the last second of its own day.
  if (seconds >= 86400) seconds = 86399;
}

std::tm ToTm(double dateTime) {
  std::tm tm{};
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
  DecodeDate(dateTime, y, mo, d);
  DecodeTime(dateTime, h, mi, s);
  tm.tm_year = y - 1900;
  tm.tm_mon = mo - 1;
  tm.tm_mday = d;
  tm.tm_hour = h;
  tm.tm_min = mi;
  tm.tm_sec = s;
  // DayOfWeek is 1-based from Sunday and tm_wday is 0-based from Sunday. A tm_isdst of -1 leaves
  // daylight saving time unknown.
  tm.tm_wday = DayOfWeek(dateTime) - 1;
  tm.tm_isdst = -1;
  return tm;
}

std::string FromLocale(const char *text) {
  const char *codeset = nl_langinfo(CODESET);
  // nl_langinfo may spell the code set either way. Any other code set passes through unconverted.
  if (codeset && (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0))
    return Utf8ToAnsi(text);
  return text;
}

std::string Strftime(const std::string &format, const std::tm &tm) {
  if (format.empty()) return {};
  char buffer[256];
  // strftime returns 0 when the text does not fit in the buffer, so such a result comes out empty.
  const std::size_t n = std::strftime(buffer, sizeof buffer, format.c_str(), &tm);
  buffer[n] = '\0';
  return FromLocale(buffer);
}

// The locale's time format with the seconds (and the separator before them)
// taken out; the 12-hour forms keep their AM/PM.
std::string ShortTimeFormat() {
  std::string format = nl_langinfo(T_FMT);
  // The 12-hour %r is replaced by the locale's AM/PM format, and %T is spelled out, so that the
  // seconds field can be found and cut. Example: %I:%M:%S %p loses :%S and becomes %I:%M %p.
  if (format == "%r") format = nl_langinfo(T_FMT_AMPM);
  if (format == "%T") format = "%H:%M:%S";
  // The forms with a separator are tried first, so the separator leaves together with the seconds.
  for (const char *seconds : {":%S", ".%S", "%S"}) {
    const std::size_t at = format.find(seconds);
    if (at != std::string::npos) {
      format.erase(at, std::strlen(seconds));
      break;
    }
  }
  // A format that held only the seconds falls back to hours and minutes.
  if (format.empty()) format = "%H:%M";
  return format;
}

} // namespace

double NowLocal() {
  std::timespec ts{};
  ::clock_gettime(CLOCK_REALTIME, &ts);
  std::tm tm{};
  const std::time_t t = ts.tv_sec;
  ::localtime_r(&t, &tm);
  // The local calendar date as days since 1899-12-30, where 1970-01-01 is 25569.
  const long long days = DaysFromCivil(tm.tm_year + 1900LL, static_cast<unsigned>(tm.tm_mon + 1),
                                       static_cast<unsigned>(tm.tm_mday)) +
                         kUnixEpochDay;
  // Nanoseconds keep the part below a second, so two readings within one second still differ.
  const double seconds = tm.tm_hour * 3600.0 + tm.tm_min * 60.0 + tm.tm_sec + ts.tv_nsec / 1e9;
  return static_cast<double>(days) + seconds / 86400.0;
}

bool IsLeapYear(int year) {
  return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

int DaysInMonth(int year, int month) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12) return 0;
  // Example: February 2000 gives 29 and February 1900 gives 28, since 1900 is divisible by 100 but
  // not by 400.
  return days[month - 1] + (month == 2 && IsLeapYear(year) ? 1 : 0);
}

bool TryEncodeDate(int year, int month, int day, double &date) {
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 ||
      day > DaysInMonth(year, month))
    return false;
  date = static_cast<double>(
      DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) +
      kUnixEpochDay);
  return true;
}

bool TryEncodeTime(int hour, int minute, int second, double &time) {
  if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59) return false;
  // Example: 18:00:00 gives 64800/86400 = 0.75.
  time = (hour * 3600.0 + minute * 60.0 + second) / 86400.0;
  return true;
}

double EncodeDate(int year, int month, int day) {
  double date = 0;
  if (!TryEncodeDate(year, month, day, date))
    throw EConvertError("Invalid date " + std::to_string(year) + "/" + std::to_string(month) + "/" +
                        std::to_string(day));
  return date;
}

double EncodeTime(int hour, int minute, int second) {
  double time = 0;
  if (!TryEncodeTime(hour, minute, second, time))
    throw EConvertError("Invalid time " + std::to_string(hour) + ":" + std::to_string(minute) +
                        ":" + std::to_string(second));
  return time;
}

void DecodeDate(double dateTime, int &year, int &month, int &day) {
  long long days = 0;
  int seconds = 0;
  Split(dateTime, days, seconds);
  CivilFromDays(days - kUnixEpochDay, year, month, day);
}

void DecodeTime(double dateTime, int &hour, int &minute, int &second) {
  long long days = 0;
  int seconds = 0;
  Split(dateTime, days, seconds);
  hour = seconds / 3600;
  minute = seconds / 60 % 60;
  second = seconds % 60;
}

double IncMonth(double dateTime, int months) {
  long long days = 0;
  int seconds = 0;
  Split(dateTime, days, seconds);
  int year = 0, month = 0, day = 0;
  CivilFromDays(days - kUnixEpochDay, year, month, day);
  // Example: 31 January 2024 plus one month gives index 24289, which is year 2024 and month 2. Day
  // 31 is then cut to 29.
  const long long index = year * 12LL + (month - 1) + months; // months since year 0
  // Rounds down for negative indexes: index -1 gives year -1 and month 12.
  const long long newYear = index >= 0 ? index / 12 : (index - 11) / 12;
  const int newMonth = static_cast<int>(index - newYear * 12) + 1;
  const int lastDay = DaysInMonth(static_cast<int>(newYear), newMonth);
  const long long newDays = DaysFromCivil(newYear, static_cast<unsigned>(newMonth),
                                          static_cast<unsigned>(day < lastDay ? day : lastDay)) +
                            kUnixEpochDay;
  // The time of day as it stood, counted forward from the day as Split reads it.
  const double time = std::fabs(dateTime - std::trunc(dateTime));
  // For a negative day the fraction is subtracted, so Split reads the same time of day back.
  return newDays < 0 ? static_cast<double>(newDays) - time : static_cast<double>(newDays) + time;
}

int DayOfWeek(double dateTime) {
  // Day 0, 30 December 1899, was a Saturday.
  const long long days = static_cast<long long>(std::trunc(dateTime));
  // Adding 6 makes day 0 a Saturday (7). The second modulo keeps negative days in range, so day -1
  // gives 5 + 1 = 6, a Friday.
  return static_cast<int>(((days + 6) % 7 + 7) % 7) + 1;
}

std::string ShortDateText(double dateTime) {
  return Strftime(nl_langinfo(D_FMT), ToTm(dateTime));
}

std::string LongDateText(double dateTime) {
  // %-d, a GNU strftime flag, prints the day without a leading zero.
  return Strftime("%A, %-d %B %Y", ToTm(dateTime));
}

std::string ShortTimeText(double dateTime) {
  return Strftime(ShortTimeFormat(), ToTm(dateTime));
}

std::string LongDayName(int weekday) {
  if (weekday < 1 || weekday > 7) return {};
  std::tm tm{};
  // %A reads only tm_wday, and %B below reads only tm_mon.
  tm.tm_wday = weekday - 1;
  return Strftime("%A", tm);
}

std::string LongMonthName(int month) {
  if (month < 1 || month > 12) return {};
  std::tm tm{};
  tm.tm_mon = month - 1;
  tm.tm_mday = 1;
  return Strftime("%B", tm);
}
