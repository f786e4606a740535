// Container reading against zlib's own inflate of the same bytes, and opening
// a container of 10,000 entries.
#include "foundation/QVRStream.h"
#include "foundation/QVStream.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <unistd.h>

namespace {

// 200 << 20 is 209715200 bytes, the exact size every read must give back.
constexpr std::size_t kEntryBytes = 200u << 20;

// 200 MB of text-like data with some noise: compresses about 3:1.
const std::string &Payload() {
  // The lambda runs once, on first use, and the fixed seed 42 makes the data the same on every
  // run.
  static const std::string data = [] {
    std::string s;
    s.reserve(kEntryBytes);
    std::mt19937 rng(42);
    const char *words[] = {"diary ", "entry ", "reminder ", "note ",  "address ",  "photo ",
                           "the ",   "and ",   "{\\rtf1 ",  "\\par ", "Quorvane ", "\r\n"};
    while (s.size() < kEntryBytes) {
      s += words[rng() % 12];
      if (rng() % 8 == 0) s += static_cast<char>('A' + rng() % 26);
      if (rng() % 64 == 0) s += std::to_string(rng());
    }
    // Appending can pass the target by a word and a number; resize trims to exactly kEntryBytes.
    s.resize(kEntryBytes);
    return s;
  }();
  return data;
}

struct BigContainer {
  std::string path;
  std::string compressed; // the entry's zlib stream
  BigContainer() {
    path = (std::filesystem::temp_directory_path() / "qv-bench-200mb.qvr").string();
    TQVResWriter writer(QVResVersion(2002), false);
    writer.AddString(-5, Payload());
    TMemoryStream out;
    writer.SaveToStream(out);
    out.SaveToFile(path);
    // This takes the entry's zlib stream to start 16 bytes into the saved container; if the
    // container's layout changes, uncompress fails and the zlib benchmark reports an error.
    compressed = out.DataString().substr(16);
  }
  ~BigContainer() { ::unlink(path.c_str()); }
};

// As a function static, the 200 MB container is written once, outside every timed loop, and
// unlinked at program exit.
BigContainer &Big() {
  static BigContainer big;
  return big;
}

// zlib alone: one inflate call over the whole stream into a buffer that
// already has the right size.
void BM_ZlibInflate200MB(benchmark::State &state) {
  const std::string &z = Big().compressed;
  // The output buffer is allocated before the loop, so only inflating is timed.
  std::string out(kEntryBytes, '\0');
  for (auto _ : state) {
    // uncompress takes outLen as the buffer's capacity and overwrites it with the bytes written,
    // so it is reset on every iteration.
    uLongf outLen = static_cast<uLongf>(out.size());
    if (uncompress(reinterpret_cast<Bytef *>(out.data()), &outLen,
                   reinterpret_cast<const Bytef *>(z.data()), z.size()) != Z_OK)
      state.SkipWithError("inflate failed");
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kEntryBytes);
}
BENCHMARK(BM_ZlibInflate200MB)->Unit(benchmark::kMillisecond)->MinTime(3);

// Our reader: the file opened, the entry found and inflated into memory.
void BM_ContainerReadEntry200MB(benchmark::State &state) {
  const std::string &path = Big().path;
  for (auto _ : state) {
    // The reader is built inside the loop, so opening the file and reading its directory count in
    // the time, as they would for a real caller.
    TQVResFileReader reader(path);
    TMemoryStream out;
    reader.ReadToStream(0, out);
    // A short or failed read gives a size other than 209715200 and marks the run as failed.
    if (out.Size() != static_cast<std::int64_t>(kEntryBytes)) state.SkipWithError("wrong size");
    benchmark::DoNotOptimize(out.Memory());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kEntryBytes);
}
BENCHMARK(BM_ContainerReadEntry200MB)->Unit(benchmark::kMillisecond)->MinTime(3);

void BM_OpenContainer10000Entries(benchmark::State &state) {
  // The 10,000-entry file is written once, on the first call; odd i go under 5 and even i under
  // -5, each entry holding its own short text.
  static const std::string path = [] {
    std::string p = (std::filesystem::temp_directory_path() / "qv-bench-10k.qvr").string();
    TQVResWriter writer(QVResVersion(11), true);
    for (int i = 0; i < 10000; ++i)
      writer.AddString(i % 2 ? 5 : -5, "entry " + std::to_string(i));
    TMemoryStream out;
    writer.SaveToStream(out);
    out.SaveToFile(p);
    return p;
  }();
  for (auto _ : state) {
    TQVResFileReader reader(path);
    if (reader.Count() != 10000) state.SkipWithError("directory not read");
    // Looking up the last entry's offset gives the optimizer a result it cannot drop, so the
    // directory read stays in the timed loop.
    benchmark::DoNotOptimize(reader.EntryOffset(9999));
  }
}
// Only the directory is read here, so times are given in microseconds.
BENCHMARK(BM_OpenContainer10000Entries)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
