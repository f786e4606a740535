// The reminder editor's rules without its window: the fields of each kind,
// the 12- and 24-hour forms both ways, what is refused, a new reminder, and a
// delete that takes the recorded sound along.
#include "organizer/core/ReminderEditor.h"

#include "foundation/QVClock.h"
#include "foundation/QVDates.h"
#include "organizer/core/ReminderList.h"
#include "testsupport/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

// 1 March 2024 (a Friday) at the given time.
double At(int hour, int minute) {
  // The whole part counts days and the fraction is the time as minutes over the 1440 minutes of a
  // day, so At(10, 0) adds 600 / 1440, about 0.4167.
  return 45352.0 + (hour * 60 + minute) / 1440.0;
}

// The list reads its time from the manual clock, so the editor functions see a fixed "now" of
// 10:00 on 1 March 2024.
class ReminderEditorTest : public ::testing::Test {
protected:
  // clock is declared before list, so it already exists when the constructor body gives its
  // address to the list.
  ReminderEditorTest() { list.Clock = &clock; }
  int Add(int kind, int hour, int minute) {
    // AddReminder takes the minute before the hour, and Add passes them in that order. The date
    // fields are weekday 3 and 15 June 2024. The returned id is what the tests use to find the
    // reminder again, since its index can change.
    return list.AddReminder(kind, "Tea", "", false, 0, 1, minute, hour, 3, 15, 6, 2024, "", "");
  }
  TQVManualClock clock{At(10, 0)};
  TReminderList list;
};

// Each area name maps to a kind and back again, and FieldsOfKind says which of the hour, minute,
// date and weekday inputs that kind uses.
TEST(ReminderKinds, EachKindUsesItsFields) {
  struct Case {
    const char *area;
    int kind;
    TReminderKindFields fields;
  };
  const Case cases[] = {
      {"once", rkOnce, {true, true, true, false}},
      {"hour", rkHourly, {false, true, false, false}},
      {"dayl", rkDaily, {true, true, false, false}},
      {"week", rkWeekly, {true, true, false, true}},
      {"mont", rkMonthly, {true, true, true, false}},
      {"year", rkYearly, {true, true, true, false}},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(KindOfArea(c.area), c.kind) << c.area;
    EXPECT_STREQ(KindArea(c.kind), c.area);
    const TReminderKindFields f = FieldsOfKind(c.kind);
    EXPECT_EQ(f.Hour, c.fields.Hour) << c.area;
    EXPECT_EQ(f.Minute, c.fields.Minute) << c.area;
    EXPECT_EQ(f.Date, c.fields.Date) << c.area;
    EXPECT_EQ(f.Weekday, c.fields.Weekday) << c.area;
  }
  // A name that no kind owns gives -1.
  EXPECT_EQ(KindOfArea("defs"), -1);
}

// The 12-hour form: 12 AM is hour 0, 12 PM hour 12, 3 PM 15, and each shows
// again as it was typed.
TEST_F(ReminderEditorTest, TwelveHourFormStoresAndShowsBack) {
  // The reminder is daily at 07:05, so the minute reads back padded as "05".
  const int id = Add(rkDaily, 7, 5);
  struct Case {
    const char *hour;
    bool pm;
    int stored;
  };
  // 12 without PM is stored as hour 0, and 12 with PM stays 12. Any other hour gains 12 only with
  // PM, so 3 PM becomes 15 and 11 AM stays 11.
  const Case cases[] = {{"12", false, 0}, {"12", true, 12}, {"3", true, 15}, {"11", false, 11}};
  for (const Case &c : cases) {
    // Each round starts from a form read back from the stored reminder, in 12-hour form because of
    // the false, so only the hour and the AM/PM choice differ from what is stored.
    TReminderForm form = ReminderForm(list, list.IndexOfId(id), false);
    form.Hour = c.hour;
    form.PM = c.pm;
    // An empty message means the form was stored.
    EXPECT_EQ(StoreReminderForm(list, id, form, false), "");
    EXPECT_EQ(list.GetNumber(list.IndexOfId(id), rnHour), c.stored) << c.hour << c.pm;
    const TReminderForm shown = ReminderForm(list, list.IndexOfId(id), false);
    EXPECT_EQ(shown.Hour, c.hour);
    EXPECT_EQ(shown.PM, c.pm);
  }
  // After the last case the stored hour is 11. The 24-hour form shows it as "11" and shows the
  // minute padded to two digits.
  const TReminderForm shown24 = ReminderForm(list, list.IndexOfId(id), true);
  EXPECT_EQ(shown24.Hour, "11");
  EXPECT_EQ(shown24.Minute, "05");
}

TEST_F(ReminderEditorTest, ImpossibleTimesAndDatesAreRefusedAndChangeNothing) {
  // A one-time reminder uses the date fields, so the day is checked along with the time.
  const int id = Add(rkOnce, 7, 5);
  // The caption as it was before any attempt. Every refused store must leave it unchanged.
  const std::string caption = list.Strings(list.IndexOfId(id));
  struct Case {
    const char *name, *hour, *minute;
    int day;
    const char *message;
  };
  // An hour of 25 and a minute of 60 are out of range. "00007" is refused although its value, 7,
  // is in range. A valid time on 31 June gives the date message instead.
  const Case cases[] = {
      {"hour 25", "25", "00", 15, "Invalid time!"},
      {"minute 60", "7", "60", 15, "Invalid time!"},
      {"a long number", "00007", "00", 15, "Invalid time!"},
      {"31 June", "7", "05", 31, "Invalid date!"},
  };
  for (const Case &c : cases) {
    // A fresh form is read for each case, so a refused value cannot carry into the next case.
    TReminderForm form = ReminderForm(list, list.IndexOfId(id), true);
    form.Hour = c.hour;
    form.Minute = c.minute;
    form.Day = c.day;
    EXPECT_EQ(StoreReminderForm(list, id, form, true), c.message) << c.name;
    EXPECT_EQ(list.Strings(list.IndexOfId(id)), caption) << c.name;
  }
  // Not a number: 0.
  TReminderForm form = ReminderForm(list, list.IndexOfId(id), true);
  // Unlike the out-of-range values, a non-numeric hour is not refused: the store returns no
  // message and keeps hour 0.
  form.Hour = "x";
  EXPECT_EQ(StoreReminderForm(list, id, form, true), "");
  EXPECT_EQ(list.GetNumber(list.IndexOfId(id), rnHour), 0);
}

// A single store copies the kind, time, weekday, run file, sound, loop flag and note. Reading the
// form back gives the same choices.
TEST_F(ReminderEditorTest, StoringTakesEveryFieldAndTheNotesFirstLine) {
  const int id = Add(rkOnce, 7, 5);
  TReminderForm form = ReminderForm(list, list.IndexOfId(id), true);
  form.Kind = rkWeekly;
  form.Hour = "18";
  form.Minute = "30";
  // The form counts weekdays from item 0.
  form.WeekdayItem = 2; // Tuesday
  form.RunFile = "/usr/bin/true";
  form.Title = "Choir practice";
  form.Note = "{\\rtf1 Choir practice\\par}";
  form.Sound = "default.wav";
  form.LoopSound = true;
  ASSERT_EQ(StoreReminderForm(list, id, form, true), "");
  const int i = list.IndexOfId(id);
  EXPECT_EQ(list.GetKind(i), rkWeekly);
  // The stored weekday is one above the form's item, so item 2 is stored as 3.
  EXPECT_EQ(list.GetNumber(i, rnWeekday), 3);
  EXPECT_EQ(list.GetRunFile(i), "/usr/bin/true");
  EXPECT_EQ(list.GetSound(i), "default.wav");
  EXPECT_EQ(list.GetFlag(i, rfLoopSound), 1);
  EXPECT_EQ(list.GetNote(i), form.Note);
  // The caption shows the new time in 24-hour form.
  EXPECT_NE(list.Strings(i).find("18:30"), std::string::npos) << list.Strings(i);
  EXPECT_NE(list.Strings(i).find("Choir practice"), std::string::npos) << list.Strings(i);
  // Reading the form back turns the stored weekday 3 into item 2 again.
  const TReminderForm back = ReminderForm(list, i, true);
  EXPECT_EQ(back.WeekdayItem, 2);
  EXPECT_TRUE(back.LoopSound);
}

// A reminder made at 10:00 is set for 09:59 today; one made at midnight for
// yesterday's 23:59; neither is among today's alarms still to come.
TEST_F(ReminderEditorTest, ANewReminderIsSetAMinuteBack) {
  // At 10:00 the new reminder is a one-time reminder for 09:59 on the same day, 1 March.
  const int id = NewReminder(list, At(10, 0));
  const int i = list.IndexOfId(id);
  EXPECT_EQ(list.GetKind(i), rkOnce);
  EXPECT_EQ(list.GetNumber(i, rnHour), 9);
  EXPECT_EQ(list.GetNumber(i, rnMinute), 59);
  EXPECT_EQ(list.GetNumber(i, rnDay), 1);
  // The weekday is taken from the date the reminder falls on.
  EXPECT_EQ(list.GetNumber(i, rnWeekday), DayOfWeek(At(10, 0)));
  EXPECT_EQ(list.GetFlag(i, rfEnabled), 1);

  // A minute before midnight on 1 March 2024 falls on the previous day. 2024 is a leap year, so
  // that day is 29 February and not 28.
  const int midnight = NewReminder(list, At(0, 0));
  const int m = list.IndexOfId(midnight);
  EXPECT_EQ(list.GetNumber(m, rnHour), 23);
  EXPECT_EQ(list.GetNumber(m, rnMinute), 59);
  EXPECT_EQ(list.GetNumber(m, rnDay), 29) << "29 February 2024";
  EXPECT_EQ(list.GetNumber(m, rnMonth), 2);
}

TEST_F(ReminderEditorTest, DeletingTakesTheRecordedSoundAlong) {
  // The temporary folder stands for the data folder that holds the recorded sounds.
  TempDir data;
  const int keep = Add(rkDaily, 7, 0), gone = Add(rkDaily, 8, 0);
  // Each reminder's recorded sound is a file named from its id. Only whether the file exists is
  // checked, never its bytes.
  data.Write(RecordedSoundName(keep), "RIFF");
  data.Write(RecordedSoundName(gone), "RIFF");
  // DeleteReminder takes the index, not the id, plus the folder in which to look for the sound.
  DeleteReminder(list, list.IndexOfId(gone), data.Path());
  EXPECT_EQ(list.Count(), 1);
  EXPECT_EQ(list.IndexOfId(gone), -1);
  // Only the deleted reminder's sound goes; the other reminder's file stays.
  EXPECT_FALSE(std::filesystem::exists(data.File(RecordedSoundName(gone))));
  EXPECT_TRUE(std::filesystem::exists(data.File(RecordedSoundName(keep))));
}

} // namespace
