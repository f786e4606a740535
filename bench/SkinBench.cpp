// The skin loads and the open book's painting. Goals: both window parts of
// the default skin load in under 50 ms; the whole 640 x 480 open book paints
// in under 5 ms. The outside references in the same run: Qt's own BMP reader
// decoding the same pictures, and one plain copy of a finished 640 x 480 image.
#include "bench/QtBenchMain.h"
#include "organizer/ui/MainFormAreas.h"
#include "skin/QVSkinFile.h"
#include "skin/qt/QVBookPreview.h"
#include "skin/qt/QVImageMap.h"
#include "skin/qt/QVSkin.h"
#include "skin/qt/QVSkinLoad.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>

#include <cstdlib>

namespace {

const std::string kDir = QV_DEFAULT_SKIN_DIR;

void BM_LoadBothWindowParts(benchmark::State &state) {
  TQVBookPreview book;
  TQVClockPreview clock;
  TAppSkin skin;
  for (auto _ : state) {
    TMainSkinResult main;
    TClockSkinResult result;
    if (!LoadMainSkin(&book, kDir, "default.pwr", main) ||
        !LoadClockSkin(&clock, kDir, "default.pwr", skin, result))
      state.SkipWithError("the default skin did not load");
  }
}
BENCHMARK(BM_LoadBothWindowParts)->Unit(benchmark::kMillisecond);

// Reference: Qt decodes every bitmap entry of the same file.
void BM_QtDecodesTheSameBitmaps(benchmark::State &state) {
  TQVSkinFile skin;
  if (!skin.Open(kDir + "/default.pwr")) state.SkipWithError("no default skin");
  std::vector<QByteArray> bitmaps;
  for (int i = 0; i < skin.Count(); ++i) {
    const std::string bytes = skin.ReadText(i);
    if (bytes.rfind("BM", 0) == 0) bitmaps.emplace_back(bytes.data(), qsizetype(bytes.size()));
  }
  for (auto _ : state) {
    TQVSkinFile again;
    again.Open(kDir + "/default.pwr");
    for (int i = 0; i < again.Count(); ++i)
      benchmark::DoNotOptimize(again.ReadText(i));
    for (const QByteArray &b : bitmaps) {
      QImage img;
      img.loadFromData(b, "BMP");
      benchmark::DoNotOptimize(img);
    }
  }
}
BENCHMARK(BM_QtDecodesTheSameBitmaps)->Unit(benchmark::kMillisecond);

void BM_PaintOpenBook(benchmark::State &state) {
  TQVBookPreview book;
  TMainSkinResult main;
  if (!LoadMainSkin(&book, kDir, "default.pwr", main)) state.SkipWithError("no default skin");
  book.AddAreas(MainFormHotAreas());
  book.SetOpen(true);
  book.show();
  QImage target(640, 480, QImage::Format_RGB32);
  for (auto _ : state) {
    book.render(&target);
    benchmark::DoNotOptimize(target.bits());
  }
}
BENCHMARK(BM_PaintOpenBook)->Unit(benchmark::kMillisecond);

// Reference: copying one finished 640 x 480 picture.
void BM_CopyFinishedBook(benchmark::State &state) {
  QImage source(640, 480, QImage::Format_RGB32);
  source.fill(Qt::darkRed);
  QImage target(640, 480, QImage::Format_RGB32);
  for (auto _ : state) {
    QPainter p(&target);
    p.drawImage(0, 0, source);
    p.end();
    benchmark::DoNotOptimize(target.bits());
  }
}
BENCHMARK(BM_CopyFinishedBook)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) {
  return RunQtBenchmarks(argc, argv);
}
