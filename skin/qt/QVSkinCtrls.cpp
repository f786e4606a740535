// The skinned map and its areas.
#include "skin/qt/QVSkinCtrls.h"

#include "foundation/QVCodepage.h"
#include "foundation/QVPaths.h"
#include "foundation/QVShell.h"
#include "foundation/QVStrings.h"
#include "foundation/qt/QVQtConvert.h"
#include "foundation/qt/QVSlotGuard.h"
#include "platform/Shell.h"
#include "skin/qt/QVCursors.h"
#include "skin/qt/QVGraphics.h"

#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

namespace {} // namespace

// ------------------------------------------------------------------ TMapArea

TMapArea::TMapArea(TQVSkinMap *map, int index) : map_(map), index_(index) {}

// The text fields are stored as ANSI std::string; these accessors convert them to and from
// QString.
QString TMapArea::DisplayNameQ() const {
  return AnsiToQString(DisplayName);
}
void TMapArea::SetDisplayNameQ(const QString &v) {
  DisplayName = QStringToAnsi(v);
}
QString TMapArea::HintQ() const {
  return AnsiToQString(Hint);
}
void TMapArea::SetHintQ(const QString &v) {
  Hint = QStringToAnsi(v);
}
QString TMapArea::LinkQ() const {
  return AnsiToQString(Link);
}
void TMapArea::SetLinkQ(const QString &v) {
  Link = QStringToAnsi(v);
}
QString TMapArea::LinkParamsQ() const {
  return AnsiToQString(LinkParams);
}
void TMapArea::SetLinkParamsQ(const QString &v) {
  LinkParams = QStringToAnsi(v);
}

QString TMapArea::AreaText() const {
  // The rectangle as "Left,Top,Right,Bottom", for example "10,20,110,60".
  return QString("%1,%2,%3,%4").arg(Rect.Left).arg(Rect.Top).arg(Rect.Right).arg(Rect.Bottom);
}

void TMapArea::SetAreaText(const QString &text) {
  // Exactly four comma-separated integers are needed, and spaces around them are allowed. Anything
  // else, such as "1,2,3" or "1,x,3,4", leaves a default-constructed TRect; toInt clears ok, which
  // ends the loop early.
  const QStringList parts = text.split(',');
  TRect r;
  bool ok = parts.size() == 4;
  int v[4] = {};
  for (int k = 0; ok && k < 4; ++k)
    v[k] = parts[k].trimmed().toInt(&ok);
  if (ok) r = TRect{v[0], v[1], v[2], v[3]};
  Rect = r;
  // The whole map is repainted, because both the old and the new rectangle may need redrawing.
  if (map_) map_->update();
}

void TMapArea::SetPaint(TSkinPaintState state) {
  if (state == paint_) return;
  const TSkinPaintState old = paint_;
  paint_ = state;
  // The old paint state lets RedrawArea skip the repaint when both states use the same image.
  if (map_) map_->RedrawArea(this, old);
}

void TMapArea::SetState(TSkinCtrlState state) {
  // OnMapChanging fires on every request to turn the area on, even when it is already on.
  if (map_ && state == TSkinCtrlState::cstOn) map_->AreaStateChanging(this, state_, state);
  if (state != state_) {
    const TSkinCtrlState old = state_;
    state_ = state;
    // Leaving the on state emits OnMapUnClick, so turning one area on reports the previous one as
    // unclicked.
    if (map_ && old == TSkinCtrlState::cstOn)
      emit map_->OnMapUnClick(this, AnsiToQString(DisplayName), index_);
    const bool hasOver = map_ && map_->Skin()->idxOver() != -1;
    // Pressed takes priority over hover. Hover takes priority over the state, but only when the
    // map has an over image.
    SetPaint(Pressed ? TSkinPaintState::cstClicked
                     : (Over && hasOver ? TSkinPaintState::cstOver : TSkinPaintState(int(state))));
  }
  // This also runs when the area was already on, so clicking an on area again re-emits OnMapClick
  // and reruns its link.
  if (map_ && state == TSkinCtrlState::cstOn) map_->AreaTurnedOn(this);
}

void TMapArea::SetOver(bool over) {
  if (over == Over) return;
  Over = over;
  // Unlike SetState, this does not check idxOver. SetPaint still repaints only if the images
  // differ, and the over image falls back to the off image.
  SetPaint(over ? TSkinPaintState::cstOver : TSkinPaintState(int(state_)));
}

void TMapArea::SetPressed(bool pressed) {
  if (pressed == Pressed) return;
  Pressed = pressed;
  SetPaint(pressed ? TSkinPaintState::cstClicked
                   : (Over ? TSkinPaintState::cstOver : TSkinPaintState(int(state_))));
}

// -------------------------------------------------------- TMapAreaCollection

TMapAreaCollection::TMapAreaCollection(TQVSkinMap *map) : map_(map) {}

TMapArea *TMapAreaCollection::Items(int index) const {
  // Indexes out of range give nullptr.
  return index >= 0 && index < Count() ? items_[std::size_t(index)].get() : nullptr;
}

TMapArea *TMapAreaCollection::Add() {
  // Each area's index is its position at creation; only Clear removes areas, so indexes stay
  // 0..Count-1.
  items_.push_back(std::make_unique<TMapArea>(map_, Count()));
  return items_.back().get();
}

void TMapAreaCollection::Clear() {
  items_.clear();
  if (map_) map_->update();
}

int TMapAreaCollection::IndexOf(const std::string &name) const {
  // Case-sensitive match on DisplayName; the first match wins, and -1 means no area has that name.
  for (int i = 0; i < Count(); ++i)
    if (items_[std::size_t(i)]->DisplayName == name) return i;
  return -1;
}

// --------------------------------------------------------------- TQVSkinMap

void RunMapLink(TMapLinkType type, const std::string &link, const std::string &params) {
  switch (type) {
  case TMapLinkType::mlWeb:
    OpenURL(link, BrowserProgram());
    break;
  case TMapLinkType::mlMail:
    SendMail(link, MailProgram());
    break;
  case TMapLinkType::mlExe: {
    // A program runs, with the parameters if any; anything else (a document,
    // a folder) opens with the desktop's handler.
    std::vector<std::string> args;
    if (!params.empty()) args.push_back(params);
    // With no parameters, a file that is not a program opens with the desktop's handler. Otherwise
    // the link runs with the whole parameter string as one argument.
    if (args.empty() && !qvos::IsProgramFile(link))
      qvos::ShellOpen(link);
    else
      qvos::RunDetached(link, args);
    break;
  }
  case TMapLinkType::mlNone:
    break;
  }
}

TQVSkinMap::TQVSkinMap(QWidget *parent, TAppSkin *appSkin) : QWidget(parent) {
  areas_ = std::make_unique<TMapAreaCollection>(this);
  skin_ = std::make_unique<TQVSkinData>(this, appSkin);
  resize(100, 100);
  // Mouse tracking delivers moves without a pressed button, which hover, hints and cursors need.
  setMouseTracking(true);
  // The default hooks expand path macros and launch links; both can be replaced, and a null
  // RunLink disables links.
  LinkExpand = [](const std::string &text) { return ExpandPathMacros(text); };
  RunLink = RunMapLink;
  // A press on an area still reaches the map when the skin data drags, so areas stay clickable on
  // a dragged window.
  skin_->ControlTakesPress = [this](QPoint p) { return HitTest(p) >= 0; };
}

TQVSkinMap::~TQVSkinMap() {
  // Areas call back into the map; the skin data repaints it. Both go first.
  areas_.reset();
  skin_.reset();
}

void TQVSkinMap::SetOutAreaHint(const QString &hint) {
  outHint_ = hint;
  setToolTip(hint);
}

void TQVSkinMap::SetCursorNumber(int number) {
  cursor_ = number;
  setCursor(QVCursor(number));
}

void TQVSkinMap::SetOutCursor(int cursor) {
  SetCursorNumber(cursor);
  OutCursor = cursor;
}

// A cursor read from the skin text becomes the cursor shown outside areas.
void TQVSkinMap::Loaded() {
  OutCursor = cursor_;
}

TSkinCtrlState TQVSkinMap::GetAreaState(const std::string &name) const {
  const int i = areas_->IndexOf(name);
  // An unknown name reads as off.
  return i < 0 ? TSkinCtrlState::cstOff : areas_->Items(i)->State();
}

void TQVSkinMap::SetAreaState(const std::string &name, TSkinCtrlState state) {
  const int i = areas_->IndexOf(name);
  if (i >= 0) areas_->Items(i)->SetState(state);
}

void TQVSkinMap::AllAreasOff() {
  for (int i = 0; i < areas_->Count(); ++i)
    areas_->Items(i)->SetState(TSkinCtrlState::cstOff);
}

void TQVSkinMap::AreaStateChanging(TMapArea *area, TSkinCtrlState, TSkinCtrlState) {
  emit OnMapChanging(area, AnsiToQString(area->DisplayName), area->Index());
}

void TQVSkinMap::AreaTurnedOn(TMapArea *area) {
  // At most one area stays on: turning one on switches every other on area off, and each of them
  // emits OnMapUnClick.
  for (int i = 0; i < areas_->Count(); ++i) {
    TMapArea *other = areas_->Items(i);
    if (other != area && other->State() == TSkinCtrlState::cstOn)
      other->SetState(TSkinCtrlState::cstOff);
  }
  emit OnMapClick(area, AnsiToQString(area->DisplayName), area->Index());
  // Links never run while skin text is loading, so a skin that sets an area on does not launch its
  // link.
  if (skin_->Loading() || area->Link.empty() || !RunLink) return;
  const std::string link = LinkExpand ? LinkExpand(area->Link) : area->Link;
  const std::string params = LinkExpand ? LinkExpand(area->LinkParams) : area->LinkParams;
  RunLink(area->LinkType, link, params);
}

void TQVSkinMap::RedrawArea(TMapArea *area, TSkinPaintState oldPaint) {
  // The repaint is skipped when both states use the same image, when the map is hidden, or when
  // there are no images.
  if (skin_->StateImage(area->PaintState()) == skin_->StateImage(oldPaint)) return;
  if (isVisible() && skin_->Images()) update(ToQRect(area->Rect));
}

void TQVSkinMap::paintEvent(QPaintEvent *event) {
  GuardedQuietly([&] {
    TQVBitmapList *images = skin_->Images();
    if (!images) return;
    QPainter p(this);
    const TRect clip = FromQRect(event->rect());
    // Source and target rectangles are the same, so the images are laid out in map coordinates. An
    // area (10,10,50,30) with clip (0,0,20,20) draws only (10,10,20,20).
    if (!Transparent) images->DrawPart(p, clip, skin_->idxOff(), clip);
    for (int i = 0; i < areas_->Count(); ++i) {
      const TMapArea *a = areas_->Items(i);
      TRect r;
      if (!ClipArea(r, a->Rect, clip) || RectEmpty(r)) continue;
      images->DrawPart(p, r, skin_->StateImage(a->PaintState()), r);
    }
  });
}

int TQVSkinMap::HitTest(QPoint p) const {
  // Areas are tested in collection order, so where areas overlap, the lower index wins.
  for (int i = 0; i < areas_->Count(); ++i) {
    const TMapArea *a = areas_->Items(i);
    if (PointInRect(a->Rect, TPoint{p.x(), p.y()})) return i;
  }
  return -1;
}

void TQVSkinMap::mousePressEvent(QMouseEvent *event) {
  Guarded([&] {
    const QPoint pt = event->position().toPoint();
    if (event->button() == Qt::LeftButton) {
      const int i = HitTest(pt);
      if (i >= 0 && areas_->Items(i)->State() != TSkinCtrlState::cstDisabled) {
        areas_->Items(i)->SetPressed(true);
        return;
      }
      // A left press outside any enabled area captures the mouse, so the release goes to OnMouseUp
      // wherever it happens, and hover handling pauses.
      captured_ = true;
    }
    emit OnMouseDown(this, event->button(), pt.x(), pt.y());
  });
}

void TQVSkinMap::mouseReleaseEvent(QMouseEvent *event) {
  Guarded([&] {
    const QPoint pt = event->position().toPoint();
    if (captured_) {
      captured_ = false;
      emit OnMouseUp(this, event->button(), pt.x(), pt.y());
      return;
    }
    if (event->button() == Qt::LeftButton) {
      const int i = HitTest(pt);
      if (i >= 0 && areas_->Items(i)->State() != TSkinCtrlState::cstDisabled) {
        TMapArea *a = areas_->Items(i);
        a->SetPressed(false);
        // With ToggleOnOff, releasing on an on area turns it off; otherwise the release always
        // turns it on.
        a->SetState(ToggleOnOff && a->State() == TSkinCtrlState::cstOn ? TSkinCtrlState::cstOff
                                                                       : TSkinCtrlState::cstOn);
        return;
      }
    }
    emit OnMouseUp(this, event->button(), pt.x(), pt.y());
  });
}

void TQVSkinMap::mouseMoveEvent(QMouseEvent *event) {
  Guarded([&] {
    const QPoint pt = event->position().toPoint();
    // Hover work is skipped while captured, or when no hint, cursor change or over image would use
    // it.
    if (captured_ || (!ShowHint && !ChangeCursor && skin_->idxOver() < 0)) {
      emit OnMouseMove(this, pt.x(), pt.y());
      return;
    }
    const int i = HitTest(pt);
    if (i >= 0) {
      TMapArea *a = areas_->Items(i);
      // Only one area is marked as hovered at a time; a disabled area under the cursor gets no
      // hover look.
      for (int k = 0; k < areas_->Count(); ++k)
        if (k != i) areas_->Items(k)->SetOver(false);
      if (a->State() != TSkinCtrlState::cstDisabled) a->SetOver(true);
      if (ChangeCursor && a->Cursor != cursor_) SetCursorNumber(a->Cursor);
      if (ShowHint && toolTip() != AnsiToQString(a->Hint)) {
        setToolTip(AnsiToQString(a->Hint));
        // Hiding the tooltip keeps the old hint text from staying on screen.
        QToolTip::hideText();
      }
      return;
    }
    for (int k = 0; k < areas_->Count(); ++k)
      areas_->Items(k)->SetOver(false);
    // Outside all areas, the cursor and hint return to the map's own.
    if (cursor_ != OutCursor) SetCursorNumber(OutCursor);
    if (toolTip() != outHint_) {
      setToolTip(outHint_);
      QToolTip::hideText();
    }
    emit OnMouseMove(this, pt.x(), pt.y());
  });
}

void TQVSkinMap::leaveEvent(QEvent *) {
  Guarded([&] {
    for (int k = 0; k < areas_->Count(); ++k)
      areas_->Items(k)->SetOver(false);
  });
}

void TQVSkinMap::changeEvent(QEvent *event) {
  Guarded([&] {
    if (event->type() == QEvent::EnabledChange) {
      // Enabling sets every area off, so on states are lost and each area that was on emits
      // OnMapUnClick; disabling sets every area to disabled.
      const TSkinCtrlState state =
          isEnabled() ? TSkinCtrlState::cstOff : TSkinCtrlState::cstDisabled;
      for (int i = 0; i < areas_->Count(); ++i)
        areas_->Items(i)->SetState(state);
    }
    QWidget::changeEvent(event);
  });
}
