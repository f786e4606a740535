// The reminder schedule read from a private registry store: in particular the
// values the organizer and the options window used to read differently (a
// damaged "Started", one value of the wrong type next to a sound one).
#include "foundation/QVReminderSchedule.h"

#include "foundation/QVDates.h"
#include "foundation/QVRegistry.h"
#include "testsupport/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

namespace {

// A quarter of a day is added so the time of day has to survive storage: Dump matches Started
// against kJan15 exactly, so a stored value that lost its fraction would print as a number instead
// of "jan15".
const double kJan15 = EncodeDate(2024, 1, 15) + 0.25;
const double kNow = EncodeDate(2026, 12, 13) + 0.5;

// The key is deleted before it is reopened, so each case starts from only the values that write
// stores. The ASSERT_TRUE can only return from Store, not from the calling test.
void Store(const std::function<void(TQVRegistry &)> &write) {
  TQVRegistry reg;
  reg.DeleteKey(kQVAssistantKey);
  ASSERT_TRUE(reg.OpenKey(kQVAssistantKey, true));
  write(reg);
}

// Both fields go into one string so a single comparison checks them. The default is tested first,
// so a Started equal to startedDefault prints "default" even when it is also kJan15.
std::string Dump(const TQVReminderSchedule &s, double startedDefault) {
  const std::string started = s.Started == startedDefault ? "default"
                              : s.Started == kJan15       ? "jan15"
                                                          : std::to_string(s.Started);
  return started + " " + std::to_string(s.StartOptions);
}

TEST(QVReminderSchedule, EachValueReadsOnItsOwnAndDamageReadsAsMissing) {
  PrivateHome home;
  struct Case {
    const char *name;
    std::function<void(TQVRegistry &)> write;
    const char *loaded;
  };
  // The returned writer captures both values by copy, so it stays usable after both() has
  // returned. It stores Started as a date-time and StartOptions as an integer, which are the types
  // Load accepts.
  auto both = [](double started, int options) {
    return [=](TQVRegistry &reg) {
      reg.WriteDateTime("Started", started);
      reg.WriteInteger("StartOptions", options);
    };
  };
  // Each value is judged alone, so a damaged one never discards its neighbour. StartOptions
  // outside 0..4, or stored as text (even "4"), reads as 1. A Started that is not a number, lies
  // outside years 1..9999, or is stored as text or an integer reads as the caller's default.
  const Case cases[] = {
      {"sound values", both(kJan15, 3), "jan15 3"},
      {"nothing stored", [](TQVRegistry &) {}, "default 1"},
      {"never", both(kJan15, 4), "jan15 4"},
      {"options above 4", both(kJan15, 7), "jan15 1"},
      {"negative options", both(kJan15, -3), "jan15 1"},
      {"started not a number", both(std::nan(""), 2), "default 2"},
      {"started beyond 9999", both(2958466.5, 2), "default 2"},
      {"started before year 1", both(-1e7, 2), "default 2"},
      {"started huge", both(1e300, 0), "default 0"},
      {"started as text, options sound",
       [](TQVRegistry &reg) {
         reg.WriteString("Started", "yesterday");
         reg.WriteInteger("StartOptions", 3);
       },
       "default 3"},
      {"started as an integer, options sound",
       [](TQVRegistry &reg) {
         reg.WriteInteger("Started", 45000);
         reg.WriteInteger("StartOptions", 0);
       },
       "default 0"},
      {"options as text, started sound",
       [](TQVRegistry &reg) {
         reg.WriteDateTime("Started", kJan15);
         reg.WriteString("StartOptions", "4");
       },
       "jan15 1"},
  };
  for (const Case &c : cases) {
    Store(c.write);
    // The organizer counts from 0 ("never started"); the options window from now.
    for (const double startedDefault : {0.0, kNow}) {
      TQVReminderSchedule schedule;
      schedule.Load(startedDefault);
      EXPECT_EQ(Dump(schedule, startedDefault), c.loaded)
          << c.name << ", \"Started\" by default " << startedDefault;
    }
  }
  // The key itself is removed here, not just its values, and Load still falls back to the
  // defaults: Started from the argument, StartOptions 1.
  TQVRegistry reg;
  reg.DeleteKey(kQVAssistantKey);
  TQVReminderSchedule missingKey;
  missingKey.Load(kNow);
  EXPECT_EQ(Dump(missingKey, kNow), "default 1");
}

TEST(QVReminderSchedule, PeriodsAndDueDates) {
  struct Case {
    const char *name;
    double started;
    int options, months;
    double due;
  };
  const double leapDay = EncodeDate(2024, 2, 29) + 0.75;
  // StartOptions 0, 1, 2 and 3 give 1, 3, 6 and 12 months, and any other value counts as 3. Due
  // adds the months, keeps the time of day and clamps the day to the target month's end. For
  // example, 29 Feb 2024 plus 12 months is 28 Feb 2025, and 31 Jan 2023 plus 1 month is 28 Feb
  // 2023.
  const Case cases[] = {
      {"once a month", kJan15, 0, 1, EncodeDate(2024, 2, 15) + 0.25},
      {"every three months", kJan15, 1, 3, EncodeDate(2024, 4, 15) + 0.25},
      {"every six months", kJan15, 2, 6, EncodeDate(2024, 7, 15) + 0.25},
      {"once a year from a leap day", leapDay, 3, 12, EncodeDate(2025, 2, 28) + 0.75},
      {"a month from 31 January", EncodeDate(2023, 1, 31), 0, 1, EncodeDate(2023, 2, 28)},
      {"out of range counts as three months", kJan15, 9, 3, EncodeDate(2024, 4, 15) + 0.25},
  };
  for (const Case &c : cases) {
    const TQVReminderSchedule schedule{c.started, c.options};
    EXPECT_EQ(schedule.Months(), c.months) << c.name;
    EXPECT_DOUBLE_EQ(schedule.Due(), c.due) << c.name;
  }
  // kQVNeverRemind gives a period of zero months.
  EXPECT_EQ((TQVReminderSchedule{kJan15, kQVNeverRemind}.Months()), 0);
}

TEST(QVReminderSchedule, SavesBothAndStartedAlone) {
  PrivateHome home;
  const TQVReminderSchedule saved{kJan15, 2};
  saved.Save();
  TQVReminderSchedule loaded;
  loaded.Load(0);
  EXPECT_EQ(Dump(loaded, 0), "jan15 2");
  // SaveReminderStarted rewrites only Started, so the StartOptions of 2 saved by Save() earlier is
  // still read back afterwards.
  ASSERT_TRUE(SaveReminderStarted(kNow));
  loaded.Load(0);
  EXPECT_EQ(loaded.Started, kNow);
  EXPECT_EQ(loaded.StartOptions, 2);
}

} // namespace
