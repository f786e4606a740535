// The skin's reminders: their schedules, starts and registry state.
#include "organizer/core/SkinReminders.h"

#include "foundation/QVClock.h"
#include "foundation/QVDates.h"
#include "foundation/QVHost.h"
#include "foundation/QVStrings.h"
#include "platform/Registry.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

// 8 bytes of double plus 2 bytes of count; ReadState ignores a value of any other size.
constexpr std::size_t kStateSize = 10; // double last start, 16-bit count

// Zero-padded "hhmm", so comparing the strings orders by time of day: 9:05 gives "0905", which
// sorts before "1000".
std::string Key(int hour, int minute) {
  return IntToStrPadded(hour, 2) + IntToStrPadded(minute, 2);
}

// Counts whole minutes since day zero and drops the seconds: day 45000 at 10:15:40 gives
// 45000*1440+615, the same as at 10:15:00.
long long MinuteOf(double dateTime) {
  int hour = 0, minute = 0, second = 0;
  DecodeTime(dateTime, hour, minute, second);
  return static_cast<long long>(std::floor(dateTime)) * 1440 + hour * 60 + minute;
}

} // namespace

TSkinReminders::TNow TSkinReminders::Now() const {
  const double now = (Clock ? *Clock : HostClock()).Now();
  TNow n{};
  n.Date = std::floor(now);
  n.Time = now;
  DecodeDate(now, n.Year, n.Month, n.Day);
  DecodeTime(now, n.Hour, n.Minute, n.Second);
  n.Weekday = DayOfWeek(now);
  return n;
}

bool TSkinReminders::Available(const TRemItem &item, const TNow &now) const {
  if (!item.Enabled) return false;
  // Only the dates are compared, so an item is still available on its expiry day and drops out the
  // day after.
  if (item.ExpireDate != 0 && now.Date > std::floor(item.ExpireDate)) return false;
  // With StartMax 3, a count of 3 makes the item unavailable; a StartMax of 0 never limits it.
  return item.StartMax == 0 || item.StartCount < item.StartMax;
}

bool TSkinReminders::DateMatches(const TRemItem &item, const TNow &now) {
  switch (item.Schedule) {
  case schOnce:
    return item.Year == now.Year && item.Month == now.Month && item.Day == now.Day;
  case schYearly:
    return item.Month == now.Month && item.Day == now.Day;
  case schWeekly:
    return item.WDay == now.Weekday;
  case schMonthly:
    return item.Day == now.Day;
  case schHourly:
  case schDaily:
  case schNone:
    return true;
  }
  // Reached only for a Schedule outside the listed values.
  return false;
}

bool TSkinReminders::ReadState(TRemItem &item) const {
  try {
    TRegistry reg;
    reg.SetRootKey(HKEY_CURRENT_USER);
    if (!reg.OpenKeyReadOnly(RegPath)) return false;
    const std::string name = std::to_string(item.RegID);
    if (!reg.ValueExists(name)) return false;
    const std::string bytes = reg.ReadBinaryData(name);
    // The size check comes before the copies, so a shorter value is never read past its end.
    if (bytes.size() != kStateSize) return false;
    double lastStart = 0;
    std::uint16_t count = 0;
    // The bytes are copied in the same layout that WriteState writes them.
    std::memcpy(&lastStart, bytes.data(), sizeof lastStart);
    std::memcpy(&count, bytes.data() + sizeof lastStart, sizeof count);
    item.LastStart = lastStart;
    item.StartCount = count;
    return true;
  } catch (const std::exception &) {
    return false;
  }
}

void TSkinReminders::WriteState(const TRemItem &item) const {
  try {
    TRegistry reg;
    reg.SetRootKey(HKEY_CURRENT_USER);
    // The second argument lets the key be created when it does not exist yet.
    if (!reg.OpenKey(RegPath, true)) return;
    std::string bytes(kStateSize, '\0');
    // The count is cut to 16 bits, so 65536 starts would be stored as 0.
    const std::uint16_t count = static_cast<std::uint16_t>(item.StartCount);
    std::memcpy(bytes.data(), &item.LastStart, sizeof item.LastStart);
    std::memcpy(bytes.data() + sizeof item.LastStart, &count, sizeof count);
    reg.WriteBinaryData(std::to_string(item.RegID), bytes);
  } catch (const std::exception &) {
  }
}

void TSkinReminders::SkinLoaded() {
  for (TRemItem &item : Reminders)
    ReadState(item);
  // Runs after the states are read because Available depends on each item's StartCount.
  RebuildToday();
}

void TSkinReminders::Clear() {
  Reminders.clear();
  alarms_.clear();
  missed_.clear();
}

void TSkinReminders::RebuildToday() {
  alarms_.clear();
  missed_.clear();
  const TNow now = Now();
  for (int i = 0; i < static_cast<int>(Reminders.size()); ++i) {
    const TRemItem &item = Reminders[static_cast<std::size_t>(i)];
    // Items with an extended schedule never go into the day's list; StartAtStartup is what starts
    // the ones marked schxStart.
    if (item.ExtSchedule != schxNone || !Available(item, now) || !DateMatches(item, now)) continue;
    if (item.Schedule == schHourly) {
      // One key per hour from the current hour to 23: at 14:40 with Min 30, this gives "1430" to
      // "2330". "1430" has already passed and is not reached unless the clock is set back.
      for (int hour = now.Hour; hour < 24; ++hour)
        alarms_.emplace_back(Key(hour, item.Min), i);
      continue;
    }
    // Apart from schNone, an item is queued only when its time is strictly later than now, so an
    // item at 10:15 is not queued at 10:15.
    const bool toCome = item.Schedule == schNone || item.Hour > now.Hour ||
                        (item.Hour == now.Hour && item.Min > now.Minute);
    if (toCome) alarms_.emplace_back(Key(item.Hour, item.Min), i);
  }
  // A stable sort keeps list order among equal keys; CheckMinute's lower_bound needs the list
  // sorted by key.
  std::stable_sort(alarms_.begin(), alarms_.end(),
                   [](const auto &a, const auto &b) { return a.first < b.first; });
}

void TSkinReminders::Start(TRemItem &item, const TNow &now) {
  // The start is stored at the start of its minute, which is what CheckMinute's set-back test
  // compares against.
  item.LastStart = now.Date + EncodeTime(now.Hour, now.Minute, 0);
  if (item.StartMax != 0) ++item.StartCount;
  // The state is written before the handler runs, so it is saved even when the handler throws.
  WriteState(item);
  const TRemItem started = item;
  if (OnStartReminder) OnStartReminder(*this, started);
}

bool TSkinReminders::CheckMinute() {
  const TNow now = Now();
  const std::string key = Key(now.Hour, now.Minute);
  auto first = std::lower_bound(alarms_.begin(), alarms_.end(), key,
                                [](const auto &a, const std::string &k) { return a.first < k; });
  // The positions are gathered first, so a handler that changes the reminders or rebuilds the
  // day's list cannot change the entries being walked.
  std::vector<int> due;
  for (auto it = first; it != alarms_.end() && it->first == key; ++it)
    due.push_back(it->second);
  const long long minute = MinuteOf(now.Time);
  for (const int index : due) {
    // A handler called by an earlier start may have shortened Reminders.
    if (index >= static_cast<int>(Reminders.size())) continue;
    TRemItem &item = Reminders[static_cast<std::size_t>(index)];
    // Started at this minute or later already: the clock was set back.
    if (item.LastStart != 0 && MinuteOf(item.LastStart) >= minute) continue;
    // Availability is checked again here because an earlier start in the same minute may have
    // reached the item's StartMax.
    if (Available(item, now)) Start(item, now);
  }
  // True when the key had entries, even if none of them started.
  return !due.empty();
}

void TSkinReminders::StartAtStartup() {
  const TNow now = Now();
  for (std::size_t i = 0; i < Reminders.size(); ++i) {
    TRemItem &item = Reminders[i];
    if (item.ExtSchedule == schxStart && Available(item, now) && DateMatches(item, now))
      Start(item, now);
  }
}

void TSkinReminders::RingMissed() {
  missed_.clear();
  const TNow now = Now();
  const int secondsNow = now.Hour * 3600 + now.Minute * 60 + now.Second;
  for (int i = 0; i < static_cast<int>(Reminders.size()); ++i) {
    const TRemItem &item = Reminders[static_cast<std::size_t>(i)];
    if (item.ExtSchedule != schxNone || !Available(item, now)) continue;
    // Items already started today are never counted as missed.
    if (std::floor(item.LastStart) == now.Date) continue;
    bool kindMatches = false;
    // Hourly and schNone items are never treated as missed.
    switch (item.Schedule) {
    case schOnce:
    case schMonthly:
    case schDaily:
    case schWeekly:
    case schYearly:
      kindMatches = DateMatches(item, now);
      break;
    default:
      break;
    }
    // Due strictly before now, counted in seconds: 09:00 at 10:00:00 gives 32400 < 36000.
    if (kindMatches && item.Hour * 3600 + item.Min * 60 < secondsNow) missed_.push_back(i);
  }
  // A copy is used because a handler may call back into this object and clear missed_.
  const std::vector<int> missed = missed_;
  for (const int index : missed)
    if (index < static_cast<int>(Reminders.size()))
      Start(Reminders[static_cast<std::size_t>(index)], now);
  missed_.clear();
}
