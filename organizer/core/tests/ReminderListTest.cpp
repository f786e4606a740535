// The reminder list: the 800-byte block, captions of every kind, reading
// damaged and unreadable files without ever writing over them, ids, today's alarms and the missed
// list, also on the days the clocks change.
#include "organizer/core/ReminderList.h"

#include "foundation/QVClock.h"
#include "foundation/QVLimits.h"
#include "foundation/QVRes.h"
#include "foundation/QVStrings.h"
#include "organizer/core/AlarmSchedule.h"
#include "testsupport/TestSupport.h"

#include <gtest/gtest.h>

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <clocale>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <tuple>
#include <vector>

namespace {

// A reminder of the given kind and date fields at hour:05.
TReminderItem ReminderAt(int kind, int weekday, int day, int month, int year, int hour = 7) {
  // Every field not set here keeps its default, and the minute is always 5. AlarmsForADay expects
  // alarms from such an item, so a default item counts as enabled.
  TReminderItem item;
  item.Block.Kind = static_cast<std::uint8_t>(kind);
  item.Block.Weekday = static_cast<std::uint16_t>(weekday);
  item.Block.Day = static_cast<std::uint16_t>(day);
  item.Block.Month = static_cast<std::uint16_t>(month);
  item.Block.Year = static_cast<std::uint16_t>(year);
  item.Block.Hour = static_cast<std::uint16_t>(hour);
  item.Block.Minute = 5;
  return item;
}

// A fixed clock, the C locale and a time zone that the test restores.
class ReminderTest : public ::testing::Test {
protected:
  // The C locale keeps month and weekday names in captions in English. UTC makes local time equal
  // UTC, and tzset makes the C library read TZ again.
  void SetUp() override {
    std::setlocale(LC_TIME, "C");
    // env_ is made in SetUp and reset in TearDown, so TZ goes back to its earlier value after each
    // test.
    env_.emplace();
    env_->Set("TZ", "UTC");
    ::tzset();
    // The list reads the fixed clock below, Thursday 6 May 2004 at 10:00:30.
    list.Clock = &clock;
  }
  void TearDown() override {
    env_.reset(); // TZ as it was, then the C library told so
    ::tzset();
  }

  // 2004-05-06 (a Thursday) at 10:00:30.
  TQVManualClock clock{EncodeDate(2004, 5, 6) + EncodeTime(10, 0, 30)};
  TReminderList list;

  // The defaults are title "T", weekday 1, and 6 May 2004, which is the fixture's today.
  int Add(int kind, int hour, int minute, const std::string &title = "T", int weekday = 1,
          int day = 6, int month = 5, int year = 2004, const std::string &note = "") {
    return list.AddReminder(kind, title, "", false, 0, 1, minute, hour, weekday, day, month, year,
                            "", note);
  }
  // Today's alarms in list order, each shown as its "HHMM" key and reminder id, for example
  // "0900#1".
  std::string Keys() {
    std::string keys;
    for (int i = 0; i < list.AlarmList().Count(); ++i)
      keys += (keys.empty() ? "" : " ") + list.AlarmList().Strings(i) + "#" +
              std::to_string(list.AlarmList().Objects(i)->ReminderId);
    return keys;
  }
  // The ids in the missed list, in its order and separated by spaces.
  std::string Missed() {
    std::string ids;
    for (const TReminderItem *item : list.MissedList())
      ids += (ids.empty() ? "" : " ") + std::to_string(item->Block.Id);
    return ids;
  }

private:
  // Optional, so that it is built only in SetUp.
  std::optional<ScopedEnv> env_;
};

// Writes 16 bits low byte first: 2004 is 0x07D4 and goes in as D4 then 07.
void Put16(std::string &blob, std::size_t at, unsigned v) {
  blob[at] = static_cast<char>(v & 0xFF);
  blob[at + 1] = static_cast<char>(v >> 8);
}
// Writes a length byte, then the text. The rest of the field is left as it was, which is zeros in
// a fresh blob. The text must be shorter than 256 bytes.
void PutShort(std::string &blob, std::size_t at, const std::string &text) {
  blob[at] = static_cast<char>(text.size());
  blob.replace(at + 1, text.size(), text);
}

TEST_F(ReminderTest, BlockByteForByte) {
  // A weekly reminder at 18:45 on weekday 3, with the sound "3.wav" played in a loop, a run file
  // and a 10-byte note.
  list.AddReminder(rkWeekly, "Gym", "3.wav", true, 0, 1, 45, 18, 3, 6, 5, 2004, "/bin/true",
                   "{\\rtf1 go}");
  // One reminder is saved as its 800-byte block followed by the bytes of its note.
  const std::string bytes = list.SaveToBytes();
  ASSERT_EQ(bytes.size(), 800u + 10u);

  // Every byte not written below must be zero in the saved block.
  std::string blob(800, '\0');
  Put16(blob, 0, 1);                              // id
  PutShort(blob, 2, "Gym");                       // title
  PutShort(blob, 258, "/bin/true");               // run file
  Put16(blob, 514, 2004);                         // year
  Put16(blob, 516, 5);                            // month
  Put16(blob, 518, 6);                            // day
  Put16(blob, 520, 3);                            // weekday (Tuesday)
  Put16(blob, 522, 18);                           // hour
  Put16(blob, 524, 45);                           // minute
  blob[526] = 0;                                  // one-time mark: 0 for all but "once"
  blob[527] = 0;                                  // rang
  const double lastRung = EncodeDate(2004, 5, 6); // today, without the time
  // The date is copied as a raw 8-byte double in the machine's own byte order, as the saver is
  // expected to write it.
  std::memcpy(&blob[528], &lastRung, 8);          // last rung
  blob[536] = 0;                                  // reserved
  blob[537] = 1;                                  // enabled
  blob[538] = 1;                                  // loop sound
  PutShort(blob, 539, "3.wav");                   // sound
  blob[795] = 3;                                  // kind: weekly
  blob[796] = 10;                                 // note length, 32 bits
  EXPECT_EQ(bytes.substr(0, 800), blob);
  // The note follows the block without any separator.
  EXPECT_EQ(bytes.substr(800), "{\\rtf1 go}");
}

TEST_F(ReminderTest, CaptionsOfEveryKind) {
  // Weekday 3 shows as Tuesday and 7 as Saturday, so 1 is Sunday. Hourly shows only the minute. A
  // yearly reminder whose date fields are all 0 shows as 01 January.
  struct Case {
    const char *name;
    int kind, weekday, day, month, year;
    const char *caption;
  } cases[] = {
      {"once", rkOnce, 1, 6, 5, 2004, "Once 05/06/04 at 07:05 - Pills"},
      {"hourly", rkHourly, 1, 6, 5, 2004, "Hourly at 5 - Pills"},
      {"daily", rkDaily, 1, 6, 5, 2004, "Daily at 07:05 - Pills"},
      {"weekly", rkWeekly, 3, 6, 5, 2004, "Weekly every Tuesday at 07:05 - Pills"},
      {"weekly_saturday", rkWeekly, 7, 6, 5, 2004, "Weekly every Saturday at 07:05 - Pills"},
      {"monthly", rkMonthly, 1, 6, 5, 2004, "Monthly 06 at 07:05 - Pills"},
      {"yearly", rkYearly, 1, 6, 5, 2004, "Yearly 06 May at 07:05 - Pills"},
      {"zero_date_fields_default", rkYearly, 0, 0, 0, 0, "Yearly 01 January at 07:05 - Pills"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    // Hour 7 and minute 5, so every caption with a time reads "07:05".
    TReminderItem item = ReminderAt(c.kind, c.weekday, c.day, c.month, c.year);
    item.SetTitle("Pills");
    // MakeCaption works from the item alone; no list or clock is involved.
    EXPECT_EQ(item.MakeCaption(), c.caption);
  }
}

// Each bad field throws EConvertError with a message that names the value. The time message shows
// hour, minute and second unpadded, as in "24:5:0". Kind 6 lies past the yearly kind.
TEST_F(ReminderTest, CaptionsThatFail) {
  struct Case {
    const char *name;
    int kind, weekday, day, month, hour;
    const char *message;
  } cases[] = {
      {"31_february", rkDaily, 1, 31, 2, 7, "Invalid date 2004/2/31"},
      {"hour_24", rkDaily, 1, 1, 1, 24, "Invalid time 24:5:0"},
      {"weekday_8", rkWeekly, 8, 1, 1, 7, "Invalid weekday 8"},
      {"unknown_kind", 6, 1, 1, 1, 7, "Invalid reminder kind 6"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    TReminderItem item = ReminderAt(c.kind, c.weekday, c.day, c.month, 2004, c.hour);
    try {
      // ADD_FAILURE records the case if MakeCaption returns instead of throwing.
      item.MakeCaption();
      ADD_FAILURE() << "no exception";
    } catch (const EConvertError &e) {
      EXPECT_STREQ(e.what(), c.message);
    }
  }
}

// Captions are built from the language texts at the time of the add.
TEST_F(ReminderTest, CaptionsFollowTheLanguageTexts) {
  const std::string old = RS(RSDaily);
  QVRes().SetText(RSDaily, "T\xE4glich"); // Windows-1252
  Add(rkDaily, 7, 5, "Pills");
  // The text is restored straight after the add so that later captions use it again. The stored
  // caption keeps the text that was current when it was built.
  QVRes().SetText(RSDaily, old);
  EXPECT_EQ(list.Strings(0), "T\xE4glich at 07:05 - Pills");
}

TEST_F(ReminderTest, ReadingFiles) {
  TReminderList source;
  source.Clock = list.Clock;
  // "first" is daily at 09:00 and has an empty note; "second" is a one-time reminder at 08:30 with
  // the 8-byte note "note two".
  source.AddReminder(rkDaily, "first", "", false, 0, 1, 0, 9, 1, 6, 5, 2004, "", ""); // no note
  source.AddReminder(rkOnce, "second", "", false, 0, 1, 30, 8, 1, 6, 5, 2004, "", "note two");
  const std::string two = source.SaveToBytes();
  // Two blocks plus their notes, 0 bytes and 8 bytes long.
  ASSERT_EQ(two.size(), 800u + 800u + 8u);

  // Only the first block is taken. Its note length is 0, so the block stands complete on its own.
  std::string badDate = two.substr(0, 800); // "first" made into 31 February
  Put16(badDate, 516, 2);
  Put16(badDate, 518, 31);
  std::string hugeNote = two.substr(0, 800);
  // All four bytes of the note length set to FF read as 4294967295.
  std::memset(&hugeNote[796], 0xFF, 4); // a note of 4 GiB

  // In the cases, a trailing 799 bytes are dropped while both full records are kept. Losing one
  // note byte keeps only "first". A block with a bad date is left out and reading goes on with the
  // next block. A note length running past the end stops reading at block 1, so valid blocks after
  // it are never reached.
  struct Case {
    const char *name;
    std::string bytes;
    const char *titles;
    const char *problem; // "": read whole
  } cases[] = {
      {"empty_file", "", "", ""},
      {"empty_note_then_next", two, "first second", ""},
      {"partial_block_dropped", two + std::string(799, 'x'), "first second",
       "The reminder data is damaged: 2 reminders read; reading stopped at block 3, cut short "
       "after 799 of its 800 bytes."},
      {"cut_in_the_note", two.substr(0, two.size() - 1), "first",
       "The reminder data is damaged: 1 reminder read; reading stopped at block 2, whose note "
       "of 8 bytes runs past the end."},
      {"bad_date_skipped", badDate + two, "first second",
       "The reminder data is damaged: 2 reminders read; 1 left out (block 1: Invalid date "
       "2004/2/31)."},
      {"two_bad_dates", badDate + badDate + two, "first second",
       "The reminder data is damaged: 2 reminders read; 2 left out (the first, block 1: Invalid "
       "date 2004/2/31)."},
      {"huge_note_length_ends_reading", hugeNote + two, "",
       "The reminder data is damaged: 0 reminders read; reading stopped at block 1, whose note "
       "of 4294967295 bytes runs past the end."},
      {"less_than_a_block", std::string(10, '\1'), "",
       "The reminder data is damaged: 0 reminders read; reading stopped at block 1, cut short "
       "after 10 of its 800 bytes."},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    // Each load replaces the whole list; the titles show only the current case's reminders.
    list.LoadFromBytes(c.bytes);
    std::string titles;
    for (int i = 0; i < list.Count(); ++i)
      titles += (titles.empty() ? "" : " ") + list.Objects(i)->Title();
    EXPECT_EQ(titles, c.titles);
    // The state is Damaged exactly when the problem message is not empty.
    EXPECT_EQ(list.FileState(),
              *c.problem ? TReminderFileState::Damaged : TReminderFileState::Whole);
    EXPECT_EQ(list.FileProblem(), c.problem);
  }
  // A clean load clears the earlier damaged state and its message.
  list.LoadFromBytes(two); // whole again after a damaged load
  EXPECT_EQ(list.FileState(), TReminderFileState::Whole);
  EXPECT_EQ(list.FileProblem(), "");
  // The first reminder had no note and reads back as "".
  EXPECT_EQ(list.GetNote(0), "");
  EXPECT_EQ(list.GetNote(1), "note two");
  EXPECT_EQ(list.Strings(1), "Once 05/06/04 at 08:30 - second");
}

TEST_F(ReminderTest, BytesAfterTheShortStringLengthAreIgnored) {
  Add(rkDaily, 7, 0, "ab");
  std::string bytes = list.SaveToBytes();
  // Offset 5 is just past the id (2 bytes), the length byte (1) and "ab" (2). 250 of the remaining
  // 253 bytes of the 256-byte title field are filled.
  std::memset(&bytes[2 + 1 + 2], 'Z', 250); // garbage after "ab"
  list.LoadFromBytes(bytes);
  EXPECT_EQ(list.Objects(0)->Title(), "ab");
  // The saved bytes still hold the filler, so a block is written back as it was read, not built
  // again from its fields.
  EXPECT_EQ(list.SaveToBytes(), bytes); // kept as read
}

TEST_F(ReminderTest, FilesOnDisk) {
  TempDir dir;
  // A file that is not there loads as an empty list and counts as whole.
  list.LoadFromFile(dir.File("missing.dat"));
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(list.FileState(), TReminderFileState::Whole); // not there yet: nothing to lose
  dir.Write("empty.dat", "");
  list.LoadFromFile(dir.File("empty.dat"));
  EXPECT_EQ(list.Count(), 0);

  // One daily and one monthly reminder, saved and then read into a second list.
  Add(rkDaily, 7, 0, "a");
  Add(rkMonthly, 8, 0, "b");
  ASSERT_TRUE(list.SaveToFile(dir.File("rem.dat")));
  TReminderList back;
  back.Clock = list.Clock;
  back.LoadFromFile(dir.File("rem.dat"));
  ASSERT_EQ(back.Count(), 2);
  EXPECT_EQ(back.Strings(1), "Monthly 06 at 08:00 - b");

  // The handler gets the name of the file that could not be written. Here it answers false, it is
  // asked once, and the save then ends as failed.
  std::vector<std::string> asked;
  list.OnSaveError = [&](const std::string &file) {
    asked.push_back(file);
    return false;
  };
  EXPECT_FALSE(list.SaveToFile(dir.File("no/such/folder/rem.dat")));
  EXPECT_EQ(asked, std::vector<std::string>{dir.File("no/such/folder/rem.dat")});
}

// What lies at a path, to see that nothing was written there: its kind, a
// link's target, a file's size and bytes.
std::string Look(const std::string &path) {
  namespace fs = std::filesystem;
  // symlink_status reports a link itself, not what it points to. An error and a missing path both
  // give "nothing".
  std::error_code ec;
  const fs::file_status status = fs::symlink_status(path, ec);
  if (ec || !fs::exists(status)) return "nothing";
  if (fs::is_symlink(status)) return "link to " + fs::read_symlink(path).string();
  if (fs::is_directory(status)) return "folder";
  const std::uintmax_t size = fs::file_size(path);
  // A file over 1 MiB is reported by its size alone, so the sparse 1 GiB file is never read into
  // memory.
  if (size > 1 << 20) return "file of " + std::to_string(size) + " bytes";
  std::ifstream in(path, std::ios::binary);
  return "file [" + std::string(std::istreambuf_iterator<char>(in), {}) + "]";
}

// The file holds exactly these bytes; a short message when not.
::testing::AssertionResult HoldsBytes(const std::string &path, const std::string &bytes) {
  const std::string look = Look(path);
  if (look == "file [" + bytes + "]") return ::testing::AssertionSuccess();
  // rfind at position 0 tests for the prefix. Subtracting 7 removes "file [" and "]", which leaves
  // the file's length.
  const bool file = look.rfind("file [", 0) == 0;
  return ::testing::AssertionFailure()
         << path << " holds "
         << (file ? "other bytes (" + std::to_string(look.size() - 7) + ")" : look) << ", expected "
         << bytes.size() << " bytes";
}

// Turns the state into a word for the text that the child process reports.
std::string StateName(TReminderFileState state) {
  switch (state) {
  case TReminderFileState::Whole:
    return "whole";
  case TReminderFileState::Damaged:
    return "damaged";
  case TReminderFileState::Unreadable:
    return "unreadable";
  }
  // Reached only for a value outside the three named states.
  return "?";
}

TEST_F(ReminderTest, UnreadableFileLeavesTheListEmptyAndIsNeverWritten) {
  struct Case {
    const char *name;
    std::function<void(const std::string &path)> make;
    const char *reason;
  } cases[] = {
      {"folder", [](const std::string &path) { std::filesystem::create_directory(path); },
       "it is a folder"},
      {"dangling_link",
       [](const std::string &path) { std::filesystem::create_symlink("gone.dat", path); },
       "it is a symbolic link to a file that does not exist"},
      {"too_large",
       [](const std::string &path) {
         // The file starts as 800 zero bytes, and then its length is set to one byte over the
         // limit.
         std::ofstream(path, std::ios::binary) << std::string(800, '\0');
         std::filesystem::resize_file(path, kQVMaxDataFileSize + 1); // sparse
       },
       "it is too large (1073741825 bytes, at most 1073741824)"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh folder for each case, so the cases cannot see each other's files.
    TempDir dir;
    const std::string path = dir.File("rem.dat");
    c.make(path);
    // What lies at the path before the load; it must be the same after every attempt to write.
    const std::string before = Look(path);
    // The list now holds one reminder. A count of 0 after the load shows that the load emptied it.
    Add(rkDaily, 7, 0, "before");
    EXPECT_NO_THROW(list.LoadFromFile(path));
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.FileState(), TReminderFileState::Unreadable);
    EXPECT_EQ(list.FileProblem(),
              "The reminder file \"" + path + "\" cannot be read: " + c.reason + ".");

    int asked = 0;
    // The handler would agree to retry twice. Because asked stays 0, the refusals below happen
    // without asking at all.
    list.OnSaveError = [&](const std::string &) { return ++asked < 3; };
    // A change made after the failed load still does not let a save through.
    Add(rkDaily, 8, 0, "added since");
    EXPECT_FALSE(list.SaveToFile(path));
    // OverwriteDamaged refuses an unreadable file too, not only a damaged one.
    EXPECT_FALSE(list.OverwriteDamaged(path));
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(Look(path), before);
    EXPECT_EQ(Look(path + ".damaged"), "nothing");
    // Cleared before asked goes out of scope at the end of the round, because the handler refers
    // to it.
    list.OnSaveError = nullptr;
  }
}

// Without read permission, as a user for whom permissions count: root reads
// anything, so a root test run loads as "nobody" in a child process.
TEST_F(ReminderTest, FileWithoutReadPermissionIsUnreadable) {
  TempDir dir;
  // Lets others pass through the folder, so "nobody" reaches the file and meets its own permission
  // bits.
  ASSERT_EQ(::chmod(dir.Path().c_str(), 0755), 0); // "nobody" may reach the file
  const std::string path = dir.Write("rem.dat", std::string(800, '\0'));
  // Owner write only, so the file cannot be read by anyone for whom permissions count.
  ASSERT_EQ(::chmod(path.c_str(), 0200), 0);
  const std::string report = ReportFromChild([&] {
    // When the process cannot become "nobody", the report says so, and the expectation then fails
    // with that reason.
    if (::geteuid() == 0 && !BecomeNobody()) return std::string("cannot become nobody");
    int asked = 0;
    list.OnSaveError = [&](const std::string &) { return ++asked < 3; };
    list.LoadFromFile(path);
    const bool saved = list.SaveToFile(path);
    return StateName(list.FileState()) + ", " + std::to_string(list.Count()) +
           " reminders, saved " + std::to_string(saved) + ", asked " + std::to_string(asked) +
           ": " + list.FileProblem();
  });
  // The reason is the system's text for the failed open. The save is refused without asking.
  EXPECT_EQ(report, "unreadable, 0 reminders, saved 0, asked 0: The reminder file \"" + path +
                        "\" cannot be read: Permission denied.");
  // The file is still in place after the load and the save attempt.
  EXPECT_EQ(::access(path.c_str(), F_OK), 0);
}

// Three daily reminders at 10:01, 10:02 and 10:03, the first two with notes.
std::string ThreeReminders(const TQVClock &clock) {
  TReminderList source;
  source.Clock = &clock;
  // One tuple for each reminder: its title, its minute past 10, and its note.
  for (const auto &[title, minute, note] :
       {std::tuple{"first", 1, "n1"}, std::tuple{"second", 2, "n2"}, std::tuple{"third", 3, ""}})
    source.AddReminder(rkDaily, title, "", false, 0, 1, minute, 10, 1, 6, 5, 2004, "", note);
  return source.SaveToBytes();
}

constexpr std::size_t kSecondBlock = 800 + 2; // after the first block and its note "n1"

TEST_F(ReminderTest, DamagedFileIsNeitherSavedNorRungOverButItsRemindersRing) {
  // The second block starts at kSecondBlock because the first block's note is "n1".
  const std::string three = ThreeReminders(clock);
  std::string longNote = three;
  // The second block's note length set to 4294967295, which runs past the end of the file.
  std::memset(&longNote[kSecondBlock + 796], 0xFF, 4); // the second note "4 GiB" long
  std::string badDate = three;
  Put16(badDate, kSecondBlock + 516, 2); // the second on 31 February
  Put16(badDate, kSecondBlock + 518, 31);
  // A bad note length keeps only the blocks before it. A cut last block keeps the two before it. A
  // bad date drops only its own block, so "first" and "third" remain.
  struct Case {
    const char *name;
    std::string bytes;
    const char *titles;
    const char *damage;
  } cases[] = {
      {"note_length_past_the_end", longNote, "first",
       "1 reminder read; reading stopped at block 2, whose note of 4294967295 bytes runs past "
       "the end"},
      {"last_block_cut_short", three.substr(0, three.size() - 1), "first second",
       "2 reminders read; reading stopped at block 3, cut short after 799 of its 800 bytes"},
      {"caption_fails", badDate, "first third",
       "2 reminders read; 1 left out (block 2: Invalid date 2004/2/31)"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string path = dir.Write("rem.dat", c.bytes);
    TReminderList damaged;
    damaged.Clock = &clock;
    int asked = 0;
    damaged.OnSaveError = [&](const std::string &) { return ++asked < 3; };
    // Damage is reported through the state, never thrown.
    EXPECT_NO_THROW(damaged.LoadFromFile(path));
    std::string titles;
    for (int i = 0; i < damaged.Count(); ++i)
      titles += (titles.empty() ? "" : " ") + damaged.Objects(i)->Title();
    EXPECT_EQ(titles, c.titles);
    EXPECT_EQ(damaged.FileState(), TReminderFileState::Damaged);
    EXPECT_EQ(damaged.FileProblem(),
              "The reminder file \"" + path + "\" is damaged: " + c.damage + ".");

    // Marking a reminder rung changes the list, yet the save is still refused.
    damaged.MarkRung(0);
    EXPECT_FALSE(damaged.SaveToFile(path));

    // The next day every reminder that was read rings once, and the save
    // after the ringing is refused without a question.
    TQVManualClock nextDay(EncodeDate(2004, 5, 7) + EncodeTime(10, 5, 0));
    // The schedule rings from the damaged list at 10:05 the next day. Its FileName makes it try to
    // save to the damaged file after ringing.
    TAlarmSchedule schedule(damaged, nextDay);
    schedule.FileName = path;
    std::string rang;
    // Collects the title of each reminder as it rings.
    schedule.OnShowAlarm = [&](const std::string &title, const std::string &, int, bool,
                               const std::string &) { rang += (rang.empty() ? "" : " ") + title; };
    // All three times, 10:01 to 10:03, lie before 10:05. Even so, every reminder that was read
    // rings. The second call must ring none of them again, so each title appears once.
    schedule.TimeChanged();
    schedule.TimeChanged();
    EXPECT_EQ(rang, c.titles);

    EXPECT_EQ(asked, 0);
    // The damaged file still holds exactly its original bytes.
    EXPECT_TRUE(HoldsBytes(path, c.bytes));
    EXPECT_EQ(damaged.FileState(), TReminderFileState::Damaged);
  }
}

TEST_F(ReminderTest, OverwriteDamagedKeepsACopyFirst) {
  std::string bytes = ThreeReminders(clock);
  std::memset(&bytes[kSecondBlock + 796], 0xFF, 4);
  TempDir dir;
  const std::string path = dir.Write("rem.dat", bytes);
  // The copy must carry these permissions over.
  ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
  // An existing ".damaged" file is kept, and the new copy is given the next free name,
  // ".damaged.1".
  dir.Write("rem.dat.damaged", "an older copy");
  list.LoadFromFile(path);
  ASSERT_EQ(list.FileState(), TReminderFileState::Damaged);

  ASSERT_TRUE(list.OverwriteDamaged(path));
  EXPECT_EQ(list.DamagedCopy(), path + ".damaged.1");
  EXPECT_TRUE(HoldsBytes(path + ".damaged.1", bytes));
  EXPECT_EQ(std::filesystem::status(path + ".damaged.1").permissions(),
            std::filesystem::perms(0640));
  EXPECT_TRUE(HoldsBytes(path + ".damaged", "an older copy"));
  EXPECT_TRUE(HoldsBytes(path, list.SaveToBytes()));
  // 800 bytes for the one reminder read, plus its 2-byte note "n1".
  EXPECT_EQ(list.SaveToBytes().size(), 800u + 2u); // the one reminder read
  EXPECT_EQ(list.FileState(), TReminderFileState::Whole);
  EXPECT_EQ(list.FileProblem(), "");

  // Whole again, the list saves as usual.
  Add(rkDaily, 11, 0, "new");
  // Once whole, saving works again. The file then holds the kept reminder and the new one.
  ASSERT_TRUE(list.SaveToFile(path));
  TReminderList back;
  back.Clock = &clock;
  back.LoadFromFile(path);
  EXPECT_EQ(back.Count(), 2);
  EXPECT_EQ(back.FileState(), TReminderFileState::Whole);
}

TEST_F(ReminderTest, OverwriteDamagedWritesNothingWithoutACopy) {
  std::string bytes = ThreeReminders(clock);
  std::memset(&bytes[kSecondBlock + 796], 0xFF, 4);
  TempDir dir;
  const std::string path = dir.Write("rem.dat", bytes);
  list.LoadFromFile(path);
  ASSERT_EQ(list.FileState(), TReminderFileState::Damaged);
  // A folder replaces the file, so there is nothing to copy and nothing can be written there.
  std::filesystem::remove(path); // nothing left to copy
  std::filesystem::create_directory(path);
  int asked = 0;
  list.OnSaveError = [&](const std::string &) { return ++asked < 3; };
  // Without a copy the overwrite does nothing: the folder stays, no ".damaged" appears, nobody is
  // asked, and the state stays Damaged.
  EXPECT_FALSE(list.OverwriteDamaged(path));
  EXPECT_EQ(Look(path), "folder");
  EXPECT_EQ(Look(path + ".damaged"), "nothing");
  EXPECT_EQ(asked, 0);
  EXPECT_EQ(list.FileState(), TReminderFileState::Damaged);
}

// A new reminder takes the lowest free id, starting from 1. It is always appended at the end of
// the list, whatever id it takes.
TEST_F(ReminderTest, IdsAreReusedFromOne) {
  EXPECT_EQ(Add(rkDaily, 7, 0), 1);
  EXPECT_EQ(Add(rkDaily, 7, 1), 2);
  EXPECT_EQ(Add(rkDaily, 7, 2), 3);
  // Deletes by index. The list is then ids 1 and 3, and 2 is free.
  list.Delete(list.IndexOfId(2));
  EXPECT_EQ(Add(rkDaily, 7, 3), 2);
  EXPECT_EQ(list.GetId(2), 2); // appended at the end
  EXPECT_EQ(Add(rkDaily, 7, 4), 4);
  // An index past the end throws instead of being ignored.
  EXPECT_THROW(list.Delete(9), std::out_of_range);
}

TEST_F(ReminderTest, AlarmsForADay) {
  struct Case {
    const char *name;
    int kind, weekday, day, month, year;
    int count; // alarms on Thursday 2004-05-06 (weekday 5)
  } cases[] = {
      {"once_today", rkOnce, 1, 6, 5, 2004, 1},
      {"once_other_year", rkOnce, 1, 6, 5, 2005, 0},
      {"hourly", rkHourly, 1, 1, 1, 2000, 24},
      {"daily", rkDaily, 1, 1, 1, 2000, 1},
      {"weekly_thursday", rkWeekly, 5, 1, 1, 2000, 1},
      {"weekly_friday", rkWeekly, 6, 1, 1, 2000, 0},
      {"monthly_6th", rkMonthly, 1, 6, 1, 2000, 1},
      {"monthly_7th", rkMonthly, 1, 7, 1, 2000, 0},
      {"yearly_6_may", rkYearly, 1, 6, 5, 2000, 1},
      {"yearly_6_june", rkYearly, 1, 6, 6, 2000, 0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    TReminderItem item = ReminderAt(c.kind, c.weekday, c.day, c.month, c.year);
    TAlarmList alarms;
    // The arguments are year, month, item, weekday and day, so this is Thursday (weekday 5), 6 May
    // 2004. An hourly reminder gives one alarm for each of the 24 hours.
    alarms.AddAlarmsForDay(2004, 5, &item, 5, 6);
    EXPECT_EQ(alarms.Count(), c.count);
    // A disabled reminder gives no alarm on a day that would otherwise match.
    item.Block.Enabled = 0;
    TAlarmList none;
    none.AddAlarmsForDay(2004, 5, &item, 5, 6);
    EXPECT_EQ(none.Count(), 0);
  }

  // A monthly reminder on the 31st rings only in months with a 31st, as the
  // days of other months never reach it; the 29 February only in leap years.
  TReminderItem monthly;
  monthly.Block.Kind = rkMonthly;
  monthly.Block.Day = 31;
  TAlarmList alarms;
  // April has 30 days, so no call ever asks for day 31.
  for (int day = 1; day <= DaysInMonth(2004, 4); ++day)
    alarms.AddAlarmsForDay(2004, 4, &monthly, 1, day);
  EXPECT_EQ(alarms.Count(), 0);
  alarms.AddAlarmsForDay(2004, 5, &monthly, 1, 31);
  EXPECT_EQ(alarms.Count(), 1);
}

TEST_F(ReminderTest, AlarmListIsSortedAndFindsTheFirst) {
  // Two daily reminders at 09:00, one hourly reminder at minute 0, and one daily at 07:05. That
  // makes 24 + 3 alarms.
  Add(rkDaily, 9, 0, "a");
  Add(rkHourly, 0, 0, "b");
  Add(rkDaily, 7, 5, "c");
  Add(rkDaily, 9, 0, "d");
  int index = -1;
  // Find gives the first index with the key; equal keys follow in the order the reminders were
  // added.
  ASSERT_TRUE(list.AlarmList().Find("0900", index));
  EXPECT_EQ(list.AlarmList().Strings(index), "0900");
  EXPECT_EQ(list.AlarmList().Objects(index)->ReminderId, 1);     // in the order added
  EXPECT_EQ(list.AlarmList().Objects(index + 1)->ReminderId, 2); // the hourly one
  EXPECT_EQ(list.AlarmList().Objects(index + 2)->ReminderId, 4);
  // The earliest key comes from the hourly reminder's alarm at hour 0.
  EXPECT_EQ(list.AlarmList().Strings(0), "0000");
  EXPECT_FALSE(list.AlarmList().Find("0901", index));
  EXPECT_EQ(list.AlarmList().Count(), 24 + 3);
}

// At 10:00:30 the reminders expected as missed are those due earlier today that have not rung
// today, listed in id order.
TEST_F(ReminderTest, RebuildTodayAndTheMissedList) {
  // Now is Thursday 2004-05-06 10:00:30.
  const int daily = Add(rkDaily, 9, 0);
  const int hourly = Add(rkHourly, 0, 0);
  const int onceToday = Add(rkOnce, 8, 0, "T", 1, 6, 5, 2004);
  const int onceTomorrow = Add(rkOnce, 8, 0, "T", 1, 7, 5, 2004);
  const int weeklyThursday = Add(rkWeekly, 9, 59, "T", 5);
  const int weeklyFriday = Add(rkWeekly, 9, 59, "T", 6);
  const int later = Add(rkDaily, 10, 1);
  const int thisMinute = Add(rkDaily, 10, 0); // 10:00:00 is earlier than 10:00:30
  const int monthly = Add(rkMonthly, 1, 0, "T", 1, 6);
  const int yearly = Add(rkYearly, 1, 0, "T", 1, 6, 5);
  const int rangToday = Add(rkDaily, 9, 0);
  const int rangYesterday = Add(rkDaily, 9, 0);
  const int switchedOff = Add(rkDaily, 9, 0);
  list.MarkRung(list.IndexOfId(rangToday));
  list.MarkRung(list.IndexOfId(rangYesterday));
  // One day is taken from the last rung time, so the reminder counts as rung yesterday and is due
  // again today.
  list.Objects(list.IndexOfId(rangYesterday))->Block.LastRung -= 1;
  list.SetFlag(list.IndexOfId(switchedOff), rfEnabled, false);

  list.RebuildToday();
  const std::string expected = std::to_string(daily) + " " + std::to_string(onceToday) + " " +
                               std::to_string(weeklyThursday) + " " + std::to_string(thisMinute) +
                               " " + std::to_string(monthly) + " " + std::to_string(yearly) + " " +
                               std::to_string(rangYesterday);
  // The hourly reminder, tomorrow's one-time reminder, the Friday reminder and the 10:01 reminder
  // are absent. So are the one that rang today and the one switched off.
  EXPECT_EQ(Missed(), expected);
  (void)hourly, (void)onceTomorrow, (void)weeklyFriday, (void)later;

  // Tomorrow nothing that rang today is missed unless due again.
  clock.Advance(86400);
  list.RebuildToday();
  EXPECT_EQ(Missed().find(std::to_string(onceToday)), std::string::npos);
  EXPECT_NE(Missed().find(std::to_string(rangToday)), std::string::npos);
}

TEST_F(ReminderTest, SwitchingOnAndOff) {
  clock.Set(EncodeDate(2004, 5, 6) + EncodeTime(10, 0, 0));
  const int id = Add(rkDaily, 9, 0);
  const int index = list.IndexOfId(id);
  list.SetFlag(index, rfEnabled, false);
  EXPECT_EQ(Keys(), "");
  list.SetFlag(index, rfEnabled, true); // at 10:00: added, though 09:00 has passed
  list.SetFlag(index, rfEnabled, false);
  // Switching the reminder on again in the same minute, and switching on one that is already on,
  // both leave a single alarm.
  list.SetFlag(index, rfEnabled, true); // the same minute again
  list.SetFlag(index, rfEnabled, true); // no change
  EXPECT_EQ(Keys(), "0900#1");
  EXPECT_TRUE(list.MissedList().empty()); // only a rebuild finds it missed
  list.RebuildToday();
  EXPECT_EQ(Missed(), "1");

  list.SetFlag(index, rfLoopSound, true);
  EXPECT_EQ(list.GetFlag(index, rfLoopSound), 1);
  list.SetFlag(index, rfRang, true); // not settable
  EXPECT_EQ(list.GetFlag(index, rfRang), 0);
  // The sound name is cut to 255 characters, the longest text its length byte can hold.
  list.SetSound(index, std::string(300, 's'));
  EXPECT_EQ(list.GetSound(index), std::string(255, 's'));
}

TEST_F(ReminderTest, UpdateReminder) {
  const int id = Add(rkDaily, 9, 0, "old", 1, 6, 5, 2004, "n");
  list.MarkRung(0);
  // An id that no reminder has changes nothing.
  list.UpdateReminder(99, rkHourly, "", false, 0, 0, 0, 0, 1, 1, 1, 2000, "", "", "x"); // no-op
  EXPECT_EQ(list.Strings(0), "Daily at 09:00 - old");

  // UpdateReminder takes the title last, after the run file and the note, unlike AddReminder.
  list.UpdateReminder(id, rkWeekly, "s.wav", true, 0, 1, 30, 11, 5, 6, 5, 2004, "/bin/x",
                      "new note", "new");
  EXPECT_EQ(list.Strings(0), "Weekly every Thursday at 11:30 - new");
  // An update clears the rang flag that MarkRung set.
  EXPECT_EQ(list.GetFlag(0, rfRang), 0);
  EXPECT_EQ(list.GetFlag(0, rfOneTimeMark), 0); // taken only for "once"
  EXPECT_EQ(list.GetRunFile(0), "/bin/x");
  EXPECT_EQ(list.GetNote(0), "new note");
  EXPECT_EQ(list.GetNumber(0, rnWeekday), 5);
  // Weekday 5 is today, Thursday, so the alarm is rebuilt at the new time 11:30.
  EXPECT_EQ(Keys(), "1130#1");

  // 31 February throws, and the reminder keeps its earlier fields and caption.
  EXPECT_THROW(
      list.UpdateReminder(id, rkOnce, "", false, 0, 1, 0, 9, 1, 31, 2, 2004, "", "", "bad"),
      EConvertError);
  EXPECT_EQ(list.Strings(0), "Weekly every Thursday at 11:30 - new"); // unchanged
}

TEST_F(ReminderTest, ReadersPastTheEnd) {
  // Readers given an index outside the list return 0 or "" instead of failing.
  EXPECT_EQ(list.GetId(0), 0);
  EXPECT_EQ(list.GetNote(-1), "");
  EXPECT_EQ(list.GetNumber(5, rnYear), 0);
  EXPECT_EQ(list.GetFlag(5, rfEnabled), 0);
  EXPECT_EQ(list.GetKind(5), 0);
  list.SetFlag(5, rfEnabled, true); // nothing to do, no crash
}

// The file as another copy of the program (a sync tool's) left it while this
// list was open: merged by reminder id, never written over. Each case starts
// from Dentist (1), Gym (2) and Call mum (3) read by both sides; "there"
// changes and saves the file, then "here" changes and saves; the file then
// holds, in the order of their ids, "id:title" ("*" for one marked rung).
TEST_F(ReminderTest, AFileChangedByAnotherCopyIsMergedNotWrittenOver) {
  using TChange = std::function<void(TReminderList &)>;
  // Each change is a function that can be applied to either list.
  const auto retitle = [](int id, const std::string &title) {
    return [id, title](TReminderList &l) { l.Objects(l.IndexOfId(id))->SetTitle(title); };
  };
  const auto remove = [](int id) { return [id](TReminderList &l) { l.Delete(l.IndexOfId(id)); }; };
  const auto add = [](const std::string &title) {
    return [title](TReminderList &l) {
      l.AddReminder(rkDaily, title, "", false, 0, 1, 0, 9, 1, 6, 5, 2004, "", "");
    };
  };
  const TChange nothing = [](TReminderList &) {};
  // Added to the title of the copy that is kept from the other side.
  const std::string conflict = " (conflicting copy from another device)";
  // When both sides change one reminder, the file keeps "here"'s version under the id and adds
  // "there"'s with the suffix under a new id. When both add under id 4, "here"'s keeps 4 and
  // "there"'s moves to 5. A change on either side wins over a delete on the other. A rung mark set
  // "there" is kept.
  const struct {
    const char *name;
    TChange there, here;
    std::string holds;
  } kCases[] = {
      {"changed there only", retitle(2, "Gym at six"), nothing,
       "1:Dentist 2:Gym at six 3:Call mum"},
      {"changed here only", nothing, retitle(1, "Dentist at ten"),
       "1:Dentist at ten 2:Gym 3:Call mum"},
      {"changed on both sides alike", retitle(1, "Dentist"), retitle(1, "Dentist"),
       "1:Dentist 2:Gym 3:Call mum"},
      {"changed on both sides", retitle(1, "Dentist, Mon"), retitle(1, "Dentist, Tue"),
       "1:Dentist, Tue 2:Gym 3:Call mum 4:Dentist, Mon" + conflict},
      {"each side changed another", retitle(1, "Dentist, Mon"), retitle(3, "Call dad"),
       "1:Dentist, Mon 2:Gym 3:Call dad"},
      {"added on both sides under one id", add("Keys"), add("Taxes"),
       "1:Dentist 2:Gym 3:Call mum 4:Taxes 5:Keys"},
      {"deleted there", remove(2), nothing, "1:Dentist 3:Call mum"},
      {"deleted there, changed here", remove(2), retitle(2, "Gym at six"),
       "1:Dentist 2:Gym at six 3:Call mum"},
      {"deleted here, changed there", retitle(2, "Gym at six"), remove(2),
       "1:Dentist 2:Gym at six 3:Call mum"},
      {"deleted on both sides", remove(3), remove(3), "1:Dentist 2:Gym"},
      {"rang there", [](TReminderList &l) { l.MarkRung(l.IndexOfId(1)); }, retitle(3, "Call dad"),
       "1:Dentist* 2:Gym 3:Call dad"},
  };
  for (const auto &c : kCases) {
    TempDir dir;
    const std::string path = dir.File("rem.dat");
    {
      TReminderList start;
      start.Clock = &clock;
      for (const char *title : {"Dentist", "Gym", "Call mum"})
        start.AddReminder(rkDaily, title, "", false, 0, 1, 0, 9, 1, 6, 5, 2004, "", "");
      ASSERT_TRUE(start.SaveToFile(path));
    }
    TReminderList here, there;
    // Both sides read the same file before either one changes it.
    here.Clock = there.Clock = &clock;
    here.LoadFromFile(path);
    there.LoadFromFile(path);
    // "there" saves first, so "here"'s save meets a file changed since it was read and must merge.
    c.there(there);
    ASSERT_TRUE(there.SaveToFile(path)) << c.name;
    c.here(here);
    ASSERT_TRUE(here.SaveToFile(path)) << c.name;
    TReminderList file;
    file.Clock = &clock;
    file.LoadFromFile(path);
    // The map orders the entries by id, whatever order the file holds them in.
    std::map<int, std::string> byId;
    for (int i = 0; i < file.Count(); ++i)
      byId[file.GetId(i)] = file.Objects(i)->Title() + (file.GetFlag(i, rfRang) ? "*" : "");
    std::string holds;
    for (const auto &[id, title] : byId)
      holds += (holds.empty() ? "" : " ") + std::to_string(id) + ":" + title;
    EXPECT_EQ(holds, c.holds) << c.name;
    // Here shows what the file holds, and a second save changes nothing.
    EXPECT_EQ(here.Count(), file.Count()) << c.name;
    // After the merge "here" matches the file, so a further sync finds nothing to take in.
    EXPECT_TRUE(here.SameAsFile(path)) << c.name;
    EXPECT_FALSE(here.SyncWithFile(path)) << c.name;
  }
}

// A file that another copy left unreadable or damaged is not written over;
// one rewritten with the same reminders is no change; the minute's check
// takes a new reminder in and its alarm rings today.
TEST_F(ReminderTest, SyncWithFileTakesInWhatTheOtherCopyAdded) {
  TempDir dir;
  const std::string path = dir.File("rem.dat");
  Add(rkDaily, 9, 0, "Dentist");
  ASSERT_TRUE(list.SaveToFile(path));
  // Straight after its own save, the list finds nothing new in the file.
  EXPECT_FALSE(list.SyncWithFile(path)) << "as written";
  {
    TReminderList other;
    other.Clock = &clock;
    other.LoadFromFile(path);
    // Another list writes the same reminders again, and that still counts as no change.
    ASSERT_TRUE(other.SaveToFile(path)); // the same reminders, a new file
  }
  EXPECT_FALSE(list.SyncWithFile(path)) << "rewritten alike";
  {
    TReminderList other;
    other.Clock = &clock;
    other.LoadFromFile(path);
    other.AddReminder(rkDaily, "Lunch", "", false, 0, 1, 30, 12, 1, 6, 5, 2004, "", "");
    ASSERT_TRUE(other.SaveToFile(path));
  }
  // The reminder that the other list added is taken in, and today's alarms then include it.
  EXPECT_TRUE(list.SyncWithFile(path));
  EXPECT_EQ(list.Count(), 2);
  EXPECT_EQ(Keys(), "0900#1 1230#2") << "today's alarms rebuilt";

  // Cut short by the other copy: nothing is merged and nothing written.
  const std::string whole = dir.Read("rem.dat");
  // 900 bytes keep the first block and 100 bytes of the second.
  dir.Write("rem.dat", whole.substr(0, 900));
  const std::string cut = dir.Read("rem.dat");
  Add(rkDaily, 18, 0, "Gym");
  // The save is refused and the cut file keeps its bytes.
  EXPECT_FALSE(list.SaveToFile(path));
  EXPECT_EQ(dir.Read("rem.dat"), cut);
}

// Days on which the clocks change, in zones that change them: "now" is what
// the system clock shows in the zone at a given instant. A reminder is never
// lost (a time in the spring gap is found missed once the gap has passed) and
// one occurrence never rings twice (the repeated autumn hour shows its time
// twice). Ringing is what the organizer's timer does as each minute begins:
// every alarm of that minute not yet rung today rings and is marked rung.
class ReminderDaylightTest : public ::testing::Test {
protected:
  // No zone is set here; each case sets its own through UseZone.
  void SetUp() override {
    std::setlocale(LC_TIME, "C");
    list.Clock = &clock_;
  }
  void TearDown() override {
    env_.reset();
    ::tzset();
  }

  // "" when the zone is there (its offset in July is summerOffset seconds),
  // else why not: without tzdata TZ falls back to UTC without a word.
  std::string UseZone(const std::string &zone, long summerOffset) {
    // env_ is made only on the first call, so TearDown puts back the TZ from before any change,
    // not one set by an earlier case.
    if (!env_) env_.emplace();
    env_->Set("TZ", zone);
    ::tzset();
    std::tm july{};
    // In July Berlin is 7200 seconds ahead of UTC and New York 14400 behind, so an offset of 0
    // shows that the zone was not found.
    const std::time_t instant = Instant("2024-07-01 12:00:00");
    ::localtime_r(&instant, &july);
    if (july.tm_gmtoff != summerOffset)
      return zone + " is unknown here (tzdata is not installed; scripts/bootstrap installs it)";
    return "";
  }
  // timegm reads the text as UTC, whatever TZ says.
  static std::time_t Instant(const std::string &utc) {
    std::tm tm{};
    ::strptime(utc.c_str(), "%Y-%m-%d %H:%M:%S", &tm);
    return ::timegm(&tm);
  }
  // The one place that sets the clock the list reads.
  void SetNow(const std::string &utc) {
    // The UTC instant becomes the zone's wall-clock time. In autumn two instants an hour apart
    // show the same local time, and in spring one local hour never shows.
    const std::time_t instant = Instant(utc);
    std::tm local{};
    ::localtime_r(&instant, &local);
    clock_.Set(EncodeDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday) +
               EncodeTime(local.tm_hour, local.tm_min, local.tm_sec));
  }
  std::string LocalText() const {
    int hour = 0, minute = 0, second = 0;
    DecodeTime(clock_.Now(), hour, minute, second);
    return IntToStrPadded(hour, 2) + ":" + IntToStrPadded(minute, 2);
  }
  // The minute begins: rings what is due and says what rang.
  std::string Tick() {
    int hour = 0, minute = 0, second = 0;
    DecodeTime(clock_.Now(), hour, minute, second);
    const std::string key = IntToStrPadded(hour, 2) + IntToStrPadded(minute, 2);
    std::vector<int> due;
    int index = 0;
    if (list.AlarmList().Find(key, index))
      for (; index < list.AlarmList().Count() && list.AlarmList().Strings(index) == key; ++index)
        if (!list.AlarmList().Objects(index)->Rang)
          due.push_back(list.AlarmList().Objects(index)->ReminderId);
    // Ids are gathered first and marked rung after the walk, so the walk reads an alarm list that
    // the marking has not changed.
    std::string rang;
    for (const int id : due) {
      list.MarkRung(list.IndexOfId(id));
      rang += (rang.empty() ? "" : ",") + std::to_string(id);
    }
    // "-" when nothing rang, so every step in the log has an entry.
    return rang.empty() ? "-" : rang;
  }
  // "-" when nothing is missed.
  std::string MissedIds() const {
    std::string ids;
    for (const TReminderItem *item : list.MissedList())
      ids += (ids.empty() ? "" : ",") + std::to_string(item->Block.Id);
    return ids.empty() ? "-" : ids;
  }

  TReminderList list;

private:
  // Private, so SetNow is the only way to move it.
  TQVManualClock clock_;
  std::optional<ScopedEnv> env_;
};

TEST_F(ReminderDaylightTest, ClockChangesNeitherLoseNorRepeatAnOccurrence) {
  // Steps: "R" rebuilds the day (loading, midnight, a clock change), "T" is a
  // minute beginning. Each step logs the local time and what it found: the
  // missed reminders after R, the reminders rung by T.
  struct Step {
    char action;
    const char *utc;
  };
  struct Reminder {
    int kind, hour, minute, weekday, day, month, year;
  };
  // In the first case, 23:00:30 UTC is 00:00:30 local and nothing is missed. 01:59 CET and then
  // 03:00 CEST ring nothing, because 02:30 never shows. The rebuilds at 03:00 and 05:00 both find
  // reminder 1 missed.
  struct Case {
    const char *name;
    const char *zone;
    std::vector<Reminder> reminders; // ids 1, 2, ...
    // Each step sets the clock to its instant first, then rebuilds or ticks.
    std::vector<Step> steps;
    // In the autumn, 00:30 UTC is 02:30 CEST and rings the daily reminder. 01:30 UTC is 02:30 CET,
    // and the same reminder does not ring again. The hourly reminder does ring at both 02:30s,
    // once for each real hour.
    const char *log;
  };
  // Berlin: 2024-03-31 02:00 CET becomes 03:00 CEST at 01:00 UTC; 2024-10-27
  // 03:00 CEST becomes 02:00 CET at 01:00 UTC, so 02:00-03:00 comes twice.
  // New York: 2024-03-10 02:00 EST becomes 03:00 EDT at 07:00 UTC; 2024-11-03
  // 02:00 EDT becomes 01:00 EST at 06:00 UTC, so 01:00-02:00 comes twice.
  // All four days are Sundays (weekday 1).
  const Case cases[] = {
      {"berlin_spring_gap_daily_found_missed_after_the_gap",
       "Europe/Berlin",
       {{rkDaily, 2, 30, 1, 1, 1, 2000}},
       {{'R', "2024-03-30 23:00:30"},
        {'T', "2024-03-31 00:59:00"},
        {'T', "2024-03-31 01:00:00"},
        {'R', "2024-03-31 01:00:30"},
        {'R', "2024-03-31 03:00:00"}},
       "R 00:00 - | T 01:59 - | T 03:00 - | R 03:00 1 | R 05:00 1"},
      {"berlin_spring_gap_once_found_missed_after_the_gap",
       "Europe/Berlin",
       {{rkOnce, 2, 30, 1, 31, 3, 2024}, {rkOnce, 3, 0, 1, 31, 3, 2024}},
       {{'R', "2024-03-30 23:00:30"}, {'T', "2024-03-31 01:00:00"}, {'R', "2024-03-31 01:00:30"}},
       "R 00:00 - | T 03:00 2 | R 03:00 1"},
      {"berlin_autumn_repeat_daily_rings_once",
       "Europe/Berlin",
       {{rkDaily, 2, 30, 1, 1, 1, 2000}},
       {{'R', "2024-10-26 22:00:30"},
        {'T', "2024-10-27 00:30:00"},
        {'T', "2024-10-27 01:30:00"},
        {'R', "2024-10-27 01:45:00"}},
       "R 00:00 - | T 02:30 1 | T 02:30 - | R 02:45 -"},
      {"berlin_autumn_repeat_rebuilt_between_the_two_hours",
       "Europe/Berlin",
       {{rkOnce, 2, 30, 1, 27, 10, 2024}},
       {{'R', "2024-10-26 22:00:30"},
        {'T', "2024-10-27 00:30:00"},
        {'R', "2024-10-27 01:10:00"},
        {'T', "2024-10-27 01:30:00"}},
       "R 00:00 - | T 02:30 1 | R 02:10 - | T 02:30 -"},
      {"berlin_daily_rings_the_day_before_and_on_both_change_days",
       "Europe/Berlin",
       {{rkDaily, 2, 30, 1, 1, 1, 2000}},
       {{'R', "2024-10-25 22:00:30"},
        {'T', "2024-10-26 00:30:00"},
        {'R', "2024-10-26 22:00:30"},
        {'T', "2024-10-27 00:30:00"},
        {'T', "2024-10-27 01:30:00"},
        {'R', "2024-10-27 23:00:30"},
        {'T', "2024-10-28 01:30:00"}},
       "R 00:00 - | T 02:30 1 | R 00:00 - | T 02:30 1 | T 02:30 - | R 00:00 - | T 02:30 1"},
      {"berlin_hourly_rings_each_real_hour",
       "Europe/Berlin",
       {{rkHourly, 0, 30, 1, 1, 1, 2000}},
       {{'R', "2024-03-30 23:00:30"}, // spring: 02:30 does not exist
        {'T', "2024-03-31 00:30:00"},
        {'T', "2024-03-31 01:30:00"},
        {'R', "2024-10-26 22:00:30"}, // autumn: 02:30 comes twice, an hour apart
        {'T', "2024-10-26 23:30:00"},
        {'T', "2024-10-27 00:30:00"},
        {'T', "2024-10-27 01:30:00"},
        {'T', "2024-10-27 02:30:00"}},
       "R 00:00 - | T 01:30 1 | T 03:30 1 | R 00:00 - | T 01:30 1 | T 02:30 1 | T 02:30 1 | "
       "T 03:30 1"},
      {"new_york_weekly_sunday_across_both_changes",
       "America/New_York",
       {{rkWeekly, 2, 30, 1, 1, 1, 2000}, {rkWeekly, 1, 30, 1, 1, 1, 2000}},
       {{'R', "2024-03-03 05:00:30"}, // the Sunday before: both ring
        {'T', "2024-03-03 06:30:00"},
        {'T', "2024-03-03 07:30:00"},
        {'R', "2024-03-10 05:00:30"}, // spring: 02:30 never shows
        {'T', "2024-03-10 06:30:00"},
        {'T', "2024-03-10 07:00:00"},
        {'R', "2024-03-10 07:01:00"},
        {'R', "2024-11-03 04:00:30"}, // autumn: 01:30 shows twice
        {'T', "2024-11-03 05:30:00"},
        {'T', "2024-11-03 06:30:00"},
        {'T', "2024-11-03 07:30:00"}},
       "R 00:00 - | T 01:30 2 | T 02:30 1 | R 00:00 - | T 01:30 2 | T 03:00 - | R 03:01 1 | "
       "R 00:00 - | T 01:30 2 | T 01:30 - | T 02:30 1"},
      {"new_york_missed_when_started_after_the_spring_gap",
       "America/New_York",
       {{rkDaily, 2, 30, 1, 1, 1, 2000},
        {rkDaily, 3, 30, 1, 1, 1, 2000},
        {rkOnce, 5, 0, 1, 10, 3, 2024}},
       {{'R', "2024-03-10 08:00:00"}, {'T', "2024-03-10 09:00:00"}},
       "R 04:00 1,2 | T 05:00 3"},
      {"berlin_missed_when_started_in_the_repeated_hour",
       "Europe/Berlin",
       {{rkDaily, 2, 5, 1, 1, 1, 2000}, {rkDaily, 2, 30, 1, 1, 1, 2000}},
       // Started at the second 02:10: 02:05 has passed, 02:30 comes once more.
       {{'R', "2024-10-27 01:10:00"}, {'T', "2024-10-27 01:30:00"}},
       "R 02:10 1 | T 02:30 2"},
  };
  // Both zones are checked before any case runs, so a missing zone is reported through
  // QV_SKIP_OR_FAIL_IN_CI and not as a failing case.
  for (const char *zone : {"Europe/Berlin", "America/New_York"}) {
    const std::string missing = UseZone(zone, std::string(zone) == "Europe/Berlin" ? 7200 : -14400);
    if (!missing.empty()) QV_SKIP_OR_FAIL_IN_CI(missing);
  }
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    // Each case sets its own zone again, since the check above leaves the last zone set.
    ASSERT_EQ(UseZone(c.zone, std::string(c.zone) == "Europe/Berlin" ? 7200 : -14400), "");
    // An empty list restarts the ids at 1.
    list.Clear();
    // The clock is set to the first step before the reminders are added, so they are added at the
    // case's starting time.
    SetNow(c.steps.front().utc);
    for (const Reminder &r : c.reminders)
      list.AddReminder(r.kind, "T", "", false, 0, 1, r.minute, r.hour, r.weekday, r.day, r.month,
                       r.year, "", "");
    std::string log;
    for (const Step &step : c.steps) {
      SetNow(step.utc);
      // Each entry holds the step letter, the local time after setting the clock, and then what
      // was found.
      log += std::string(log.empty() ? "" : " | ") + step.action + " " + LocalText() + " ";
      if (step.action == 'R') {
        list.RebuildToday();
        log += MissedIds();
      } else {
        log += Tick();
      }
    }
    EXPECT_EQ(log, c.log);
  }
}

TEST(ReminderClock, NowFollowsTheTimeZone) {
  ScopedEnv env;
  env.Set("TZ", "UTC0");
  ::tzset();
  // Taken under UTC, then again under a zone five and a half hours ahead.
  const double utc = NowLocal();
  env.Set("TZ", "IST-5:30");
  ::tzset();
  const double india = NowLocal();
  env.Set("TZ", "UTC0");
  ::tzset();
  // The difference in days times 24 gives hours. The range around 5.5 allows for the time that
  // passes between the two calls.
  const double hours = (india - utc) * 24;
  EXPECT_GT(hours, 5.49);
  EXPECT_LT(hours, 5.6);
}

} // namespace
