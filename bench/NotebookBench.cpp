// Notebook data files: loading and saving a 100,000-entry notes file (about
// 100 MB of RTF), what a shared data folder adds to them (the entries'
// fingerprints, a merge with a changed file), and the cipher's speed. With --make FILE it writes
// that file, with --load-save FILE OUT it prints the best load and save times for
// notebook-vs-tools.sh, which sets them beside wc -l and cp.
#include "notebook/NbCrypt.h"
#include "notebook/NbData.h"
#include "notebook/NbSyncMerge.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <unistd.h>

namespace {

constexpr int kEntries = 100000;

// About 1 KB of RTF in lines of 40 to 120 characters, varied per entry.
std::string EntryRtf(std::mt19937 &rng, int n) {
  static const char *words[] = {"diary ",        "entry ", "meeting ",  "note ",
                                "address ",      "photo ", "the ",      "and ",
                                "\\b bold\\b0 ", "\\par ", "Quorvane ", "{\\i it} "};
  std::string s = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 Entry " +
                  std::to_string(n) + "\\par\r\n";
  std::string line;
  while (s.size() < 1000) {
    line += words[rng() % 12];
    if (line.size() > 40 + rng() % 80) {
      s += line + "\r\n";
      line.clear();
    }
  }
  return s + line + "}";
}

void FillNotes(TNbDataList &list) {
  std::mt19937 rng(7);
  for (int i = 1; i <= kEntries; ++i)
    list.PutEntry(std::to_string(i), "Entry " + std::to_string(i), nbmKeep, 0,
                  static_cast<TColor>(rng() % 3 == 0 ? 0x808000 : 0), EntryRtf(rng, i));
}

std::string TempFile(const char *name) {
  return (std::filesystem::temp_directory_path() / name).string();
}

struct NotesFile {
  std::string path = TempFile("qv-bench-notes.dat");
  std::size_t size = 0;
  NotesFile() {
    TNbDataList list;
    FillNotes(list);
    list.SaveFolder(path, {}, 0);
    size = std::filesystem::file_size(path);
  }
  ~NotesFile() { ::unlink(path.c_str()); }
};

const NotesFile &Notes() {
  static NotesFile file;
  return file;
}

void BM_LoadNotes100k(benchmark::State &state) {
  const NotesFile &file = Notes();
  for (auto _ : state) {
    TNbDataList list;
    list.LoadFolder(file.path, 0);
    benchmark::DoNotOptimize(list.Folders(0).Count());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * file.size));
}
BENCHMARK(BM_LoadNotes100k)->Unit(benchmark::kMillisecond)->MinTime(2);

void BM_SaveNotes100k(benchmark::State &state) {
  TNbDataList list;
  list.LoadFolder(Notes().path, 0);
  const std::string out = TempFile("qv-bench-notes-out.dat");
  for (auto _ : state)
    list.SaveFolder(out, {}, 0);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * Notes().size));
  ::unlink(out.c_str());
}
BENCHMARK(BM_SaveNotes100k)->Unit(benchmark::kMillisecond)->MinTime(2);

// What a module adds to each load for a data folder that a sync tool shares:
// every entry's fingerprint (to set beside BM_LoadNotes100k).
void BM_SyncBaseTake100k(benchmark::State &state) {
  TNbDataList list;
  list.LoadFolder(Notes().path, 0);
  for (auto _ : state) {
    TNbSyncBase base;
    base.Take(list.Folders(0), QVFileStamp(Notes().path));
    benchmark::DoNotOptimize(base.Stamp().Size);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * Notes().size));
}
BENCHMARK(BM_SyncBaseTake100k)->Unit(benchmark::kMillisecond)->MinTime(2);

// A save's look at a file that another device changed in one entry: the file
// read again, compared and merged (one entry taken).
void BM_SyncWithChangedFile100k(benchmark::State &state) {
  const std::string theirs = TempFile("qv-bench-notes-theirs.dat");
  {
    TNbDataList other;
    other.LoadFolder(Notes().path, 0);
    other.PutEntry("500", "Changed there", nbmReplace, 0, 0, "{\\rtf1 there\\par}");
    other.SaveFolder(theirs, {}, 0);
  }
  for (auto _ : state) {
    state.PauseTiming();
    TNbDataList list;
    list.LoadFolder(Notes().path, 0);
    TNbSyncBase base;
    base.Take(list.Folders(0), QVFileStamp(Notes().path));
    state.ResumeTiming();
    const TNbSyncReport report = NbSyncWithFile(list, 0, theirs, base);
    benchmark::DoNotOptimize(report.Taken.size());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * Notes().size));
  ::unlink(theirs.c_str());
}
BENCHMARK(BM_SyncWithChangedFile100k)->Unit(benchmark::kMillisecond)->MinTime(2);

std::string &CipherBuffer() {
  static std::string bytes = [] {
    std::string s(64u << 20, '\0');
    std::mt19937 rng(1);
    for (char &c : s)
      c = static_cast<char>(' ' + rng() % 90);
    return s;
  }();
  return bytes;
}

// Argument: password length (1, 8 or 300 characters).
void BM_Encipher(benchmark::State &state) {
  const std::string password(static_cast<std::size_t>(state.range(0)), 'k');
  const std::string key = NbCipherKey(password);
  std::string &bytes = CipherBuffer();
  for (auto _ : state) {
    NbXorInPlace(bytes.data(), bytes.size(), key);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_Encipher)->Arg(1)->Arg(8)->Arg(300)->Unit(benchmark::kMillisecond);

// The whole read path: detection, XOR, the NUL search and the check.
void BM_Decipher(benchmark::State &state) {
  const std::string password(static_cast<std::size_t>(state.range(0)), 'k');
  std::string text = "<!--*NB*1*-->\r\n" + CipherBuffer().substr(0, (64u << 20) - 20);
  const std::string file = NbEncipher(text, password);
  std::string work = file;
  for (auto _ : state) {
    state.PauseTiming();
    std::memcpy(work.data(), file.data(), file.size());
    state.ResumeTiming();
    benchmark::DoNotOptimize(NbDecipherInPlace(work.data(), work.size(), password));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * file.size()));
}
BENCHMARK(BM_Decipher)->Arg(1)->Arg(8)->Arg(300)->Unit(benchmark::kMillisecond);

double BestMs(int runs, const std::function<void()> &work) {
  double best = 1e300;
  for (int i = 0; i < runs; ++i) {
    const auto start = std::chrono::steady_clock::now();
    work();
    const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
    best = std::min(best, took.count());
  }
  return best;
}

} // namespace

int main(int argc, char **argv) {
  if (argc == 3 && std::strcmp(argv[1], "--make") == 0) {
    TNbDataList list;
    FillNotes(list);
    return list.SaveFolder(argv[2], {}, 0) ? 0 : 1;
  }
  if (argc == 4 && std::strcmp(argv[1], "--load-save") == 0) {
    TNbDataList list;
    double load = 1e300;
    for (int i = 0; i < 5; ++i) {
      TNbDataList fresh; // freeing the list of the run before is not timed
      load = std::min(load, BestMs(1, [&] { fresh.LoadFolder(argv[2], 0); }));
    }
    list.LoadFolder(argv[2], 0);
    const double save = BestMs(5, [&] { list.SaveFolder(argv[3], {}, 0); });
    std::printf("%d %.1f %.1f\n", list.Folders(0).Count(), load, save);
    return 0;
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
