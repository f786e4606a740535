// Cursor pictures drawn with the painter, and the number table.
#include "skin/qt/QVCursors.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace {

// A gloved hand: palm, four fingers, thumb; pointing lifts the index finger.
QPixmap DrawHand(bool pointing) {
  // A 32 x 32 transparent canvas; QVCursor sets a hot spot inside it for each shape.
  QPixmap pm(32, 32);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath hand;
  hand.addRoundedRect(QRectF(8, 14, 16, 14), 4, 4); // palm
  const qreal tops[4] = {pointing ? 1.0 : 6.0, pointing ? 12.0 : 4.0, pointing ? 13.0 : 5.0,
                         pointing ? 14.0 : 7.0};
  for (int i = 0; i < 4; ++i)
    hand.addRoundedRect(QRectF(8 + i * 4, tops[i], 4, 18 - tops[i] + 1), 2, 2);
  QPainterPath thumb;
  thumb.addRoundedRect(QRectF(3, 15, 8, 4), 2, 2);
  hand = hand.united(thumb);
  p.setPen(QPen(Qt::black, 1.2));
  p.setBrush(Qt::white);
  // The parts are joined into one path, so a single outline is drawn around the whole hand.
  p.drawPath(hand.simplified());
  if (!pointing) { // arrows of the moving hand
    p.setPen(QPen(Qt::black, 1.5));
    p.drawLine(QPointF(27, 20), QPointF(31, 20));
    p.drawLine(QPointF(29, 18), QPointF(31, 20));
    p.drawLine(QPointF(29, 22), QPointF(31, 20));
  }
  return pm;
}

QPixmap DrawPick() {
  QPixmap pm(32, 32);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(Qt::black, 1.2));
  p.setBrush(QColor(230, 230, 230));
  QPolygonF tube(
      {QPointF(1, 31), QPointF(1, 27), QPointF(16, 12), QPointF(20, 16), QPointF(5, 31)});
  p.drawPolygon(tube);
  p.setBrush(Qt::black);
  p.drawEllipse(QRectF(17, 4, 11, 11));
  return pm;
}

} // namespace

QPixmap QVCursorPixmap(int number) {
  switch (number) {
  case crHMove:
    return DrawHand(false);
  case crHPoint:
    return DrawHand(true);
  case crPick:
    return DrawPick();
  default:
    // Any other number gives a null pixmap.
    return {};
  }
}

QCursor QVCursor(int number) {
  switch (number) {
  case crHMove:
    // The moving hand's hot spot is the centre of its 32 x 32 picture.
    return QCursor(QVCursorPixmap(number), 16, 16);
  case crHPoint:
    // At (9, 1), the tip of the raised index finger, which spans x 8 to 12 from y 1.
    return QCursor(QVCursorPixmap(number), 9, 1);
  case crPick:
    // At the bottom-left end of the tube.
    return QCursor(QVCursorPixmap(number), 1, 31);
  case -1:
    return QCursor(Qt::BlankCursor);
  case -3:
    return QCursor(Qt::CrossCursor);
  case -4:
    return QCursor(Qt::IBeamCursor);
  case -6:
    return QCursor(Qt::SizeBDiagCursor);
  case -7:
    return QCursor(Qt::SizeVerCursor);
  case -8:
    return QCursor(Qt::SizeFDiagCursor);
  case -9:
    return QCursor(Qt::SizeHorCursor);
  case -10:
    return QCursor(Qt::UpArrowCursor);
  case -11:
  // Several pairs of numbers share one Qt shape.
  case -17:
    return QCursor(Qt::WaitCursor);
  case -12:
  case -16:
    return QCursor(Qt::DragMoveCursor);
  case -13:
  case -18:
    return QCursor(Qt::ForbiddenCursor);
  case -14:
    return QCursor(Qt::SplitHCursor);
  case -15:
    return QCursor(Qt::SplitVCursor);
  case -19:
    return QCursor(Qt::BusyCursor);
  case -20:
    return QCursor(Qt::WhatsThisCursor);
  case -21:
    return QCursor(Qt::PointingHandCursor);
  case -22:
    return QCursor(Qt::SizeAllCursor);
  default:
    // Zero and any number not listed above give the arrow.
    return QCursor(Qt::ArrowCursor);
  }
}
