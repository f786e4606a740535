// Fuzz target: iCalendar from arbitrary bytes imported as reminders (each
// item added or skipped with a reason), exported, and the export imported
// again without a skip.
#include "foundation/QVClock.h"
#include "foundation/QVDates.h"
#include "organizer/core/ReminderCalendar.h"
#include "organizer/core/ReminderList.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  static const TQVManualClock clock(EncodeDate(2004, 2, 29) + EncodeTime(12, 30, 0));
  const std::string_view bytes(reinterpret_cast<const char *>(data), size);
  TReminderList list;
  list.Clock = &clock;
  const auto items = ReadCalendarItems(bytes);
  const TReminderCalendarReport report = ImportReminderCalendar(list, bytes);
  if (report.Added != list.Count()) std::abort();
  if (report.Skipped.size() > items.size()) std::abort();
  const std::string ics = ExportReminderCalendar(list, {}, &clock);
  TReminderList back;
  back.Clock = &clock;
  const TReminderCalendarReport again = ImportReminderCalendar(back, ics);
  if (!again.Skipped.empty() || back.Count() != list.Count()) std::abort();
  return 0;
}
