// Picture controls on image strips: the nine-piece frame TQVImageBevel, the
// picture banner TQVBanner, the bitmap-digit clock TCustomClock/TClock and its
// minute and day timer TClockTimer.
#pragma once

#include "skin/qt/QVImageList.h"

#include <QDateTime>
#include <QPointer>
#include <QTimer>
#include <functional>

class TQVResReader;

class TQVImageBevel : public TQVCustomImageList {
  Q_OBJECT
  Q_PROPERTY(bool BgColor MEMBER BgColor)
  Q_PROPERTY(bool Stretch MEMBER Stretch)
  Q_PROPERTY(bool ParentColor MEMBER ParentColor)
  Q_PROPERTY(uint Color MEMBER Color)
public:
  explicit TQVImageBevel(QWidget *parent = nullptr);
  bool BgColor = false;
  bool Stretch = true;
  bool ParentColor = false;
  TColor Color = 0x8000000F;

protected:
  void paintEvent(QPaintEvent *event) override;

private:
  bool Has(int k) const { return ImageWidth(k) > 0 && ImageHeight(k) > 0; }
  QImage tile_; // image 8 repeated over the control, rebuilt when the size changes
  QSize tileSize_;
};

class TQVBanner : public TQVCustomImageList {
  Q_OBJECT
public:
  explicit TQVBanner(QWidget *parent = nullptr);
  ~TQVBanner() override;
  QTimer *Timer() const { return timer_; }
  void SetTimer(QTimer *timer); // attaches to its ticks; nullptr detaches
  int Index() const { return index_; }
  void SetIndex(int index) { index_ = index; }

public slots:
  void Tick();

signals:
  void OnBannerClick(QObject *sender, int bannerIndex);

protected:
  void paintEvent(QPaintEvent *event) override;
  void mouseReleaseEvent(QMouseEvent *event) override;

private:
  QPointer<QTimer> timer_;
  QMetaObject::Connection tick_;
  int index_ = 0;
};

class TQVClock;

class TCustomClock : public TQVCustomImageList {
  Q_OBJECT
public:
  explicit TCustomClock(QWidget *parent = nullptr);
  const TQVClock *Clock = nullptr; // null: the host's clock
  QDateTime Now() const;
  virtual void DrawSeparator() = 0; // the blink: one phase per call
  virtual void DrawTime() = 0;
  virtual void DrawDate() = 0;
};

class TClock : public TCustomClock {
  Q_OBJECT
  Q_PROPERTY(bool Small READ Small WRITE SetSmall)
  Q_PROPERTY(bool Hours24 READ Hours24 WRITE SetHours24)
public:
  explicit TClock(QWidget *parent = nullptr);
  bool Small() const { return small_; }
  void SetSmall(bool small) { small_ = small; }
  bool Hours24() const { return hours24_; }
  void SetHours24(bool value);
  bool SeparatorPhase() const { return phase_; }

  // Images first .. first+62 (first+12 small) of the container, then Arrange.
  Q_INVOKABLE void LoadFromQVRes(TQVResReader &reader, int first);
  // Bitmap files of the folder by the clock's names (CLOCKBG, CLOCKDG0, ...).
  Q_INVOKABLE void LoadFromResource(const std::string &instance);
  void Arrange();

  void DrawSeparator() override;
  void DrawTime() override;
  void DrawDate() override;
  // The images the face shows now, in drawing order: hours, minutes (and
  // weekday, month, day on the normal face). For tests and tools.
  std::vector<int> TimeImages() const;
  std::vector<int> DateImages() const;

protected:
  void paintEvent(QPaintEvent *event) override;

private:
  bool small_ = false;
  bool hours24_ = true;
  bool phase_ = true;
  QPoint weekday_, month_, day_, hour10_, hour1_, sep_, min10_, min1_;
};

class TClockTimer : public QObject {
  Q_OBJECT
public:
  explicit TClockTimer(QObject *parent = nullptr, const TQVClock *clock = nullptr);
  TCustomClock *Display() const { return display_; }
  void SetDisplay(TCustomClock *clock);
  QTimer &Timer() { return timer_; }
  void SetEnabled(bool enabled) { enabled ? timer_.start() : timer_.stop(); }
  int LastMinute() const { return lastMinute_; }
  const TQVClock *Clock; // null: the host's clock
  QDateTime Now() const;

public slots:
  void Ticker();

signals:
  void OnMinute(QObject *sender);
  void OnDay(QObject *sender);

private:
  QPointer<TCustomClock> display_;
  QTimer timer_;
  int lastMinute_ = -1;
};
