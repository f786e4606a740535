// Image maps: pictures whose rectangular hot areas turn clicks into named
// commands, with on, hover, pressed and disabled looks from the strip
// (TQVCustomImageMap, TQVImageMap, TQVVarImageMap, TQVImageButton).
#pragma once

#include "foundation/QVTypes.h"
#include "skin/qt/QVImageList.h"

#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

enum class TAreaState { arsOff, arsOn, arsDisabled };
enum class TAreaPaint { arpOff, arpOn, arpDisabled, arpOver, arpClicked };

struct TArea {
  TRect Rect;
  TAreaState AreaState = TAreaState::arsOff;
  TAreaPaint AreaPaint = TAreaPaint::arpOff;
  bool AreaOver = false;
  bool AreaClicked = false;
  int AreaCursor = 0;
  std::string AreaHint;
};

class TQVCustomImageMap : public TQVCustomImageList {
  Q_OBJECT
  Q_PROPERTY(QString OutAreaHint READ OutAreaHintQ WRITE SetOutAreaHintQ)
  Q_PROPERTY(bool Transparent READ Transparent WRITE SetTransparent)
  Q_PROPERTY(bool ChangeCursor MEMBER ChangeCursor)
public:
  explicit TQVCustomImageMap(QWidget *parent = nullptr);

  bool ChangeCursor = true;
  bool ToggleOnOff = false;
  int OutCursor = 0;

  // A new area in state off, or, when the name exists, only a new rectangle.
  void AddArea(const std::string &name, const TRect &rect, int cursor, const std::string &hint);
  void ClearAreas();
  int AreaCount() const { return int(areas_.size()); }
  int IndexOfArea(const std::string &name) const; // any letter case; -1 when none
  const std::string &AreaName(int i) const { return areas_[std::size_t(i)].first; }
  TArea &Area(int i) { return *areas_[std::size_t(i)].second; }
  const TArea &Area(int i) const { return *areas_[std::size_t(i)].second; }
  // The first area in list order that holds the point, or -1.
  int HitTest(const TPoint &p) const;

  const std::string &OutAreaHint() const { return outAreaHint_; }
  void SetOutAreaHint(const std::string &hint);
  bool Transparent() const { return transparent_; }
  void SetTransparent(bool value);
  void SetOutCursor(int cursor);
  bool Captured() const { return captured_; }

  TAreaState GetAreaStateByName(const std::string &name) const;
  virtual void SetAreaStateByName(const std::string &name, TAreaState state);
  virtual void SetAreaState(int i, TAreaState state);
  virtual void SetAreaOver(int i, bool over);
  virtual void SetAreaClicked(int i, bool clicked);
  virtual void UpdateAreaPaint(int i);
  virtual void DrawArea(int i);
  virtual void AllAreasOff();
  Q_INVOKABLE void Loaded();

  bool HasImage(int k) const { return ImageWidth(k) > 0; }

signals:
  void OnMapChanging(QObject *sender, const QString &areaName);
  void OnMapClick(QObject *sender, const QString &areaName);
  void OnMapUnClick(QObject *sender, const QString &areaName);
  // The control's own mouse events, for what no area takes.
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
  int PaintImage(TAreaPaint paint) const { return kPaintImage[int(paint)]; }
  void SetHintText(const std::string &hint);

private:
  static constexpr int kPaintImage[5] = {0, 1, 3, 2, 4}; // off, on, disabled, over, clicked
  QString OutAreaHintQ() const;
  void SetOutAreaHintQ(const QString &hint);
  std::vector<std::pair<std::string, std::unique_ptr<TArea>>> areas_;
  std::string outAreaHint_;
  bool transparent_ = false;
  bool captured_ = false;
};

class TQVImageMap : public TQVCustomImageMap {
  Q_OBJECT
public:
  using TQVCustomImageMap::TQVCustomImageMap;
};

// The "on" look is a whole-control cell of image 1 per area; no hover look.
class TQVVarImageMap : public TQVImageMap {
  Q_OBJECT
public:
  using TQVImageMap::TQVImageMap;
  void DrawArea(int i) override;
  void SetAreaOver(int /*i*/, bool /*over*/) override {} // a button has no hover look
  void AllAreasOff() override;

protected:
  void paintEvent(QPaintEvent *event) override;
};

// A map with one area "button" over the whole control.
class TQVImageButton : public TQVCustomImageMap {
  Q_OBJECT
  Q_PROPERTY(bool ToggleOnOff MEMBER ToggleOnOff)
public:
  explicit TQVImageButton(QWidget *parent = nullptr);
  void ResetButtonArea();

signals:
  void OnClick(QObject *sender);

protected:
  void StripLoaded() override { ResetButtonArea(); }
  void resizeEvent(QResizeEvent *event) override;
  void mousePressEvent(QMouseEvent *event) override;
  void mouseReleaseEvent(QMouseEvent *event) override;

private:
  bool pressedInside_ = false;
};

// One hot area of a window's table: which map it belongs to (by object name)
// and what AddArea takes.
struct TQVHotArea {
  const char *Map;
  const char *Name;
  TRect Rect;
  int Cursor;
  const char *Hint;
};

// Adds each area to the image map of that name among window's children; areas
// of maps the window does not have are left out. Returns how many were added.
int AddHotAreas(QWidget &window, std::span<const TQVHotArea> areas);
