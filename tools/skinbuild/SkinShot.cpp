// skinshot PROGRAMDIR SKIN OUTDIR: loads a skin onto the preview windows and
// writes cover.png, book.png (diary tab pressed, a tool bar under the pointer)
// and clock.png, rendered offscreen, to OUTDIR. The clock shows 10:08 on
// Tuesday 14 May 2024 so that the pictures do not change from run to run.
#include "foundation/QVClock.h"
#include "foundation/QVHost.h"
#include "foundation/qt/QVQtConvert.h"
#include "organizer/ui/MainFormAreas.h"
#include "skin/qt/QVBookPreview.h"
#include "skin/qt/QVImageCtrl.h"
#include "skin/qt/QVImageMap.h"
#include "skin/qt/QVSkin.h"
#include "skin/qt/QVSkinLoad.h"

#include <QApplication>
#include <QDir>
#include <QMouseEvent>
#include <cstdio>
#include <memory>

int main(int argc, char **argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: skinshot PROGRAMDIR SKIN OUTDIR\n");
    return 2;
  }
  QApplication app(argc, argv);
  const std::string dir = argv[1], skin = argv[2];
  const QString outDir = QString::fromLocal8Bit(argv[3]);
  QDir().mkpath(outDir);
  // Every clock shows the same fixed time, so the screenshots do not change.
  Host().Clock = std::make_shared<TQVManualClock>(
      QDateTimeToDateTime(QDateTime(QDate(2024, 5, 14), QTime(10, 8))));

  TQVBookPreview book;
  TMainSkinResult main;
  if (!LoadMainSkin(&book, dir, skin, main)) {
    std::fprintf(stderr, "skinshot: cannot load the main part of %s\n", skin.c_str());
    return 1;
  }
  book.AddAreas(MainFormHotAreas());
  book.SetOpen(false);
  book.show();
  int failures = 0;
  auto save = [&](QWidget &w, const char *name) {
    if (!w.grab().save(outDir + "/" + name)) {
      std::fprintf(stderr, "skinshot: cannot write %s\n", name);
      ++failures;
    }
  };
  save(book, "cover.png");
  book.SetOpen(true);
  book.findChild<TQVVarImageMap *>("TabMap")->SetAreaStateByName("diary", TAreaState::arsOn);
  // Hover over "Print" of the font bar to show a hover look.
  auto *font = book.findChild<TQVImageMap *>("FontMap");
  QMouseEvent move(QEvent::MouseMove, QPointF(210, 15), font->mapToGlobal(QPointF(210, 15)),
                   Qt::NoButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(font, &move);
  save(book, "book.png");

  TQVClockPreview clock;
  TClockSkinResult clockResult;
  if (!LoadClockSkin(&clock, dir, skin, AppSkin(), clockResult)) {
    std::fprintf(stderr, "skinshot: cannot load the clock part of %s\n", skin.c_str());
    return 1;
  }
  clock.AddAreas(ClockFormHotAreas());
  clock.Arrange();
  clock.show();
  save(clock, "clock.png");
  std::printf("skinshot: %s/{cover,book,clock}.png\n", qPrintable(outDir));
  return failures ? 1 : 0;
}
