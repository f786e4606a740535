// The Download Assistant's window from local catalogue files: 1,000 items
// (900 shown) read, filtered and shown as panels with their pictures, titles,
// descriptions and links, the window laid out and painted once. Goal: under
// 500 ms from start to the page on screen.
#include "bench/CatalogueBenchData.h"
#include "bench/QtBenchMain.h"
#include "setup/ui/DlForm.h"

#include <QApplication>
#include <QTabWidget>

namespace {

void BM_DlFormShowPages1000(benchmark::State &state) {
  const std::string &folder = qvbench::CatalogueData().folder;
  int panels = 0;
  for (auto _ : state) {
    TDlForm form("http://127.0.0.1", folder);
    form.Start("");
    form.show();
    QCoreApplication::processEvents();
    (void)form.grab(); // the page painted
    panels = 0;
    for (int i = 0; i < form.Pages()->count(); ++i)
      panels += form.PageBox(i)->Count();
    benchmark::DoNotOptimize(panels);
  }
  if (panels != qvbench::kCatalogueItems - qvbench::kCatalogueItems / 10)
    state.SkipWithError("wrong number of panels");
  state.counters["panels"] = panels;
}
BENCHMARK(BM_DlFormShowPages1000)->Unit(benchmark::kMillisecond)->MinTime(2);

} // namespace

int main(int argc, char **argv) {
  return RunQtBenchmarks(argc, argv);
}
