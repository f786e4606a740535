// Windows-1252 texts and day-count date-times turned into Qt's types and back.
#include "foundation/qt/QVQtConvert.h"

#include "foundation/QVCodepage.h"
#include "foundation/QVDates.h"

#include <algorithm>
#include <cmath>

QString AnsiToQString(std::string_view ansi) {
  return QString::fromStdString(AnsiToUtf8(ansi));
}

std::string QStringToAnsi(const QString &text) {
  return Utf8ToAnsi(text.toStdString());
}

QDateTime DateTimeToQDateTime(double dateTime) {
  int year = 0, month = 0, day = 0;
  DecodeDate(dateTime, year, month, day);
  // The time of day is the fraction's size, also before 1899 where the day
  // count is negative.
  const double fraction = std::fabs(dateTime - std::trunc(dateTime));
  const int ms = std::min(static_cast<int>(std::llround(fraction * 86400000.0)), 86399999);
  return QDateTime(QDate(year, month, day), QTime::fromMSecsSinceStartOfDay(ms));
}

double QDateTimeToDateTime(const QDateTime &dateTime) {
  const QDate d = dateTime.date();
  const double date = EncodeDate(d.year(), d.month(), d.day());
  const double time = dateTime.time().msecsSinceStartOfDay() / 86400000.0;
  return date < 0 ? date - time : date + time;
}
