// The Download Assistant's pages from local catalogue files: 1,000 items
// (each with a 100 x 75 picture, as panels show them) read, filtered and
// turned into the page model, against reading the same file's bytes alone.
// Goal: under 500 ms for the whole start of the pages.
#include "setup/catalogue/QVDlAssistant.h"
#include "setup/catalogue/QVDlFile.h"

#include "foundation/QVPaths.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {
constexpr int kItems = 1000;

// A private registry and program folder with a main catalogue of 1,000
// items that link one more group, as a real catalogue spreads them.
struct TCatalogueData {
  TCatalogueData() {
    folder = (std::filesystem::temp_directory_path() / "qv-catalogue-bench/").string();
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    ::setenv("QUORVANE_USER_REGISTRY", (folder + "user.db").c_str(), 1);
    ::setenv("QUORVANE_MACHINE_REGISTRY", (folder + "machine.db").c_str(), 1);
    RefreshFolders();
    const std::string picture = "BM" + std::string(54 + 100 * 75 * 3 - 2, '\x7f');
    std::vector<TQVDlContents> main, skins;
    TQVDlContents link;
    link.ItemType = kQVDlGroupLink;
    link.Group = 8;
    link.Title = "Skins";
    link.Flags = kQVDlFlagShowEmpty;
    link.LocalPath = "<exe>skins.toc";
    link.DownloadURL = "http://127.0.0.1/toc/skins.toc";
    main.push_back(link);
    for (int i = 0; i < kItems; ++i) {
      TQVDlContents item;
      item.Title = "Item " + std::to_string(i);
      item.Version = "1.0.0." + std::to_string(i);
      item.Required = i % 10 == 0 ? "99" : "0"; // one in ten is for another product
      item.Description = std::string(300, 'd');
      item.DownloadURL = "http://127.0.0.1/files/" + std::to_string(i) + ".bin";
      item.InfoURL = "http://127.0.0.1/info/" + std::to_string(i) + ".html";
      item.LocalPath = "<exe>files/" + std::to_string(i) + ".bin";
      item.ItemType = kQVDlProgram;
      item.Size = 1000000u + static_cast<std::uint32_t>(i);
      item.Picture = picture;
      (i % 2 ? skins : main).push_back(item);
      if (i % 2) skins.back().Group = 8;
    }
    WriteCatalogueFile(folder + "main0_2.toc", main);
    WriteCatalogueFile(folder + "skins.toc", skins);
  }
  ~TCatalogueData() { std::filesystem::remove_all(folder); }
  std::string folder;
};

TCatalogueData &Data() {
  static TCatalogueData data;
  return data;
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
