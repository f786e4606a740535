// Values at the Qt boundary: texts are Windows-1252 bytes below it and QString
// above it; date-times are days since 30 December 1899 (local time) below it
// and QDateTime above it.
#pragma once

#include <QDateTime>
#include <QString>
#include <string>
#include <string_view>

QString AnsiToQString(std::string_view ansi);
// Characters that Windows-1252 cannot hold become '?'.
std::string QStringToAnsi(const QString &text);

// Local date-times; the fraction of a day is kept to the millisecond.
QDateTime DateTimeToQDateTime(double dateTime);
double QDateTimeToDateTime(const QDateTime &dateTime);
