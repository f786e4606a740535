// A backup of 100 MB of data files as one archive (tar.gz with the sum of each
// file) against `tar -czf` of the same files, in one run; and the restore
// (read, checked, replaced) against `tar -xzf`. Goal: at most 1.5 times tar.
#include "organizer/core/Backup.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

namespace {

namespace fs = std::filesystem;

// Five data files, 100 MB in all, of text like a notebook's (RTF words with
// some noise), which compresses about 3:1.
struct TData {
  // The constructor deletes this tree before writing, so files left by an earlier run never mix
  // in, and the destructor deletes it again at exit along with every archive and extracted copy
  // under out.
  fs::path root = fs::temp_directory_path() / "qv-backup-bench";
  fs::path data = root / "data", out = root / "out";
  TData() {
    fs::remove_all(root);
    fs::create_directories(data);
    fs::create_directories(out);
    // A fixed seed gives the same bytes on every run, so timings compare the same input.
    std::mt19937 rng(7);
    const char *words[] = {"diary ", "entry ", "reminder ", "note ",  "address ",  "photo ",
                           "the ",   "and ",   "{\\rtf1 ",  "\\par ", "Quorvane ", "\r\n"};
    // Sizes add up to 40+2+8+20+30 = 100 MiB; sizes[i] is taken by position in BackupFileNames(),
    // so that list must have no more than five names.
    const std::size_t sizes[] = {40u << 20, 2u << 20, 8u << 20, 20u << 20, 30u << 20};
    for (std::size_t i = 0; i < BackupFileNames().size(); ++i) {
      std::string s;
      s.reserve(sizes[i]);
      while (s.size() < sizes[i]) {
        s += words[rng() % 12];
        if (rng() % 8 == 0) s += char('A' + rng() % 26);
        if (rng() % 64 == 0) s += std::to_string(rng());
      }
      // The loop can pass the target by one word and a number; resize cuts each file back to its
      // exact size.
      s.resize(sizes[i]);
      std::ofstream(data / BackupFileNames()[i], std::ios::binary) << s;
    }
  }
  ~TData() { fs::remove_all(root); }
  // Each name gets a leading space, so with names a and b the result is " a b", ready to follow
  // the quoted -C directory in the tar command.
  std::string Names() const {
    std::string names;
    for (const std::string &name : BackupFileNames())
      names += " " + name;
    return names;
  }
};

// The data is built once, on the first call, which each benchmark makes before its timed loop, so
// generating 100 MB is never timed.
TData &Data() {
  static TData data;
  return data;
}

// A nonzero shell status marks the benchmark as failed.
void Run(const std::string &command, benchmark::State &state) {
  if (std::system(command.c_str()) != 0) state.SkipWithError(("failed: " + command).c_str());
}

void BM_TarCzf100MB(benchmark::State &state) {
  const TData &d = Data();
  for (auto _ : state)
    Run("tar -czf '" + (d.out / "tar.tar.gz").string() + "' -C '" + d.data.string() + "'" +
            d.Names(),
        state);
  // 100 << 20 is 104857600 bytes per iteration, matching the total of the sizes table.
  state.SetBytesProcessed(std::int64_t(state.iterations()) * (100 << 20));
}
// Real time is used because tar runs in a child process, whose CPU time the benchmark's own clock
// would not count.
BENCHMARK(BM_TarCzf100MB)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_BackupToArchive100MB(benchmark::State &state) {
  const TData &d = Data();
  for (auto _ : state)
    BackupToArchive(d.data.string(), (d.out / "backup.tar.gz").string());
  state.SetBytesProcessed(std::int64_t(state.iterations()) * (100 << 20));
}
BENCHMARK(BM_BackupToArchive100MB)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_TarXzf100MB(benchmark::State &state) {
  const TData &d = Data();
  // The archive is built once before the loop, so tar and RestoreBackup both read the same file
  // and neither build is timed.
  BackupToArchive(d.data.string(), (d.out / "backup.tar.gz").string());
  fs::create_directories(d.out / "x");
  for (auto _ : state)
    Run("tar -xzf '" + (d.out / "backup.tar.gz").string() + "' -C '" + (d.out / "x").string() + "'",
        state);
}
BENCHMARK(BM_TarXzf100MB)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_RestoreArchive100MB(benchmark::State &state) {
  const TData &d = Data();
  BackupToArchive(d.data.string(), (d.out / "backup.tar.gz").string());
  fs::create_directories(d.out / "restored");
  for (auto _ : state)
    RestoreBackup((d.out / "backup.tar.gz").string(), (d.out / "restored").string());
}
BENCHMARK(BM_RestoreArchive100MB)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace

BENCHMARK_MAIN();
