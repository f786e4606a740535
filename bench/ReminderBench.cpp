// rem.dat of 10,000 reminders: loading it (with its captions and the day's
// rebuild) and rebuilding the day alone.
#include "organizer/core/ReminderList.h"

#include "foundation/QVClock.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>
#include <string>
#include <unistd.h>

namespace {

// A manual clock that stays at one fixed moment. The file writer and both benchmarks read it, so
// every load and rebuild works from the same "now" and the same day.
const TQVClock &FixedNow() {
  static const TQVManualClock clock(EncodeDate(2004, 5, 6) + EncodeTime(12, 0, 0));
  return clock;
}

// Writes the 10,000 reminders once, through the same TReminderList that the benchmarks load with.
// Seed 3 makes the contents the same on every run, and the destructor removes the file.
struct RemFile {
  std::string path = (std::filesystem::temp_directory_path() / "qv-bench-rem.dat").string();
  RemFile() {
    TReminderList list;
    list.Clock = &FixedNow();
    std::mt19937 rng(3);
    for (int i = 0; i < 10000; ++i) {
      // The random numbers are kept in the ranges 0..5, 0..59, 0..23, 1..7, 1..28 and 1..12. The
      // last text is 0 to 399 'n' characters, so the records vary in size.
      const int kind = static_cast<int>(rng() % 6);
      list.AddReminder(kind, "Reminder " + std::to_string(i), "", false, 0, 1,
                       static_cast<int>(rng() % 60), static_cast<int>(rng() % 24),
                       static_cast<int>(1 + rng() % 7), static_cast<int>(1 + rng() % 28),
                       static_cast<int>(1 + rng() % 12), 2004, "", std::string(rng() % 400, 'n'));
    }
    list.SaveToFile(path);
  }
  ~RemFile() { ::unlink(path.c_str()); }
};

// A function-local static, so the file is written on the first call, from either benchmark, and
// unlinked when the program exits.
const RemFile &File() {
  static RemFile file;
  return file;
}

void BM_LoadRemDat10000(benchmark::State &state) {
  const std::string &path = File().path; // made before the clock runs
  for (auto _ : state) {
    TReminderList list;
    list.Clock = &FixedNow();
    list.LoadFromFile(path);
    benchmark::DoNotOptimize(list.AlarmList().Count());
  }
}
BENCHMARK(BM_LoadRemDat10000)->Unit(benchmark::kMillisecond);

// The file is loaded once, outside the timed loop, so only RebuildToday is measured. It runs again
// and again on the same list.
void BM_RebuildToday10000(benchmark::State &state) {
  TReminderList list;
  list.Clock = &FixedNow();
  list.LoadFromFile(File().path);
  for (auto _ : state) {
    list.RebuildToday();
    benchmark::DoNotOptimize(list.MissedList().size());
  }
}
BENCHMARK(BM_RebuildToday10000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
