// Image map painting, area states and mouse handling.
#include "skin/qt/QVImageMap.h"

#include "foundation/QVCodepage.h"
#include "foundation/qt/QVQtConvert.h"
#include "foundation/qt/QVSlotGuard.h"
#include "skin/qt/QVCursors.h"
#include "skin/qt/QVGraphics.h"

#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

TQVCustomImageMap::TQVCustomImageMap(QWidget *parent) : TQVCustomImageList(parent) {
  // Mouse tracking sends move events with no button held, which the hover looks, cursors and hints
  // need.
  setMouseTracking(true);
}

void TQVCustomImageMap::AddArea(const std::string &name, const TRect &rect, int cursor,
                                const std::string &hint) {
  const int i = IndexOfArea(name);
  // Names match in any letter case; a repeated name changes only the rectangle and keeps the
  // cursor, hint and state. The whole control is repainted because the old rectangle must be
  // cleared too.
  if (i >= 0) {
    Area(i).Rect = rect;
    update();
    return;
  }
  auto area = std::make_unique<TArea>();
  area->Rect = rect;
  area->AreaCursor = cursor;
  area->AreaHint = hint;
  // List order matters: HitTest returns the first area that holds a point.
  areas_.emplace_back(name, std::move(area));
  update(ToQRect(rect));
}

void TQVCustomImageMap::ClearAreas() {
  areas_.clear();
  update();
}

int TQVCustomImageMap::IndexOfArea(const std::string &name) const {
  for (std::size_t i = 0; i < areas_.size(); ++i)
    if (AnsiSameText(areas_[i].first, name)) return int(i);
  return -1;
}

int TQVCustomImageMap::HitTest(const TPoint &p) const {
  for (std::size_t i = 0; i < areas_.size(); ++i)
    if (PointInRect(areas_[i].second->Rect, p)) return int(i);
  return -1;
}

QString TQVCustomImageMap::OutAreaHintQ() const {
  return AnsiToQString(outAreaHint_);
}
void TQVCustomImageMap::SetOutAreaHintQ(const QString &hint) {
  SetOutAreaHint(QStringToAnsi(hint));
}

void TQVCustomImageMap::SetOutAreaHint(const std::string &hint) {
  // Also shown now, as if the pointer were outside every area.
  outAreaHint_ = hint;
  SetHintText(hint);
}

void TQVCustomImageMap::SetHintText(const std::string &hint) {
  setToolTip(AnsiToQString(hint));
}

void TQVCustomImageMap::SetTransparent(bool value) {
  if (transparent_ == value) return;
  transparent_ = value;
  // While transparent the system background is painted again and paintEvent skips image 0, so only
  // the area looks are drawn.
  setAttribute(Qt::WA_NoSystemBackground, !value);
  update();
}

void TQVCustomImageMap::SetOutCursor(int cursor) {
  SetCursorNumber(cursor);
  // Sets both the current cursor and the one restored when the pointer leaves all areas.
  OutCursor = cursor;
}

void TQVCustomImageMap::Loaded() {
  // Takes whatever cursor the loaded properties set as the cursor outside the areas.
  OutCursor = CursorNumber();
}

TAreaState TQVCustomImageMap::GetAreaStateByName(const std::string &name) const {
  const int i = IndexOfArea(name);
  // An unknown name reads as off.
  return i < 0 ? TAreaState::arsOff : Area(i).AreaState;
}

void TQVCustomImageMap::SetAreaStateByName(const std::string &name, TAreaState state) {
  const int i = IndexOfArea(name);
  if (i >= 0) SetAreaState(i, state);
}

void TQVCustomImageMap::SetAreaState(int i, TAreaState state) {
  if (i < 0 || i >= AreaCount()) return;
  const QString name = AnsiToQString(AreaName(i));
  // OnMapChanging is sent for every request to turn on, even when the area is already on.
  if (state == TAreaState::arsOn) emit OnMapChanging(this, name);
  if (Area(i).AreaState != state) {
    // Leaving the on state sends OnMapUnClick for this area.
    if (Area(i).AreaState == TAreaState::arsOn) emit OnMapUnClick(this, name);
    Area(i).AreaState = state;
    UpdateAreaPaint(i);
  }
  if (state == TAreaState::arsOn) {
    // Turning one area on turns every other on area off (each sending its own OnMapUnClick), so at
    // most one is on; then OnMapClick goes out, again even when nothing changed.
    for (int k = 0; k < AreaCount(); ++k)
      if (k != i && Area(k).AreaState == TAreaState::arsOn) SetAreaState(k, TAreaState::arsOff);
    emit OnMapClick(this, name);
  }
}

void TQVCustomImageMap::SetAreaOver(int i, bool over) {
  if (i < 0 || i >= AreaCount() || Area(i).AreaOver == over) return;
  Area(i).AreaOver = over;
  UpdateAreaPaint(i);
}

void TQVCustomImageMap::SetAreaClicked(int i, bool clicked) {
  if (i < 0 || i >= AreaCount() || Area(i).AreaClicked == clicked) return;
  Area(i).AreaClicked = clicked;
  UpdateAreaPaint(i);
}

void TQVCustomImageMap::UpdateAreaPaint(int i) {
  TArea &a = Area(i);
  // The look falls back when the strip lacks its image. An area that is on, with no image 1,
  // hovered, and with image 2 present, gets the hover look. Pressed overrides both on and off
  // states but never disabled.
  TAreaPaint paint = TAreaPaint::arpOff;
  switch (a.AreaState) {
  case TAreaState::arsOff:
    paint = a.AreaOver && HasImage(2) ? TAreaPaint::arpOver : TAreaPaint::arpOff;
    if (a.AreaClicked && HasImage(4)) paint = TAreaPaint::arpClicked;
    break;
  case TAreaState::arsOn:
    paint = HasImage(1) ? TAreaPaint::arpOn
                        : (a.AreaOver && HasImage(2) ? TAreaPaint::arpOver : TAreaPaint::arpOff);
    if (a.AreaClicked && HasImage(4)) paint = TAreaPaint::arpClicked;
    break;
  case TAreaState::arsDisabled:
    paint = HasImage(3) ? TAreaPaint::arpDisabled : TAreaPaint::arpOff;
    break;
  }
  // The area is repainted only when its look changed.
  if (paint == a.AreaPaint) return;
  a.AreaPaint = paint;
  DrawArea(i);
}

void TQVCustomImageMap::DrawArea(int i) {
  if (isVisible()) update(ToQRect(Area(i).Rect));
}

void TQVCustomImageMap::AllAreasOff() {
  for (int i = 0; i < AreaCount(); ++i)
    SetAreaState(i, TAreaState::arsOff);
}

void TQVCustomImageMap::paintEvent(QPaintEvent *event) {
  GuardedQuietly([&] {
    QPainter p(this);
    const TRect clip = FromQRect(event->rect());
    // The background is image 0's damaged part at the same coordinates; each area then draws its
    // part of the image for its look, so every look image is a full picture of the map.
    if (!transparent_) DrawPart(p, clip, 0, clip);
    for (int i = 0; i < AreaCount(); ++i) {
      TRect r;
      if (!ClipArea(r, Area(i).Rect, clip) || RectEmpty(r)) continue;
      DrawPart(p, r, PaintImage(Area(i).AreaPaint), r);
    }
  });
}

void TQVCustomImageMap::mousePressEvent(QMouseEvent *event) {
  Guarded([&] {
    const QPoint pt = event->position().toPoint();
    if (event->button() == Qt::LeftButton) {
      const int i = HitTest(TPoint{pt.x(), pt.y()});
      // A left press on an enabled area only shows the pressed look and sends nothing; any other
      // press goes on to OnMouseDown, and a left one marks the press as captured.
      if (i >= 0 && Area(i).AreaState != TAreaState::arsDisabled) {
        SetAreaClicked(i, true);
        return;
      }
      // The platform keeps delivering to the pressed widget until release.
      captured_ = true;
    }
    emit OnMouseDown(this, event->button(), pt.x(), pt.y());
  });
}

void TQVCustomImageMap::mouseReleaseEvent(QMouseEvent *event) {
  Guarded([&] {
    const QPoint pt = event->position().toPoint();
    // A captured press ends with OnMouseUp only, even when the release lands on an area.
    if (captured_) {
      captured_ = false;
      emit OnMouseUp(this, event->button(), pt.x(), pt.y());
      return;
    }
    if (event->button() == Qt::LeftButton) {
      const int i = HitTest(TPoint{pt.x(), pt.y()});
      if (i >= 0 && Area(i).AreaState != TAreaState::arsDisabled) {
        SetAreaClicked(i, false);
        // The release turns the area on; with ToggleOnOff an area that is already on turns off
        // instead.
        SetAreaState(i, ToggleOnOff && Area(i).AreaState == TAreaState::arsOn ? TAreaState::arsOff
                                                                              : TAreaState::arsOn);
        return;
      }
    }
    emit OnMouseUp(this, event->button(), pt.x(), pt.y());
  });
}

void TQVCustomImageMap::mouseMoveEvent(QMouseEvent *event) {
  Guarded([&] {
    const QPoint pt = event->position().toPoint();
    // While captured, or when nothing would react to hovering, moves pass straight to OnMouseMove.
    if (captured_ || !(ShowHint || ChangeCursor || HasImage(2))) {
      emit OnMouseMove(this, pt.x(), pt.y());
      return;
    }
    const int i = HitTest(TPoint{pt.x(), pt.y()});
    if (i >= 0) {
      for (int k = 0; k < AreaCount(); ++k)
        if (k != i) SetAreaOver(k, false);
      // A disabled area is not given the hover look, but the others still lose it.
      if (Area(i).AreaState != TAreaState::arsDisabled) SetAreaOver(i, true);
      if (ChangeCursor && Area(i).AreaCursor != CursorNumber()) SetCursorNumber(Area(i).AreaCursor);
      const QString hint = AnsiToQString(Area(i).AreaHint);
      if (ShowHint && toolTip() != hint) {
        setToolTip(hint);
        // Hiding the shown tip stops the previous area's hint from staying up after the text
        // changed.
        QToolTip::hideText();
      }
      // Moves over an area send no OnMouseMove.
      return;
    }
    for (int k = 0; k < AreaCount(); ++k)
      SetAreaOver(k, false);
    // The out cursor is restored even when ChangeCursor is off.
    if (CursorNumber() != OutCursor) SetCursorNumber(OutCursor);
    const QString out = OutAreaHintQ();
    if (toolTip() != out) {
      setToolTip(out);
      QToolTip::hideText();
    }
    emit OnMouseMove(this, pt.x(), pt.y());
  });
}

void TQVCustomImageMap::leaveEvent(QEvent *) {
  Guarded([&] {
    // Clears the hover look when the pointer leaves the control.
    for (int k = 0; k < AreaCount(); ++k)
      SetAreaOver(k, false);
  });
}

void TQVCustomImageMap::changeEvent(QEvent *event) {
  Guarded([&] {
    if (event->type() == QEvent::EnabledChange) {
      // Enabling sets every area off, so an area that was on before the control was disabled is
      // not turned back on; each change sends the usual signals.
      const TAreaState state = isEnabled() ? TAreaState::arsOff : TAreaState::arsDisabled;
      for (int i = 0; i < AreaCount(); ++i)
        SetAreaState(i, state);
    }
    TQVCustomImageList::changeEvent(event);
  });
}

// ---------------------------------------------------------- TQVVarImageMap

void TQVVarImageMap::paintEvent(QPaintEvent *) {
  GuardedQuietly([&] {
    QPainter p(this);
    Draw(p, 0, 0, 0);
    for (int i = 0; i < AreaCount(); ++i) {
      if (Area(i).AreaState != TAreaState::arsOn) continue;
      // Area i's on look is the i-th control-sized cell of image 1: with a control 40 wide, area 2
      // uses columns 80..120, stretched over the whole control.
      const TRect cell{i * width(), 0, (i + 1) * width(), height()};
      // Cells that start past the end of image 1 are skipped.
      if (cell.Left < ImageWidth(1)) DrawPart(p, TRect{0, 0, width(), height()}, 1, cell);
    }
  });
}

void TQVVarImageMap::DrawArea(int i) {
  // Repaints the whole control, but only when the area is now on; AllAreasOff repaints by itself
  // because turning areas off passes nothing here.
  if (Area(i).AreaState == TAreaState::arsOn && isVisible()) update();
}

void TQVVarImageMap::AllAreasOff() {
  TQVImageMap::AllAreasOff();
  update();
}

// ---------------------------------------------------------- TQVImageButton

TQVImageButton::TQVImageButton(QWidget *parent) : TQVCustomImageMap(parent) {
  ChangeCursor = false;
  ResetButtonArea();
}

void TQVImageButton::ResetButtonArea() {
  // Since the name already exists after the first call, later calls only refit the rectangle and
  // keep the button's state.
  AddArea("button", TRect{0, 0, width(), height()}, 0, "");
}

void TQVImageButton::resizeEvent(QResizeEvent *event) {
  Guarded([&] {
    TQVCustomImageMap::resizeEvent(event);
    ResetButtonArea();
  });
}

void TQVImageButton::mousePressEvent(QMouseEvent *event) {
  Guarded([&] {
    // A widget receives presses only inside itself, so any left press starts a possible click.
    pressedInside_ = event->button() == Qt::LeftButton;
    TQVCustomImageMap::mousePressEvent(event);
  });
}

void TQVImageButton::mouseReleaseEvent(QMouseEvent *event) {
  Guarded([&] {
    // OnClick needs a left press followed by a left release inside the control; the base handling
    // runs after it and still sets the area state.
    if (event->button() == Qt::LeftButton && pressedInside_ &&
        rect().contains(event->position().toPoint()))
      emit OnClick(this);
    pressedInside_ = false;
    TQVCustomImageMap::mouseReleaseEvent(event);
  });
}

int AddHotAreas(QWidget &window, std::span<const TQVHotArea> areas) {
  int added = 0;
  for (const TQVHotArea &a : areas) {
    // findChild searches all descendants and takes the first map with that object name; names are
    // read as Latin-1.
    auto *map = window.findChild<TQVCustomImageMap *>(QString::fromLatin1(a.Map));
    if (!map) continue;
    // An area whose name is already on the map only gets the new rectangle, but it is still
    // counted.
    map->AddArea(a.Name, a.Rect, a.Cursor, a.Hint);
    ++added;
  }
  return added;
}
