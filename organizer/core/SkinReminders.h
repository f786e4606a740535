// The skin's own reminders: items that a skin brings, each opening a message
// window or a link on its own schedule, with how often and when each last
// started kept in the registry, so that a limit on the number of starts holds
// across runs of the program. TSkinReminders is the schedule without Qt; the
// clock window's component TQVSkinRemList (organizer/ui/SkinRemList.h), which
// the skin fills, drives one.
//
// Registry state: under HKEY_CURRENT_USER + RegPath, value name the item's
// RegID in decimal, a binary value of 10 bytes: the last start (8-byte IEEE
// double date-time), then the start count (16-bit little-endian). Registry
// errors are ignored: a state that cannot be read stays as it was, one that
// cannot be written is lost.
//
// An occurrence starts at most once: a reminder whose last start is at or
// after the current minute (the clock was set back) does not start again.
#pragma once

#include <functional>
#include <string>
#include <vector>

class TQVClock;

enum TReminderType { remNone, remText, remMap, RemLink };
enum TScheduleType { schOnce, schHourly, schDaily, schWeekly, schMonthly, schYearly, schNone };
enum TExtScheduleType { schxNone, schxStart, schxFinish, schxTrigger };
// TMapLinkType's values for LinkType: mlNone 0, mlWeb 1, mlMail 2, mlExe 3.
inline constexpr int kRemLinkNone = 0, kRemLinkWeb = 1, kRemLinkMail = 2, kRemLinkExe = 3;

struct TRemItem {
  std::string DisplayName;
  int RegID = 0;
  TReminderType RemType = remNone;
  int TriggerID = 0;
  int Min = 0, Hour = 0, WDay = 1, Day = 1, Month = 1, Year = 2000; // WDay 1 = Sunday
  int StartMax = 0;                                                 // 0: no limit
  double ExpireDate = 0;                                            // 0: never expires
  TScheduleType Schedule = schNone;
  TExtScheduleType ExtSchedule = schxNone;
  bool Enabled = true;
  std::string Link, LinkParams; // path macros allowed
  int LinkType = kRemLinkNone;
  std::string SoundFile;

  // Run-time state, kept in the registry.
  int StartCount = 0;
  double LastStart = 0;
};

class TSkinReminders {
public:
  using TRemStartedEvent = std::function<void(TSkinReminders &sender, const TRemItem &item)>;

  std::string RegPath;
  std::vector<TRemItem> Reminders;
  // Gets a copy of the item, so the handler may change the list.
  TRemStartedEvent OnStartReminder;
  const TQVClock *Clock = nullptr; // null: the host's clock

  // After the skin filled Reminders: every item's state from the registry,
  // then RebuildToday.
  void SkinLoaded();
  // False when the state cannot be read; the item keeps the state it had.
  bool ReadState(TRemItem &item) const;
  void WriteState(const TRemItem &item) const;

  void RebuildToday();
  // Starts the items due at the current hour and minute; true when the key was found.
  bool CheckMinute();
  void StartAtStartup();
  void RingMissed();
  // Empties Reminders and the day's lists.
  void Clear();

  // The day's lists as "hhmm" keys with the items' positions, for tests.
  const std::vector<std::pair<std::string, int>> &AlarmList() const { return alarms_; }

private:
  struct TNow {
    double Date, Time;
    int Year, Month, Day, Weekday, Hour, Minute, Second;
  };
  TNow Now() const;
  bool Available(const TRemItem &item, const TNow &now) const;
  static bool DateMatches(const TRemItem &item, const TNow &now);
  void Start(TRemItem &item, const TNow &now);

  std::vector<std::pair<std::string, int>> alarms_; // sorted by key, equal keys in order added
  std::vector<int> missed_;
};
