// The Download Assistant's pages from local catalogue files: 1,000 items
// (each with a 100 x 75 bitmap, as panels show them) read, filtered and
// turned into the page model, against reading the same file's bytes alone.
// Goal: under 500 ms for the whole start of the pages.
#include "bench/CatalogueBenchData.h"
#include "setup/catalogue/QVDlAssistant.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {
constexpr int kItems = qvbench::kCatalogueItems;

qvbench::TCatalogueData &Data() {
  return qvbench::CatalogueData();
}

// The pages as the window builds them at start: groups and products from
// the registry, every catalogue file read, every item filtered.
void BM_CatalogueStartPages1000(benchmark::State &state) {
  const std::string &folder = Data().folder;
  std::size_t shown = 0;
  for (auto _ : state) {
    TQVDlAssistant assistant;
    assistant.ExeFolder = folder;
    assistant.CatalogueServer = "http://127.0.0.1";
    assistant.Start("");
    shown = 0;
    for (const TQVDlPage &page : assistant.Pages)
      shown += page.Box->Items.size();
    benchmark::DoNotOptimize(shown);
  }
  if (shown != kItems - kItems / 10) state.SkipWithError("wrong number of items shown");
  state.counters["items_shown"] = static_cast<double>(shown);
}
BENCHMARK(BM_CatalogueStartPages1000)->Unit(benchmark::kMillisecond)->MinTime(2);

// The floor: the two files' bytes read into memory, nothing decoded.
void BM_ReadCatalogueBytes1000(benchmark::State &state) {
  const std::string &folder = Data().folder;
  for (auto _ : state) {
    std::size_t bytes = 0;
    for (const char *name : {"main0_2.toc", "skins.toc"}) {
      const std::string path = folder + name;
      std::string all(std::filesystem::file_size(path), '\0');
      std::ifstream(path, std::ios::binary).read(all.data(), static_cast<long>(all.size()));
      bytes += all.size();
    }
    benchmark::DoNotOptimize(bytes);
  }
}
BENCHMARK(BM_ReadCatalogueBytes1000)->Unit(benchmark::kMillisecond)->MinTime(2);
} // namespace

BENCHMARK_MAIN();
