// The clock window: skin, areas, dragging and its requests to the session.
#include "organizer/ui/ClockForm.h"

#include "foundation/qt/QVSlotGuard.h"
#include "organizer/core/Settings.h"
#include "organizer/ui/MainFormAreas.h"
#include "skin/qt/QVImageCtrl.h"
#include "skin/qt/QVImageMap.h"

#include <QCloseEvent>
#include <QIcon>
#include <QMouseEvent>
#include <QPainter>

// Paints the icon on a 32×32 transparent pixmap: a light page block offset to the right, the
// darker cover drawn over it so the pages show only at its edge, then a gold spine line and a
// short gold title line across the cover.
QIcon PenwickIcon() {
  QPixmap pixmap(32, 32);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(0x3a, 0x22, 0x16), 1.5));
  p.setBrush(QColor(0xf4, 0xea, 0xd0));
  p.drawRoundedRect(QRectF(7.5, 3.5, 21, 26), 2, 2); // the pages
  p.setBrush(QColor(0x8b, 0x3a, 0x1e));
  p.drawRoundedRect(QRectF(4.5, 2.5, 20, 26), 2, 2); // the cover
  p.setPen(QPen(QColor(0xe8, 0xc0, 0x60), 2));
  p.drawLine(QPointF(8, 3), QPointF(8, 28)); // the spine
  p.drawLine(QPointF(12, 10), QPointF(21, 10));
  return QIcon(pixmap);
}

// A skin may lack a child named "Clock", so clock_ can stay null and every later use checks it.
// The event filter lets presses on the clock face drag the window and open the menu just as
// presses on the "ClockOnlyMap" map do.
TClockForm::TClockForm(QWidget *parent) : TQVClockPreview(parent) {
  setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                 Qt::WindowSystemMenuHint);
  setWindowTitle(QString::fromLatin1(kPwApplicationTitle));
  setWindowIcon(PenwickIcon());
  clock_ = findChild<TClock *>("Clock");
  if (clock_) {
    clock_->setCursor(Qt::PointingHandCursor);
    clock_->installEventFilter(this);
  }
  if (auto *map = findChild<TQVImageMap *>("ClockOnlyMap")) {
    connect(map, &TQVCustomImageMap::OnMapClick, this,
            GuardSlot([this](QObject *, const QString &area) {
              if (area.compare("booklet", Qt::CaseInsensitive) == 0) emit BookletClicked();
            }));
    connect(map, &TQVCustomImageMap::OnMouseDown, this,
            GuardSlot([this, map](QObject *, Qt::MouseButton button, int x, int y) {
              // Press gets the map-local point, which anchors the drag, and the screen point,
              // which places the menu.
              Press(button, QPoint(x, y), map->mapToGlobal(QPoint(x, y)));
            }));
    connect(map, &TQVCustomImageMap::OnMouseMove, this,
            GuardSlot([this](QObject *, int x, int y) { DragTo(QPoint(x, y)); }));
    connect(map, &TQVCustomImageMap::OnMouseUp, this,
            GuardSlot([this](QObject *, Qt::MouseButton, int x, int y) {
              // The release point is applied before dragging_ is cleared, so the last bit of
              // movement is not lost.
              DragTo(QPoint(x, y));
              dragging_ = false;
            }));
  }
}

TClockForm::~TClockForm() = default;

// The loaded result is stored in skin_, which SkinResult hands out.
bool TClockForm::LoadSkin(const std::string &programDir, const std::string &skinFile,
                          TAppSkin &appSkin, const std::function<void()> &clearSkinReminders) {
  return LoadClockSkin(this, programDir, skinFile, appSkin, skin_, clearSkinReminders);
}

// Hints come last, so that they reach the image lists that exist once the areas have been added.
void TClockForm::Prepare(bool hours24, bool showHints) {
  if (clock_) clock_->SetHours24(hours24);
  AddAreas(ClockFormHotAreas());
  Arrange();
  SetShowHints(showHints);
}

void TClockForm::SetShowHints(bool show) {
  for (auto *list : findChildren<TQVCustomImageList *>())
    list->ShowHint = show;
}

// A right press opens the menu and starts no drag; any button other than left or right is ignored.
void TClockForm::Press(Qt::MouseButton button, QPoint local, QPoint global) {
  if (button == Qt::RightButton) {
    emit MenuRequested(global);
    return;
  }
  if (button != Qt::LeftButton) return;
  dragging_ = true;
  dragStart_ = local;
}

// The window moves under the cursor, so after each move the cursor is back at dragStart_ in local
// terms and the anchor never changes; e.g. a press at (10,10) followed by a move to (15,12) shifts
// the window by (5,2).
void TClockForm::DragTo(QPoint local) {
  if (!dragging_) return;
  const QPoint offset = local - dragStart_;
  if (!offset.isNull()) move(pos() + offset);
}

// Until AllowClose is called the close is refused and only HideRequested goes out.
void TClockForm::closeEvent(QCloseEvent *event) {
  if (closable_) {
    event->accept();
    return;
  }
  event->ignore();
  Guarded([&] { emit HideRequested(); });
}

// The base handler runs first, then the face and date are redrawn.
void TClockForm::showEvent(QShowEvent *event) {
  TQVClockPreview::showEvent(event);
  Guarded([&] {
    if (!clock_) return;
    clock_->DrawTime();
    clock_->DrawDate();
  });
}

// Events for other objects go to the base filter. Returning false lets the clock still receive its
// own events. Only a left release ends a drag.
bool TClockForm::eventFilter(QObject *watched, QEvent *event) {
  if (watched != clock_) return TQVClockPreview::eventFilter(watched, event);
  Guarded([&] {
    auto *mouse = dynamic_cast<QMouseEvent *>(event);
    if (!mouse) return;
    const QPoint at = mouse->position().toPoint();
    if (event->type() == QEvent::MouseButtonPress) {
      Press(mouse->button(), at, mouse->globalPosition().toPoint());
    } else if (event->type() == QEvent::MouseMove) {
      DragTo(at);
    } else if (event->type() == QEvent::MouseButtonRelease && mouse->button() == Qt::LeftButton) {
      DragTo(at);
      dragging_ = false;
    }
  });
  return false;
}
