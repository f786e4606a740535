// Fuzz target: rem.dat from arbitrary bytes, read, rebuilt for a day, written
// and read again; what the load says of the bytes (whole or damaged) is checked.
#include "organizer/core/ReminderList.h"

#include "foundation/QVClock.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  TReminderList list;
  static const TQVManualClock clock(EncodeDate(2004, 2, 29) + EncodeTime(12, 30, 0));
  list.Clock = &clock;
  list.LoadFromBytes(std::string_view(reinterpret_cast<const char *>(data), size));
  if (static_cast<std::size_t>(list.Count()) * sizeof(TReminderBlock) > size) std::abort();
  for (int i = 0; i < list.Count(); ++i)
    list.SetFlag(i, rfEnabled, i % 2 == 0);
  list.RebuildToday();

  // Everything that was read is written and reads back the same, and whole.
  // A load that says it read whole took every byte.
  const std::string first = list.SaveToBytes();
  if (list.FileState() == TReminderFileState::Whole && first.size() != size) std::abort();
  if (list.FileState() != TReminderFileState::Whole && list.FileProblem().empty()) std::abort();
  TReminderList back;
  back.Clock = list.Clock;
  back.LoadFromBytes(first);
  if (back.Count() != list.Count() || back.SaveToBytes() != first) std::abort();
  if (back.FileState() != TReminderFileState::Whole) std::abort();
  return 0;
}
