// The Download Assistant's pages from local catalogue files: 1,000 items
// (each with a 100 x 75 bitmap, as panels show them) read, filtered and
// turned into the page model, against reading the same file's bytes alone;
// and the same from catalogues signed with the maker's key, each checked
// before it is read. Goal: under 500 ms for the whole start of the pages.
#include "bench/CatalogueBenchData.h"
#include "foundation/QVRegistry.h"
#include "setup/catalogue/QVDlAssistant.h"
#include "setup/catalogue/QVDlSignature.h"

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

// The pages from the same two files signed with the maker's key, whose
// public key the registry holds: each file's signature checked first.
void BM_CatalogueStartPagesSigned1000(benchmark::State &state) {
  const std::string folder = Data().folder + "signed/";
  std::filesystem::create_directories(folder);
  const TQVDlKeyPair maker = MakeCatalogueKeyPair();
  for (const char *name : {"main0_2.toc", "skins.toc"}) {
    std::filesystem::copy_file(Data().folder + name, folder + name,
                               std::filesystem::copy_options::overwrite_existing);
    SignCatalogueFile(folder + name, maker.PrivateKeyPEM);
  }
  {
    TQVRegistry reg;
    reg.OpenKey(kQVAssistantKey, true);
    reg.WriteString(kQVCatalogueKeyValue, DigestToHex(maker.PublicKey));
  }
  std::size_t shown = 0, verified = 0;
  for (auto _ : state) {
    TQVDlAssistant assistant;
    assistant.ExeFolder = folder;
    assistant.CatalogueServer = "http://127.0.0.1";
    assistant.Start("");
    shown = verified = 0;
    for (const TQVDlPage &page : assistant.Pages) {
      shown += page.Box->Items.size();
      verified += page.Box->Signature == TQVDlSignature::Verified;
    }
    benchmark::DoNotOptimize(shown);
  }
  {
    TQVRegistry reg;
    reg.OpenKey(kQVAssistantKey, true);
    reg.DeleteValue(kQVCatalogueKeyValue);
  }
  if (shown != kItems - kItems / 10 || verified != 2)
    state.SkipWithError("wrong number of items shown or pages verified");
  state.counters["items_shown"] = static_cast<double>(shown);
  state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(folder + "main0_2.toc") +
                                                std::filesystem::file_size(folder + "skins.toc"));
}
BENCHMARK(BM_CatalogueStartPagesSigned1000)->Unit(benchmark::kMillisecond)->MinTime(2);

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
