// The Download Assistant's reminder values and the rule both programs read
// them by.
#include "foundation/QVReminderSchedule.h"

#include "foundation/QVDates.h"
#include "foundation/QVRegistry.h"

#include <exception>

namespace {

// Date-times from 1 January 1 to 31 December 9999.
constexpr double kFirstDay = -693593, kLastDay = 2958466;

} // namespace

int SoundReminderOption(int option) {
  return option >= 0 && option <= kQVNeverRemind ? option : 1;
}

void TQVReminderSchedule::Load(double startedDefault) {
  Started = startedDefault;
  StartOptions = 1;
  try {
    TQVRegistry reg;
    if (!reg.OpenKeyReadOnly(kQVAssistantKey)) return;
    const double started = reg.ReadFloatDef("Started", startedDefault);
    if (started >= kFirstDay && started < kLastDay) Started = started; // false for NaN too
    StartOptions = SoundReminderOption(reg.ReadIntegerDef("StartOptions", 1));
  } catch (const std::exception &) {
    // An unreadable store reads as the defaults.
  }
}

void TQVReminderSchedule::Save() const {
  TQVRegistry reg;
  reg.OpenKey(kQVAssistantKey, true);
  reg.WriteDateTime("Started", Started);
  reg.WriteInteger("StartOptions", StartOptions);
}

int TQVReminderSchedule::Months() const {
  static constexpr int kMonths[] = {1, 3, 6, 12, 0};
  return kMonths[SoundReminderOption(StartOptions)];
}

double TQVReminderSchedule::Due() const {
  return IncMonth(Started, Months());
}

bool SaveReminderStarted(double started) {
  try {
    TQVRegistry reg;
    if (!reg.OpenKey(kQVAssistantKey, true)) return false;
    reg.WriteDateTime("Started", started);
    return true;
  } catch (const std::exception &) {
    return false;
  }
}
