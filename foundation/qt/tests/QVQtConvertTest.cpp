// Texts and date-times across the Qt boundary, both ways.
#include "foundation/qt/QVQtConvert.h"

#include "foundation/QVDates.h"

#include <gtest/gtest.h>

namespace {

TEST(QVQtConvert, WindowsTextsBothWays) {
  struct Case {
    const char *name;
    std::string ansi;
    QString shown;
    std::string back; // what the QString gives back
  };
  // Each case is converted both ways. Bytes 0x80-0x9F are where Windows-1252 differs from Latin-1,
  // and an empty text maps to a null QString.
  const Case cases[] = {
      {"plain ASCII", "Notes 2024", QStringLiteral("Notes 2024"), "Notes 2024"},
      {"Latin-1 letters", "caf\xE9 \xFC", QString::fromUtf8("caf\xC3\xA9 \xC3\xBC"),
       "caf\xE9 \xFC"},
      {"the euro sign and quotes of 0x80-0x9F", "\x80 \x93q\x94",
       QString::fromUtf8("\xE2\x82\xAC \xE2\x80\x9Cq\xE2\x80\x9D"), "\x80 \x93q\x94"},
      {"empty", "", QString(), ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(AnsiToQString(c.ansi), c.shown);
    EXPECT_EQ(QStringToAnsi(c.shown), c.back);
  }
  // A character that Windows-1252 cannot hold comes back as '?'.
  EXPECT_EQ(QStringToAnsi(QString::fromUtf8("\xE4\xB8\xAD x")), "? x") << "no Windows-1252 form";
}

TEST(QVQtConvert, DateTimesBothWays) {
  struct Case {
    const char *name;
    double dateTime;
    QDateTime shown;
  };
  // In -1.25, the day part -1 is 29 December 1899, and the size of the fraction, 0.25, gives
  // 06:00, not 18:00.
  const Case cases[] = {
      {"day zero", 0.0, QDateTime(QDate(1899, 12, 30), QTime(0, 0))},
      {"a leap day at noon", EncodeDate(2024, 2, 29) + 0.5,
       QDateTime(QDate(2024, 2, 29), QTime(12, 0))},
      {"a second before midnight", EncodeDate(2023, 12, 31) + EncodeTime(23, 59, 59),
       QDateTime(QDate(2023, 12, 31), QTime(23, 59, 59))},
      {"before 1899 the fraction is still the time", -1.25,
       QDateTime(QDate(1899, 12, 29), QTime(6, 0))},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(DateTimeToQDateTime(c.dateTime), c.shown);
    // A tolerance of 1e-8 day is under a millisecond, since a day is 86,400,000 ms.
    EXPECT_NEAR(QDateTimeToDateTime(c.shown), c.dateTime, 1e-8);
  }
  // Milliseconds survive the round trip.
  const QDateTime precise(QDate(2010, 7, 1), QTime(8, 30, 15, 250));
  // Rounding, not truncation, of the day fraction lets 250 ms come back exactly.
  EXPECT_EQ(DateTimeToQDateTime(QDateTimeToDateTime(precise)), precise);
}

} // namespace
