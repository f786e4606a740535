// Fuzz target: an application skin stream loaded into TAppSkin, and the
// skinned maps it configures clicked and painted on the offscreen platform.
#include "foundation/QVStream.h"
#include "skin/qt/QVSkin.h"
#include "skin/qt/QVSkinCtrls.h"

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QRegion>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <string>

namespace {
// One application for the whole run: Qt allows only one, and making it per
// input would cost more than the input. The offscreen platform needs no
// display, so the target runs anywhere libFuzzer does.
void EnsureApplication() {
  static int argc = 1;
  static char name[] = "appskin_fuzz";
  static char *argv[] = {name, nullptr};
  static QApplication *app = [] {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    return new QApplication(argc, argv); // lives to the end of the run
  }();
  (void)app;
}

void Click(QWidget *widget, QPoint at) {
  for (QEvent::Type type :
       {QEvent::MouseMove, QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
    QMouseEvent e(type, QPointF(at), widget->mapToGlobal(QPointF(at)),
                  type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                  type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &e);
  }
}

// Paints what a screen would show of the map's top-left corner: a skin may
// make a map as large as a widget can be, and the region bounds the work.
void Paint(TQVSkinMap *map) {
  QImage canvas(64, 64, QImage::Format_ARGB32);
  canvas.fill(Qt::black);
  map->render(&canvas, QPoint(), QRegion(0, 0, 64, 64));
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  EnsureApplication();
  TAppSkin skin;
  // The clock window's form with the maps its text names, and one more that
  // only the first form's default blocks reach.
  QWidget form;
  form.setObjectName("ClockForm");
  TQVSkinMap *maps[] = {new TQVSkinMap(&form, &skin), new TQVSkinMap(&form, &skin)};
  maps[0]->setObjectName("RemMap1");
  maps[1]->setObjectName("RemMap2");
  for (TQVSkinMap *map : maps)
    map->RunLink = [](TMapLinkType, const std::string &, const std::string &) {}; // start nothing
  TMemoryStream stream;
  stream.SetData(std::string(reinterpret_cast<const char *>(data), size));
  try {
    skin.LoadFromStream(stream);
  } catch (const std::exception &) {
    // A broken skin leaves it empty; the maps still paint.
  }
  for (TQVSkinMap *map : maps) {
    Paint(map);
    for (int i = 0; i < map->Areas()->Count() && i < 8; ++i) {
      const TRect r = map->Areas()->Items(i)->Rect;
      Click(map, QPoint(r.Left + r.Width() / 2, r.Top + r.Height() / 2));
    }
    Paint(map);
  }
  return 0;
}
