// The launcher's pictures.
#include "organizer/ui/LaunchMap.h"

#include "skin/qt/QVGraphics.h"
#include "skin/qt/QVImageMap.h"

#include <QPainter>
#include <QPainterPath>

namespace {

// The five pictures' places: left and right edges within the strip image.
constexpr int kLeft[] = {7, 54, 98, 142, 195};
// kLeft and kRight pair up by index, giving cells 35, 34, 37, 35 and 36 pixels wide; the last
// right edge, 231, equals kLaunchMapWidth.
constexpr int kRight[] = {42, 88, 135, 177, 231};

// Draws the five icons with a 2.2-pixel round-capped pen, each around the centre of its cell; the
// pressed picture uses a redder ink.
void DrawIcons(QPainter &p, bool pressed) {
  p.setRenderHint(QPainter::Antialiasing);
  const QColor ink = pressed ? QColor(0x8b, 0x3a, 0x1e) : QColor(0x4a, 0x2c, 0x1a);
  for (int i = 0; i < 5; ++i) {
    // Cells run from 4 to 36 pixels down the 40-pixel strip. The first unpressed cell spans x 7 to
    // 42 with its centre at (24.5, 20); pressed, every cell shifts one pixel right and down, to 8
    // to 43 and y 5 to 37.
    const QRectF cell(kLeft[i] + (pressed ? 1 : 0), 4 + (pressed ? 1 : 0), kRight[i] - kLeft[i],
                      32);
    const QPointF c = cell.center();
    p.setPen(QPen(ink, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    // The case follows the cell index, so the pictures stay in the order of kLeft.
    switch (i) {
    case 0: { // a telephone handset
      QPainterPath handset;
      handset.moveTo(c + QPointF(-11, -7));
      handset.cubicTo(c + QPointF(-14, 4), c + QPointF(-4, 14), c + QPointF(8, 11));
      p.drawPath(handset);
      // The brush is set after the curve is drawn, so the curve stays an outline while the two
      // earpieces drawn next are filled.
      p.setBrush(ink);
      p.drawRoundedRect(QRectF(c + QPointF(-14, -11), QSizeF(7, 6)), 2, 2);
      p.drawRoundedRect(QRectF(c + QPointF(5, 8), QSizeF(7, 6)), 2, 2);
      break;
    }
    case 1: // a calculator
      p.drawRoundedRect(QRectF(c + QPointF(-9, -13), QSizeF(18, 26)), 2, 2);
      p.drawRect(QRectF(c + QPointF(-6, -10), QSizeF(12, 5)));
      p.setBrush(ink);
      // A 3 by 3 grid of keys below the display, 5 pixels apart across and 4.5 pixels apart down.
      for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col)
          p.drawEllipse(c + QPointF(-5 + col * 5, 1 + row * 4.5), 1.3, 1.3);
      break;
    case 2: { // play
      p.drawEllipse(c, 13, 13);
      p.setBrush(ink);
      QPolygonF triangle;
      triangle << c + QPointF(-4, -7) << c + QPointF(7, 0) << c + QPointF(-4, 7);
      p.drawPolygon(triangle);
      break;
    }
    case 3: { // a folder
      QPainterPath folder;
      folder.moveTo(c + QPointF(-13, -8));
      folder.lineTo(c + QPointF(-5, -8));
      folder.lineTo(c + QPointF(-2, -5));
      folder.lineTo(c + QPointF(13, -5));
      folder.lineTo(c + QPointF(13, 10));
      folder.lineTo(c + QPointF(-13, 10));
      folder.closeSubpath();
      p.drawPath(folder);
      p.drawLine(c + QPointF(-13, -1), c + QPointF(13, -1));
      break;
    }
    default: // download: an arrow into a tray
      p.drawLine(c + QPointF(0, -13), c + QPointF(0, 5));
      p.drawLine(c + QPointF(-7, -2), c + QPointF(0, 5));
      p.drawLine(c + QPointF(7, -2), c + QPointF(0, 5));
      p.drawLine(c + QPointF(-12, 4), c + QPointF(-12, 11));
      p.drawLine(c + QPointF(-12, 11), c + QPointF(12, 11));
      p.drawLine(c + QPointF(12, 11), c + QPointF(12, 4));
      break;
    }
  }
}

// The pressed picture first paints a darker rounded plate behind every cell, 38 pixels tall from y
// 1, and then draws the icons over it.
TQVBitmap LauncherPicture(bool pressed) {
  TQVBitmap bitmap;
  bitmap.Brush = QColor(0xf4, 0xea, 0xd0); // the page's paper
  bitmap.SetSize(kLaunchMapWidth, kLaunchMapHeight);
  QPainter p(&bitmap.Image);
  if (pressed) {
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xe8, 0xd8, 0xb0));
    for (int i = 0; i < 5; ++i)
      p.drawRoundedRect(QRectF(kLeft[i], 1, kRight[i] - kLeft[i], 38), 4, 4);
  }
  DrawIcons(p, pressed);
  return bitmap;
}

} // namespace

// The map is sized to the strip pictures, 231 by 40, so the areas' places in the hot-area table
// line up with the cells drawn from kLeft and kRight.
TQVImageMap *MakeLaunchMap(QWidget *parent) {
  auto *map = new TQVImageMap(parent);
  map->setObjectName("LaunchMap");
  // Normal, three empty pictures, pressed.
  map->Add(LauncherPicture(false));
  for (int i = 0; i < 3; ++i)
    map->Add(TQVBitmap{});
  map->Add(LauncherPicture(true));
  map->resize(kLaunchMapWidth, kLaunchMapHeight);
  return map;
}
