// TQVSkinMap: an image map whose areas and images come from the application
// skin by name (TMapArea, TMapAreaCollection), with links run on click.
#pragma once

#include "foundation/QVTypes.h"
#include "skin/qt/QVSkin.h"
#include "skin/qt/QVSkinReader.h"

#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// TMapArea's private members (SetPaint, the QString accessors, map_, index_, state_, paint_) are
// open to TMapAreaCollection through the friend declaration below.
class TQVSkinMap;

// The reader in QVSkinReader.cpp sets these Q_PROPERTY names from component text. Its value
// conversion handles QString but not std::string, so the string fields are exposed through the
// private QString accessor pairs.
class TMapArea : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString DisplayName READ DisplayNameQ WRITE SetDisplayNameQ)
  Q_PROPERTY(QVSkinEnums::TSkinCtrlState State READ State WRITE SetState)
  Q_PROPERTY(int Cursor MEMBER Cursor)
  Q_PROPERTY(QString Hint READ HintQ WRITE SetHintQ)
  Q_PROPERTY(QString Area READ AreaText WRITE SetAreaText)
  Q_PROPERTY(QString Link READ LinkQ WRITE SetLinkQ)
  Q_PROPERTY(QString LinkParams READ LinkParamsQ WRITE SetLinkParamsQ)
  Q_PROPERTY(QVSkinEnums::TMapLinkType LinkType MEMBER LinkType)
  Q_PROPERTY(int Additional MEMBER Additional)
public:
  // map_ is only a back pointer and is not owned. The area itself is owned by the map's
  // TMapAreaCollection.
  TMapArea(TQVSkinMap *map, int index);

  // These are written through the DisplayName, Hint, Link and LinkParams properties. Component
  // text can never reach them directly as std::string.
  std::string DisplayName, Hint, Link, LinkParams;
  int Cursor = 0;
  TMapLinkType LinkType = TMapLinkType::mlNone;
  int Additional = 0;
  // Filled from the Area property text "left,top,right,bottom". For example, "28,426,66,464" gives
  // Left 28, Top 426, Right 66 and Bottom 464.
  TRect Rect;
  bool Over = false, Pressed = false;

  int Index() const { return index_; }
  TSkinCtrlState State() const { return state_; }
  void SetState(TSkinCtrlState state);
  TSkinPaintState PaintState() const { return paint_; }
  void SetOver(bool over);
  void SetPressed(bool pressed);
  // "left,top,right,bottom"; a text that is not four numbers gives 0,0,0,0.
  QString AreaText() const;
  void SetAreaText(const QString &text);

private:
  // The collection declares only Add and Clear, with no single removal. An area's index_ therefore
  // stays equal to its place in the list.
  friend class TMapAreaCollection;
  void SetPaint(TSkinPaintState state);
  QString DisplayNameQ() const;
  void SetDisplayNameQ(const QString &v);
  QString HintQ() const;
  void SetHintQ(const QString &v);
  QString LinkQ() const;
  void SetLinkQ(const QString &v);
  QString LinkParamsQ() const;
  void SetLinkParamsQ(const QString &v);
  TQVSkinMap *map_;
  int index_;
  TSkinCtrlState state_ = TSkinCtrlState::cstOff;
  TSkinPaintState paint_ = TSkinPaintState::cstOff;
};

// Owns the map's areas. Through TQVCollection, ReadProp replaces the whole list from a collection
// value: ClearItems first, then one AddItem per item, reading that item's properties into the
// returned object.
class TMapAreaCollection : public QObject, public TQVCollection {
  Q_OBJECT
public:
  explicit TMapAreaCollection(TQVSkinMap *map);
  int Count() const { return int(items_.size()); }
  TMapArea *Items(int index) const; // nullptr beyond the end
  TMapArea *Add();
  void Clear();
  // The first area of exactly that name (case-sensitive), -1 when none.
  int IndexOf(const std::string &name) const;
  void ClearItems() override { Clear(); }
  // Returns the new TMapArea. ReadProp reads an item's properties only when this is non-null.
  QObject *AddItem() override { return Add(); }

private:
  TQVSkinMap *map_;
  // Each area lives in its own heap allocation, so pointers from Items and Add stay valid while
  // the vector grows, until Clear.
  std::vector<std::unique_ptr<TMapArea>> items_;
};

// How an area's link is carried out; the default opens through the desktop.
using TLinkRunner =
    std::function<void(TMapLinkType type, const std::string &link, const std::string &params)>;
// The default: mlWeb in the browser, mlMail with the mail program, mlExe a
// program run with its parameters (none when empty), or a document opened
// through the desktop.
void RunMapLink(TMapLinkType type, const std::string &link, const std::string &params);

// Left, Top, Width and Height map onto move and resize, so component text can place the widget by
// property name. Hint maps onto the Qt tool tip.
class TQVSkinMap : public QWidget {
  Q_OBJECT
  Q_PROPERTY(TQVSkinData *Skin READ Skin)
  Q_PROPERTY(TMapAreaCollection *Areas READ Areas)
  Q_PROPERTY(QString OutAreaHint READ OutAreaHint WRITE SetOutAreaHint)
  Q_PROPERTY(bool ChangeCursor MEMBER ChangeCursor)
  Q_PROPERTY(bool Transparent MEMBER Transparent)
  Q_PROPERTY(bool ToggleOnOff MEMBER ToggleOnOff)
  Q_PROPERTY(bool ShowHint MEMBER ShowHint)
  Q_PROPERTY(int Left READ x WRITE SetLeft)
  Q_PROPERTY(int Top READ y WRITE SetTop)
  Q_PROPERTY(int Width READ width WRITE SetWidth)
  Q_PROPERTY(int Height READ height WRITE SetHeight)
  Q_PROPERTY(bool Visible READ isVisible WRITE setVisible)
  Q_PROPERTY(int Cursor READ CursorNumber WRITE SetCursorNumber)
  Q_PROPERTY(QString Hint READ toolTip WRITE setToolTip)
public:
  explicit TQVSkinMap(QWidget *parent = nullptr, TAppSkin *appSkin = &AppSkin());
  ~TQVSkinMap() override;

  // Areas is a QObject that is also a TQVCollection. A collection value given for "Areas" in
  // component text is therefore accepted by ReadProp's dynamic_cast.
  TQVSkinData *Skin() const { return skin_.get(); }
  TMapAreaCollection *Areas() const { return areas_.get(); }
  bool ChangeCursor = true;
  bool Transparent = false;
  bool ToggleOnOff = false;
  bool ShowHint = true;
  int OutCursor = 0;
  std::function<std::string(const std::string &)> LinkExpand; // path macros by default
  TLinkRunner RunLink;

  QString OutAreaHint() const { return outHint_; }
  void SetOutAreaHint(const QString &hint);
  void SetOutCursor(int cursor);
  int CursorNumber() const { return cursor_; }
  void SetCursorNumber(int number);
  // Each setter changes one coordinate and keeps the other current value. For example,
  // SetWidth(80) on a 100x40 widget gives 80x40.
  void SetLeft(int v) { move(v, y()); }
  void SetTop(int v) { move(x(), v); }
  void SetWidth(int v) { resize(v, height()); }
  void SetHeight(int v) { resize(width(), v); }

  TSkinCtrlState GetAreaState(const std::string &name) const;
  void SetAreaState(const std::string &name, TSkinCtrlState state);
  void AllAreasOff();
  // Q_INVOKABLE so that ReadComponentInto finds "Loaded()" by signature. It calls it directly once
  // every property of the component has been read.
  Q_INVOKABLE void Loaded();
  int HitTest(QPoint p) const; // first area (not disabled) holding p, or -1

  // Called by the areas.
  void AreaStateChanging(TMapArea *area, TSkinCtrlState oldState, TSkinCtrlState state);
  void AreaTurnedOn(TMapArea *area);
  void RedrawArea(TMapArea *area, TSkinPaintState oldPaint);

signals:
  // Event properties in component text name these signals. BindEvent connects each one to the
  // owner window's method of the value's name, when that method's arguments fit.
  void OnMapChanging(QObject *sender, const QString &areaName, int areaIndex);
  void OnMapClick(QObject *sender, const QString &areaName, int areaIndex);
  void OnMapUnClick(QObject *sender, const QString &areaName, int areaIndex);
  void OnMouseDown(QObject *sender, Qt::MouseButton button, int x, int y);
  void OnMouseMove(QObject *sender, int x, int y);
  void OnMouseUp(QObject *sender, Qt::MouseButton button, int x, int y);

protected:
  void paintEvent(QPaintEvent *event) override;
  void mousePressEvent(QMouseEvent *event) override;
  void mouseMoveEvent(QMouseEvent *event) override;
  void mouseReleaseEvent(QMouseEvent *event) override;
  void leaveEvent(QEvent *event) override;
  void changeEvent(QEvent *event) override;

private:
  std::unique_ptr<TQVSkinData> skin_;
  std::unique_ptr<TMapAreaCollection> areas_;
  QString outHint_;
  int cursor_ = 0;
  bool captured_ = false;
};
