// The alarm schedule driven as the clock window drives it: a tick each second
// that looks for jumps of the wall clock, the minute and day events, rem.dat
// saves counted on disk; the clock set back and forward, a sleep over
// midnight, and the days the clocks change in a real time zone.
#include "organizer/core/AlarmSchedule.h"

#include "foundation/QVClock.h"
#include "foundation/QVDates.h"
#include "foundation/QVHost.h"
#include "foundation/QVStrings.h"
#include "organizer/core/ReminderList.h"
#include "organizer/core/SkinReminders.h"
#include "testsupport/TestSupport.h"

#include <gtest/gtest.h>

#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <clocale>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

namespace {

std::time_t Instant(const std::string &utc) {
  std::tm tm{};
  ::strptime(utc.c_str(), "%Y-%m-%d %H:%M:%S", &tm);
  return ::timegm(&tm);
}

// The system's clocks in the zone of TZ at a chosen instant: the wall clock
// is the instant shown in local time; the steady clock moves with it, except
// when the wall clock is set or the machine sleeps.
class TZoneClock final : public TQVClock {
public:
  double Now() const override {
    std::tm local{};
    ::localtime_r(&utc_, &local);
    return EncodeDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday) +
           EncodeTime(local.tm_hour, local.tm_min, local.tm_sec);
  }
  std::int64_t SteadyMs() const override { return steadyMs_; }
  void Set(const std::string &utc) { utc_ = Instant(utc); }
  void Advance(int seconds) {
    utc_ += seconds;
    steadyMs_ += std::int64_t{seconds} * 1000;
  }
  std::time_t Utc() const { return utc_; }

private:
  std::time_t utc_ = 0;
  std::int64_t steadyMs_ = 123456;
};

// Counts the renames that complete a save of one file in a folder.
class TSaveCounter {
public:
  TSaveCounter(const std::string &folder, std::string name) : name_(std::move(name)) {
    fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd_ >= 0) ::inotify_add_watch(fd_, folder.c_str(), IN_MOVED_TO | IN_CLOSE_WRITE);
  }
  ~TSaveCounter() {
    if (fd_ >= 0) ::close(fd_);
  }
  TSaveCounter(const TSaveCounter &) = delete;
  TSaveCounter &operator=(const TSaveCounter &) = delete;
  bool Ok() const { return fd_ >= 0; }
  int Saves() {
    alignas(inotify_event) char buffer[8192];
    for (;;) {
      const ssize_t n = ::read(fd_, buffer, sizeof buffer);
      if (n <= 0) break;
      for (ssize_t at = 0; at < n;) {
        const auto *event = reinterpret_cast<const inotify_event *>(buffer + at);
        // A save writes a temporary file and renames it over the old one.
        if ((event->mask & IN_MOVED_TO) && event->len && name_ == event->name) ++saves_;
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      }
    }
    return saves_;
  }

private:
  std::string name_;
  int fd_ = -1;
  int saves_ = 0;
};

std::string HourMinute(double now) {
  int hour = 0, minute = 0, second = 0;
  DecodeTime(now, hour, minute, second);
  return IntToStrPadded(hour, 2) + ":" + IntToStrPadded(minute, 2);
}

// One run of the organizer: the reminder list, the schedule and the clock
// timer's events, with a log of what rang at which local time.
class TProgram {
public:
  explicit TProgram(TZoneClock &clock, const std::string &dataDir)
      : saves(dataDir, "rem.dat"), schedule(list, clock), clock_(clock) {
    schedule.FileName = dataDir + "rem.dat";
    schedule.OnShowAlarm = [this](const std::string &title, const std::string &note, int snooze,
                                  bool loop, const std::string &sound) {
      EXPECT_EQ(snooze, 300000);
      Log(title + (loop ? " loop" : "") + (sound.empty() ? "" : " " + sound) +
          (note.empty() ? "" : " [" + note + "]"));
    };
    schedule.OnOpenRunFile = [this](const std::string &file) { Log("open " + file); };
  }

  void Log(const std::string &what) {
    log += (log.empty() ? "" : ", ") + HourMinute(clock_.Now()) + " " + what;
  }
  void StartAt(const std::string &utc) {
    clock_.Set(utc);
    list.RebuildToday(); // as loading the file does
    lastMinute_ = MinuteNow();
    schedule.Start();
  }
  // One tick of the clock timer: the jump check, then the day and minute
  // events when the minute changed.
  void Tick() {
    schedule.CheckClockJump();
    const int minute = MinuteNow();
    if (minute == lastMinute_) return;
    lastMinute_ = minute;
    if (minute == 0) schedule.ClockTimerDay();
    schedule.ClockTimerMinute();
  }
  void RunUntil(const std::string &utc) {
    const std::time_t end = Instant(utc);
    while (clock_.Utc() < end) {
      clock_.Advance(1);
      Tick();
    }
  }
  // The machine sleeps: the steady clock stands still.
  void SleepUntil(const std::string &utc) {
    clock_.Set(utc);
    Tick();
  }
  void SetClock(const std::string &utc) {
    clock_.Set(utc);
    Tick();
  }
  // The titles of the reminders marked rung in rem.dat on disk.
  std::string RangOnDisk() {
    TReminderList saved;
    saved.Clock = &clock_;
    saved.LoadFromFile(schedule.FileName);
    std::string titles;
    for (int i = 0; i < saved.Count(); ++i)
      if (saved.GetFlag(i, rfRang)) titles += saved.Objects(i)->Title();
    return titles;
  }

  std::string log;
  TSaveCounter saves;
  TReminderList list;
  TAlarmSchedule schedule;

private:
  int MinuteNow() const {
    int hour = 0, minute = 0, second = 0;
    DecodeTime(clock_.Now(), hour, minute, second);
    return hour * 60 + minute;
  }
  TZoneClock &clock_;
  int lastMinute_ = -1;
};

struct TReminderSpec {
  const char *title;
  int kind, hour, minute;
  int weekday = 1, day = 1, month = 1, year = 2000;
  const char *runFile = "";
  bool loop = false;
  const char *sound = "";
};

struct TStep {
  char
      action; // S start, R run until, J set the clock, Z sleep until, M minute event, T time change
  const char *utc;
};

struct TCase {
  const char *name;
  const char *zone;
  std::vector<TReminderSpec> reminders;
  std::vector<TStep> steps;
  const char *log; // what rang, at which local time
  int saves;       // rem.dat written this often
  const char *rangOnDisk;
};

class AlarmScheduleTest : public ::testing::Test {
protected:
  void SetUp() override { std::setlocale(LC_TIME, "C"); }
  void TearDown() override {
    env_.reset();
    ::tzset();
  }
  // "" when the zone is there, else why it is not.
  std::string UseZone(const std::string &zone) {
    if (!env_) env_.emplace();
    env_->Set("TZ", zone);
    ::tzset();
    if (zone == "UTC0") return "";
    std::tm july{};
    const std::time_t instant = Instant("2024-07-01 12:00:00");
    ::localtime_r(&instant, &july);
    if (july.tm_gmtoff == 0)
      return zone + " is unknown here (tzdata is not installed; scripts/bootstrap installs it)";
    return "";
  }

  void Run(const TCase &c) {
    SCOPED_TRACE(c.name);
    const std::string missing = UseZone(c.zone);
    if (!missing.empty()) QV_SKIP_OR_FAIL_IN_CI(missing);
    TempDir dir;
    TZoneClock clock;
    clock.Set(c.steps.front().utc);
    TProgram program(clock, dir.Path());
    ASSERT_TRUE(program.saves.Ok());
    for (const TReminderSpec &r : c.reminders)
      program.list.AddReminder(r.kind, r.title, r.sound, r.loop, 0, 1, r.minute, r.hour, r.weekday,
                               r.day, r.month, r.year, r.runFile, "");
    for (const TStep &step : c.steps) {
      switch (step.action) {
      case 'S':
        program.StartAt(step.utc);
        break;
      case 'R':
        program.RunUntil(step.utc);
        break;
      case 'J':
        program.SetClock(step.utc);
        break;
      case 'Z':
        program.SleepUntil(step.utc);
        break;
      case 'M':
        program.schedule.ClockTimerMinute();
        break;
      case 'T':
        program.schedule.TimeChanged();
        break;
      default:
        FAIL() << "unknown step " << step.action;
      }
    }
    EXPECT_EQ(program.log, c.log);
    EXPECT_EQ(program.saves.Saves(), c.saves);
    EXPECT_EQ(program.RangOnDisk(), c.rangOnDisk);
  }

private:
  std::optional<ScopedEnv> env_;
};

// 2024-05-14 is a Tuesday.
TEST_F(AlarmScheduleTest, RingingInUniversalTime) {
  const TCase cases[] = {
      {"two_reminders_in_one_minute_ring_in_list_order_and_save_once",
       "UTC0",
       {{"A", rkDaily, 7, 5}, {"B", rkOnce, 7, 5, 1, 14, 5, 2024}, {"C", rkDaily, 7, 6}},
       {{'S', "2024-05-14 07:04:30"}, {'R', "2024-05-14 07:05:50"}},
       "07:05 A, 07:05 B",
       1,
       "AB"},
      {"what_the_window_is_given",
       "UTC0",
       {{"Tea", rkDaily, 7, 5, 1, 1, 1, 2000, "", true, "1.wav"}},
       {{'S', "2024-05-14 07:04:30"}, {'R', "2024-05-14 07:06:00"}},
       "07:05 Tea loop 1.wav",
       1,
       "Tea"},
      {"missed_at_start_ring_at_once_hourly_never",
       "UTC0",
       {{"A", rkDaily, 9, 0},
        {"H", rkHourly, 0, 30},
        {"B", rkOnce, 9, 30, 1, 14, 5, 2024},
        {"W", rkWeekly, 9, 0, 4}, // Wednesday: not today
        {"C", rkDaily, 11, 0}},
       {{'S', "2024-05-14 10:00:00"}, {'R', "2024-05-14 11:00:30"}},
       "10:00 A, 10:00 B, 10:30 H, 11:00 C",
       3,
       "AHBC"},
      {"run_file_opens_instead_of_a_window_and_is_marked_rung",
       "UTC0",
       {{"F", rkDaily, 7, 5, 1, 1, 1, 2000, "/tmp/agenda.txt"}},
       {{'S', "2024-05-14 07:04:30"}, {'R', "2024-05-14 07:06:00"}},
       "07:05 open /tmp/agenda.txt",
       1,
       "F"},
      {"a_minute_or_a_time_change_seen_twice_rings_nothing_twice",
       "UTC0",
       {{"A", rkDaily, 7, 5}, {"H", rkHourly, 0, 5}},
       {{'S', "2024-05-14 07:04:30"},
        {'R', "2024-05-14 07:05:10"},
        {'M', ""},
        {'T', ""},
        {'M', ""},
        {'R', "2024-05-14 07:05:40"}},
       "07:05 A, 07:05 H",
       1,
       "AH"},
      {"clock_set_back_repeats_nothing",
       "UTC0",
       {{"D", rkDaily, 10, 15}, {"H", rkHourly, 0, 15}, {"O", rkOnce, 10, 20, 1, 14, 5, 2024}},
       {{'S', "2024-05-14 10:00:00"},
        {'R', "2024-05-14 10:40:00"},
        {'J', "2024-05-14 10:10:00"},
        {'R', "2024-05-14 11:16:00"}},
       "10:15 D, 10:15 H, 10:20 O, 11:15 H",
       3,
       "DHO"},
      {"clock_set_forward_rings_the_skipped_once",
       "UTC0",
       {{"E", rkDaily, 9, 0},
        {"D", rkDaily, 10, 15},
        {"H", rkHourly, 0, 15},
        {"O", rkOnce, 10, 20, 1, 14, 5, 2024},
        {"F", rkDaily, 10, 40},
        {"L", rkDaily, 10, 45}},
       {{'S', "2024-05-14 10:00:00"},
        {'R', "2024-05-14 10:10:00"},
        {'J', "2024-05-14 10:40:10"},
        {'R', "2024-05-14 11:16:00"}},
       "10:00 E, 10:40 D, 10:40 O, 10:40 F, 10:45 L, 11:15 H",
       4,
       "EDHOFL"},
      {"sleep_over_midnight_rings_each_skipped_reminder_once",
       "UTC0",
       {{"N", rkDaily, 23, 0}, {"M", rkDaily, 7, 0}, {"Y", rkOnce, 23, 30, 1, 14, 5, 2024}},
       {{'S', "2024-05-14 22:00:00"}, {'Z', "2024-05-15 08:00:00"}, {'R', "2024-05-15 23:00:30"}},
       "22:00 M, 08:00 N, 08:00 M, 08:00 Y, 23:00 N",
       3,
       "NMY"},
      {"clock_set_back_over_midnight_repeats_nothing",
       "UTC0",
       {{"A", rkDaily, 0, 5}, {"B", rkDaily, 23, 55}},
       {{'S', "2024-05-14 23:50:00"},
        {'R', "2024-05-15 00:10:00"},
        {'J', "2024-05-14 23:50:00"},
        {'R', "2024-05-15 00:10:00"}},
       "23:50 A, 23:55 B, 00:05 A",
       3,
       "AB"},
      {"midnight_reminder_rings_once_through_the_day_event",
       "UTC0",
       {{"Z", rkDaily, 0, 0}, {"W", rkWeekly, 0, 0, 4}},
       {{'S', "2024-05-14 23:59:00"}, {'R', "2024-05-15 00:01:00"}},
       "23:59 Z, 00:00 Z, 00:00 W",
       2,
       "ZW"},
  };
  for (const TCase &c : cases)
    Run(c);
}

// Berlin: 2024-03-31 02:00 CET becomes 03:00 CEST at 01:00 UTC; 2024-10-27
// 03:00 CEST becomes 02:00 CET at 01:00 UTC, so 02:00-03:00 shows twice.
// New York: 2024-11-03 02:00 EDT becomes 01:00 EST at 06:00 UTC.
TEST_F(AlarmScheduleTest, RingingOnTheDaysTheClocksChange) {
  const TCase cases[] = {
      {"berlin_autumn_daily_once_hourly_each_real_hour",
       "Europe/Berlin",
       {{"D", rkDaily, 2, 30}, {"H", rkHourly, 0, 30}},
       {{'S', "2024-10-26 23:00:00"}, {'R', "2024-10-27 03:00:00"}},
       "01:30 H, 02:30 D, 02:30 H, 02:30 H, 03:30 H",
       4,
       "DH"},
      {"berlin_spring_gap_rings_at_the_change",
       "Europe/Berlin",
       {{"D", rkDaily, 2, 30}, {"H", rkHourly, 0, 30}, {"A", rkDaily, 3, 0}},
       {{'S', "2024-03-30 23:45:00"}, {'R', "2024-03-31 02:00:00"}},
       "01:30 H, 03:00 D, 03:00 A, 03:30 H",
       3,
       "DHA"},
      {"new_york_autumn_once_in_the_repeated_hour",
       "America/New_York",
       {{"O", rkOnce, 1, 40, 1, 3, 11, 2024}, {"W", rkWeekly, 1, 10, 1}},
       {{'S', "2024-11-03 05:00:00"}, {'R', "2024-11-03 07:00:00"}},
       "01:10 W, 01:40 O",
       2,
       "OW"},
  };
  for (const TCase &c : cases)
    Run(c);
}

// Ringing reminders show windows, and the messages processed between two
// missed ones may ring, edit or delete others.
class AlarmScheduleHostTest : public ::testing::Test {
protected:
  void SetUp() override {
    std::setlocale(LC_TIME, "C");
    env_.emplace();
    env_->Set("TZ", "UTC0");
    ::tzset();
    clock_.Set("2024-05-14 10:00:00");
  }
  void TearDown() override {
    env_.reset();
    ::tzset();
  }
  int Add(const std::string &title, int hour, int minute) {
    return program_.list.AddReminder(rkDaily, title, "", false, 0, 1, minute, hour, 1, 1, 1, 2000,
                                     "", "");
  }
  std::optional<ScopedEnv> env_;
  TQVHostRestorer host_;
  TempDir dir_;
  TZoneClock clock_;
  TProgram program_{clock_, dir_.Path()};
};

TEST_F(AlarmScheduleHostTest, MessagesBetweenMissedRemindersMayDeleteTheNext) {
  Add("A", 8, 0);
  Add("B", 8, 30);
  Add("C", 9, 0);
  int pumps = 0;
  Host().ProcessMessages = [&] {
    ++pumps;
    const int b = program_.list.IndexOfId(2);
    if (b >= 0) program_.list.Delete(b); // the user deletes B while A rings
  };
  program_.StartAt("2024-05-14 10:00:00");
  EXPECT_EQ(program_.log, "10:00 A, 10:00 C");
  EXPECT_EQ(pumps, 2);
  EXPECT_EQ(program_.saves.Saves(), 1);
}

TEST_F(AlarmScheduleHostTest, AMinuteEventBetweenMissedRemindersRingsNothingTwice) {
  Add("A", 8, 0);
  Add("B", 9, 0);
  Add("N", 10, 1);
  Host().ProcessMessages = [&] {
    clock_.Advance(60);
    program_.Tick(); // 10:01 comes while the missed ones ring
  };
  program_.StartAt("2024-05-14 10:00:30");
  EXPECT_EQ(program_.log, "10:00 A, 10:01 N, 10:01 B");
  EXPECT_EQ(program_.saves.Saves(), 2);
}

TEST_F(AlarmScheduleHostTest, AWindowThatFailsStopsNeitherTheOthersNorTheSave) {
  Add("A", 10, 5);
  Add("B", 10, 5);
  const TShowAlarmEvent show = program_.schedule.OnShowAlarm;
  program_.schedule.OnShowAlarm = [&](const std::string &title, const std::string &note, int snooze,
                                      bool loop, const std::string &sound) {
    show(title, note, snooze, loop, sound);
    if (title == "A") throw std::runtime_error("no window");
  };
  program_.StartAt("2024-05-14 10:04:30");
  clock_.Advance(30);
  EXPECT_THROW(program_.Tick(), std::runtime_error);
  EXPECT_EQ(program_.log, "10:05 A, 10:05 B");
  EXPECT_EQ(program_.saves.Saves(), 1);
  EXPECT_EQ(program_.RangOnDisk(), "AB");
}

TEST_F(AlarmScheduleHostTest, AChangedReminderRingsAgain) {
  const int id = Add("A", 10, 5);
  program_.StartAt("2024-05-14 10:04:30");
  program_.RunUntil("2024-05-14 10:06:00");
  // Edited after it rang: it counts as new, and the clock set back rings it.
  program_.list.UpdateReminder(id, rkDaily, "", false, 0, 0, 5, 10, 1, 1, 1, 2000, "", "", "A2");
  program_.SetClock("2024-05-14 10:04:00");
  program_.RunUntil("2024-05-14 10:06:00");
  EXPECT_EQ(program_.log, "10:05 A, 10:05 A2");
}

TEST_F(AlarmScheduleHostTest, SkinRemindersAreDrivenAlongside) {
  PrivateHome home;
  TSkinReminders skin;
  skin.Clock = &clock_;
  skin.RegPath = "Software\\Quorvane\\Test";
  TRemItem atStart;
  atStart.RegID = 1;
  atStart.DisplayName = "welcome";
  atStart.ExtSchedule = schxStart;
  TRemItem timed;
  timed.RegID = 2;
  timed.DisplayName = "tip";
  timed.Schedule = schDaily;
  timed.Hour = 10;
  timed.Min = 5;
  skin.Reminders = {atStart, timed};
  skin.OnStartReminder = [&](TSkinReminders &, const TRemItem &item) {
    program_.Log("skin " + item.DisplayName);
  };
  program_.schedule.SkinRem = &skin;
  Add("A", 10, 5);
  clock_.Set("2024-05-14 10:04:30");
  skin.SkinLoaded();
  program_.StartAt("2024-05-14 10:04:30");
  program_.RunUntil("2024-05-14 10:06:00");
  program_.SetClock("2024-05-14 10:04:00"); // set back: neither starts again
  program_.RunUntil("2024-05-14 10:06:00");
  EXPECT_EQ(program_.log, "10:04 skin welcome, 10:05 skin tip, 10:05 A");
}

TEST_F(AlarmScheduleHostTest, RunFilesOpenThroughTheDesktopWithoutAWindow) {
  // The desktop's opener records what it was asked to open.
  const std::string opener =
      dir_.Write("opener", "#!/bin/sh\necho \"$1\" >> " + dir_.File("opened.tmp") + "\nmv " +
                               dir_.File("opened.tmp") + " " + dir_.File("opened") + "\n");
  ASSERT_EQ(::chmod(opener.c_str(), 0755), 0);
  env_->Set("QUORVANE_OPENER", opener);
  program_.schedule.OnOpenRunFile = nullptr;
  program_.list.AddReminder(rkDaily, "F", "", false, 0, 0, 5, 10, 1, 1, 1, 2000,
                            dir_.File("agenda.txt"), "");
  program_.StartAt("2024-05-14 10:04:30");
  program_.RunUntil("2024-05-14 10:05:10");
  for (int i = 0; i < 500 && !std::filesystem::exists(dir_.File("opened")); ++i)
    ::usleep(10000);
  EXPECT_EQ(dir_.Read("opened"), dir_.File("agenda.txt") + "\n");
  EXPECT_EQ(program_.log, ""); // no window
  EXPECT_EQ(program_.RangOnDisk(), "F");
  // An opener that cannot start changes nothing for the schedule.
  env_->Set("QUORVANE_OPENER", dir_.File("no-such-opener"));
  program_.list.AddReminder(rkDaily, "G", "", false, 0, 0, 6, 10, 1, 1, 1, 2000, "/nowhere", "");
  program_.RunUntil("2024-05-14 10:06:10");
  EXPECT_EQ(program_.RangOnDisk(), "FG");
}

} // namespace
