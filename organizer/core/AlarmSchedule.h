// Makes reminders ring: the alarms of each minute, the reminders missed while
// the program was not running, the day's change, and a jump of the wall clock
// (the time set by hand, a wake from sleep, a daylight-saving change).
//
// How the program drives it, all on the window thread:
//   - once at start-up, after the reminder list is loaded: Start();
//   - at every tick of the clock timer (about once a second): CheckClockJump();
//   - at the timer's minute event: ClockTimerMinute(); at its day event:
//     ClockTimerDay();
//   - when told by other means that the system time changed: TimeChanged().
// Each of these may be called more often than needed: no occurrence of a
// reminder rings twice, however the calls interleave.
//
// Ringing a reminder opens its run file (OnOpenRunFile) or shows an alarm
// window (OnShowAlarm), and marks it rung; after the reminders of one event
// have rung, rem.dat is saved once. A list whose file did not read whole
// (FileState not Whole) refuses that save without asking anyone, so a damaged
// file is neither cut down nor a question at every ring; the marks in memory
// still keep each occurrence to one ring.
//
// Occurrences. An occurrence is a reminder's time on one day (wall-clock date,
// hour and minute). One rings at most once:
//   - a daily, weekly, monthly, yearly or one-time reminder that rang for a
//     day does not ring for that day again, nor for an earlier day (the clock
//     set back over midnight);
//   - an hourly reminder does not ring again at a wall-clock minute at which it
//     rang less than 50 minutes of real time before. So setting the clock back
//     repeats nothing, while the hour that the autumn change shows twice is
//     two real hours and rings twice, as the reminder list's alarms have it.
// When the wall clock jumps forward, every reminder with an occurrence in the
// skipped minutes rings once (for its latest one); the day's rebuild also
// rings the reminders missed earlier today, as at start-up. Hourly reminders
// keep to their hours: a skipped hour is not made up, as one missed while the
// program was not running is not (and the spring change's missing hour is
// no real hour).
#pragma once

#include "foundation/QVClock.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class TReminderList;
class TReminderItem;
class TSkinReminders;

// The snooze interval every alarm window is given: five minutes.
inline constexpr int kAlarmSnoozeInterval = 300000;

// ShowAlarm's arguments: the reminder's title, its note (RTF), the snooze
// interval in milliseconds, whether the sound loops, and the sound file name
// relative to the data directory (empty: no sound of its own).
using TShowAlarmEvent =
    std::function<void(const std::string &title, const std::string &note, int snoozeInterval,
                       bool loopSound, const std::string &soundFile)>;
using TOpenRunFileEvent = std::function<void(const std::string &runFile)>;

class TAlarmSchedule {
public:
  // The schedule and the reminder list read the time from clock (the list's
  // Clock is set to it). Both must outlive the schedule.
  TAlarmSchedule(TReminderList &reminders, const TQVClock &clock);
  ~TAlarmSchedule();
  TAlarmSchedule(const TAlarmSchedule &) = delete;
  TAlarmSchedule &operator=(const TAlarmSchedule &) = delete;

  // rem.dat, saved after reminders rang; empty: never saved.
  std::string FileName;
  // Empty: nothing is shown (the reminder is still marked rung).
  TShowAlarmEvent OnShowAlarm;
  // Empty: the file is opened with the desktop's handler.
  TOpenRunFileEvent OnOpenRunFile;
  // The skin's reminders, driven beside the user's; may stay null.
  TSkinReminders *SkinRem = nullptr;

  // Start-up: the skin reminders that start with the program, then the
  // reminders missed earlier today.
  void Start();
  // The minute event: a jump not yet noticed is handled first; then every
  // alarm of the current hour and minute rings. When the day changed without a
  // day event (the timer was held up over midnight), the day's change is
  // handled first.
  void ClockTimerMinute();
  // The day event: both lists rebuild the day, then as TimeChanged.
  void ClockTimerDay();
  // The system time changed: both lists rebuild the day, then the missed
  // reminders ring (and those due in the minutes skipped since the last call,
  // when the clock moved forward).
  void TimeChanged();
  // Compares the wall clock with the steady clock; a jump is handled as
  // TimeChanged. True when there was one.
  bool CheckClockJump();
  // Rings the reminders of the list's missed list, then the skin reminders'
  // missed ones. Pending window messages are processed between two reminders.
  void RingMissed();

private:
  struct TDue {
    std::uint16_t Id;
    long long Minute; // the occurrence: days since 1899-12-30 * 1440 + minute of the day
  };
  // An hourly reminder's ringing, remembered for two days.
  struct TRung {
    std::uint16_t Id;
    long long Minute;
    std::int64_t SteadyMs;
  };

  void HandleTimeChange(double from);
  // Rings the missed list's reminders and the given occurrences, each
  // reminder once for its latest; then the skin reminders' missed ones.
  void RingMissedWith(std::vector<TDue> due);
  void RebuildDays();
  // Rings the due occurrences in order; pumps messages between two when asked.
  // True when any rang.
  bool RingDue(const std::vector<TDue> &due, bool pump);
  bool ShouldRing(const TReminderItem &item, long long minute);
  void Ring(int index, long long minute);
  void Save();
  // Each reminder's latest occurrence from the minute of from to the minute
  // of now, both included; none of hourly reminders.
  std::vector<TDue> SkippedSince(double from, double now) const;

  TReminderList &reminders_;
  const TQVClock &clock_;
  TQVClockJumpWatch jumpWatch_;
  double lastWall_; // the wall clock at the last call that looked at it
  double listDay_;  // the day the lists were last rebuilt for
  std::vector<TRung> rung_;
};
