// The alarm schedule: ringing at each minute, missed reminders, the day's
// change and jumps of the wall clock, with rem.dat saved once per event.
#include "organizer/core/AlarmSchedule.h"

#include "foundation/QVDates.h"
#include "foundation/QVHost.h"
#include "foundation/QVStrings.h"
#include "organizer/core/ReminderList.h"
#include "organizer/core/SkinReminders.h"
#include "platform/Shell.h"

#include <algorithm>
#include <cmath>
#include <exception>

namespace {

constexpr long long kMinutesPerDay = 1440;
// An hourly reminder rings again at a wall-clock minute it rang at only after
// this much real time: the autumn change's repeated hour comes an hour later.
constexpr std::int64_t kHourlyRepeatMs = 50 * 60 * 1000;
// A forward jump of more than a year rings what was due in its last year.
constexpr long long kMaxSkippedDays = 366;

long long MinuteOf(double dateTime) {
  int hour = 0, minute = 0, second = 0;
  DecodeTime(dateTime, hour, minute, second);
  return static_cast<long long>(std::floor(dateTime)) * kMinutesPerDay + hour * 60 + minute;
}

std::string KeyOf(long long minute) {
  const long long ofDay = minute % kMinutesPerDay;
  return IntToStrPadded(ofDay / 60, 2) + IntToStrPadded(ofDay % 60, 2);
}

} // namespace

TAlarmSchedule::TAlarmSchedule(TReminderList &reminders, const TQVClock &clock)
    : reminders_(reminders), clock_(clock), jumpWatch_(clock), lastWall_(clock.Now()),
      listDay_(std::floor(lastWall_)) {
  reminders_.Clock = &clock_;
}

TAlarmSchedule::~TAlarmSchedule() = default;

void TAlarmSchedule::Start() {
  jumpWatch_.Check();
  lastWall_ = clock_.Now();
  listDay_ = std::floor(lastWall_);
  if (SkinRem) SkinRem->StartAtStartup();
  RingMissed();
}

void TAlarmSchedule::ClockTimerMinute() {
  CheckClockJump();
  double now = clock_.Now();
  if (std::floor(now) != listDay_) {
    ClockTimerDay();
    now = clock_.Now();
  }
  lastWall_ = now;
  if (SkinRem) SkinRem->CheckMinute();
  const long long minute = MinuteOf(now);
  const std::string key = KeyOf(minute);
  TAlarmList &alarms = reminders_.AlarmList();
  std::vector<TDue> due;
  int index = 0;
  if (alarms.Find(key, index))
    for (; index < alarms.Count() && alarms.Strings(index) == key; ++index)
      due.push_back(TDue{alarms.Objects(index)->ReminderId, minute});
  if (RingDue(due, false)) Save();
}

void TAlarmSchedule::ClockTimerDay() {
  RebuildDays();
  // The day event's time-change broadcast reaches this schedule too.
  TimeChanged();
}

void TAlarmSchedule::TimeChanged() {
  jumpWatch_.Check(); // this change is handled now, not again at the next check
  HandleTimeChange(lastWall_);
}

bool TAlarmSchedule::CheckClockJump() {
  if (jumpWatch_.Check() == 0) {
    lastWall_ = clock_.Now();
    return false;
  }
  HandleTimeChange(lastWall_);
  return true;
}

void TAlarmSchedule::RebuildDays() {
  reminders_.RebuildToday();
  if (SkinRem) SkinRem->RebuildToday();
  listDay_ = std::floor(clock_.Now());
}

void TAlarmSchedule::HandleTimeChange(double from) {
  RebuildDays();
  const double now = clock_.Now();
  lastWall_ = now;
  RingMissedWith(from < now ? SkippedSince(from, now) : std::vector<TDue>());
}

void TAlarmSchedule::RingMissed() {
  RingMissedWith({});
}

void TAlarmSchedule::RingMissedWith(std::vector<TDue> due) {
  const long long today = static_cast<long long>(std::floor(clock_.Now())) * kMinutesPerDay;
  for (const TReminderItem *item : reminders_.MissedList()) {
    const long long minute = today + item->Block.Hour * 60 + item->Block.Minute;
    auto same =
        std::find_if(due.begin(), due.end(), [&](const TDue &d) { return d.Id == item->Block.Id; });
    if (same == due.end())
      due.push_back(TDue{item->Block.Id, minute});
    else
      same->Minute = std::max(same->Minute, minute);
  }
  reminders_.ClearMissed();
  // In the list's order, as the missed list is.
  std::stable_sort(due.begin(), due.end(), [&](const TDue &a, const TDue &b) {
    return reminders_.IndexOfId(a.Id) < reminders_.IndexOfId(b.Id);
  });
  std::exception_ptr failure;
  try {
    if (RingDue(due, true)) Save();
  } catch (...) {
    failure = std::current_exception();
  }
  if (SkinRem) SkinRem->RingMissed();
  if (failure) std::rethrow_exception(failure);
}

bool TAlarmSchedule::RingDue(const std::vector<TDue> &due, bool pump) {
  bool any = false;
  std::exception_ptr failure;
  for (const TDue &d : due) {
    // Messages processed here may ring, edit or delete reminders: each one is
    // looked up and checked again when its turn comes.
    if (any && pump) ProcessMessages();
    const int index = reminders_.IndexOfId(d.Id);
    if (index < 0 || !ShouldRing(*reminders_.Objects(index), d.Minute)) continue;
    any = true;
    try {
      Ring(index, d.Minute);
    } catch (...) {
      // The others still ring and the file is still saved; the first failure
      // is the caller's afterwards.
      if (!failure) failure = std::current_exception();
    }
  }
  if (failure) {
    if (any) Save();
    std::rethrow_exception(failure);
  }
  return any;
}

bool TAlarmSchedule::ShouldRing(const TReminderItem &item, long long minute) {
  const TReminderBlock &b = item.Block;
  if (!b.Rang) {
    // Never rang, or changed since: what it rang before does not count.
    std::erase_if(rung_, [&](const TRung &r) { return r.Id == b.Id; });
    return true;
  }
  if (b.Kind != rkHourly)
    return static_cast<long long>(std::floor(b.LastRung)) < minute / kMinutesPerDay;
  const std::int64_t steady = clock_.SteadyMs();
  return std::none_of(rung_.begin(), rung_.end(), [&](const TRung &r) {
    return r.Id == b.Id && r.Minute == minute && steady - r.SteadyMs < kHourlyRepeatMs;
  });
}

void TAlarmSchedule::Ring(int index, long long minute) {
  TReminderItem &item = *reminders_.Objects(index);
  const long long day = minute / kMinutesPerDay;
  if (static_cast<double>(day) >= std::floor(clock_.Now())) {
    reminders_.MarkRung(index);
  } else {
    // An occurrence of an earlier day (skipped by a jump over midnight): the
    // reminder rang for that day, and today's occurrence is still to come.
    item.Block.Rang = 1;
    item.Block.LastRung = static_cast<double>(day);
  }
  if (item.Block.Kind == rkHourly) {
    std::erase_if(rung_, [&](const TRung &r) { return r.Minute < minute - 2 * kMinutesPerDay; });
    rung_.push_back(TRung{item.Block.Id, minute, clock_.SteadyMs()});
  }
  const std::string runFile = item.RunFile();
  if (!runFile.empty()) {
    if (OnOpenRunFile)
      OnOpenRunFile(runFile);
    else
      qvos::ShellOpen(runFile);
  } else if (OnShowAlarm) {
    OnShowAlarm(item.Title(), item.Note, kAlarmSnoozeInterval, item.Block.LoopSound != 0,
                item.Sound());
  }
}

void TAlarmSchedule::Save() {
  // False without a question while the file is damaged or unreadable: the
  // user is told once, by the program, not at each ring.
  if (!FileName.empty()) reminders_.SaveToFile(FileName);
}

std::vector<TAlarmSchedule::TDue> TAlarmSchedule::SkippedSince(double from, double now) const {
  const long long first = MinuteOf(from), last = MinuteOf(now);
  std::vector<TDue> due;
  if (last < first) return due;
  const long long lastDay = last / kMinutesPerDay;
  const long long firstDay = std::max(first / kMinutesPerDay, lastDay - kMaxSkippedDays);
  for (int i = 0; i < reminders_.Count(); ++i) {
    TReminderItem *item = reminders_.Objects(i);
    if (item->Block.Kind == rkHourly) continue;
    long long latest = -1;
    for (long long day = lastDay; day >= firstDay && latest < 0; --day) {
      const double date = static_cast<double>(day);
      int year = 0, month = 0, dayOfMonth = 0;
      DecodeDate(date, year, month, dayOfMonth);
      TAlarmList alarms;
      alarms.AddAlarmsForDay(year, month, item, DayOfWeek(date), dayOfMonth);
      for (int a = 0; a < alarms.Count(); ++a) {
        const long long m =
            day * kMinutesPerDay + alarms.Objects(a)->Hour * 60 + alarms.Objects(a)->Minute;
        if (m >= first && m <= last) latest = std::max(latest, m);
      }
    }
    if (latest >= 0) due.push_back(TDue{item->Block.Id, latest});
  }
  return due;
}
