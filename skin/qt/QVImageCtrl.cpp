// Bevel, banner, clock face and clock timer.
#include "skin/qt/QVImageCtrl.h"

#include "foundation/QVClock.h"
#include "foundation/QVHost.h"
#include "foundation/QVLimits.h"
#include "foundation/QVRStream.h"
#include "foundation/qt/QVQtConvert.h"
#include "foundation/qt/QVSlotGuard.h"
#include "skin/qt/QVGraphics.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <algorithm>

// ------------------------------------------------------------ TQVImageBevel

TQVImageBevel::TQVImageBevel(QWidget *parent) : TQVCustomImageList(parent) {
  // Add resizes the control to its first image only while AutoSize is set; turning it off keeps
  // the bevel at the size it is given, because image 0 here is only the top-left corner.
  AutoSize = false;
}

// The strip is a nine-piece frame: 0 top-left, 1 top, 2 top-right, 3 left, 4 right, 5 bottom-left,
// 6 bottom, 7 bottom-right, 8 centre fill. The background goes down first, then the four edge
// bands, then the corners over the band ends.
void TQVImageBevel::paintEvent(QPaintEvent *event) {
  GuardedQuietly([&] {
    QPainter p(this);
    const QRect clip = event->rect();
    // A widget is at most QWIDGETSIZE_MAX (2^24 - 1) wide; with every image
    // side within 0..kQVMaxPictureSide the edges below stay inside int, however
    // the strip was filled.
    const int w = width(), h = height();
    // ImageWidth and ImageHeight give 0 for an index the strip does not have, so a missing piece
    // takes no room in the edge rectangles below.
    auto iw = [this](int k) { return std::clamp(ImageWidth(k), 0, kQVMaxPictureSide); };
    auto ih = [this](int k) { return std::clamp(ImageHeight(k), 0, kQVMaxPictureSide); };
    // A solid background wins over image 8; the parent's window colour is used only when
    // ParentColor is set and a parent exists.
    if (BgColor) {
      const QColor c = ParentColor && parentWidget()
                           ? parentWidget()->palette().color(QPalette::Window)
                           : ToQColor(Color);
      p.fillRect(clip, c);
    } else if (Has(8)) {
      // Fill a band as wide as the control, then double it downwards.
      if (tileSize_ != size() || tile_.isNull()) {
        // The tile is cached across paints and rebuilt only on a size change or when it has never
        // been built, so scrolling or partial repaints cost a single image copy.
        tile_ = QImage(w, h, QImage::Format_RGB32);
        QPainter t(&tile_);
        // Has(8) guarantees a step of at least 1, so the horizontal loop ends; the band is no
        // taller than the control.
        const int step = iw(8), band = std::min(ih(8), h);
        for (int x = 0; x < w; x += step)
          Strip.Draw(t, x, 0, 8);
        // Each pass copies everything filled so far below itself. With h = 100 and band = 30: 30
        // rows go to y = 30, then min(60, 40) = 40 rows go to y = 60, and filled reaches 120, so
        // the loop stops.
        for (int filled = band; filled < h; filled *= 2)
          t.drawImage(QPoint(0, filled), tile_, QRect(0, 0, w, std::min(filled, h - filled)));
        tileSize_ = size();
      }
      // Only the damaged part is copied, from the same position in the tile.
      p.drawImage(clip.topLeft(), tile_, clip);
    }
    const TRect c = FromQRect(clip);
    // Draws piece k over the edge rectangle r, and does nothing when the piece is missing or r
    // lies outside the damaged area.
    auto band = [&](const TRect &r, int k) {
      TRect x;
      if (!Has(k) || !ClipArea(x, r, c) || RectEmpty(x)) return;
      // With Stretch, the whole piece is scaled into r instead of being repeated.
      if (Stretch) {
        DrawStretched(p, r, k);
        return;
      }
      const int stepX = iw(k), stepY = ih(k); // Has(k): both at least 1
      p.save();
      // Clipping to r stops the last repeat from running past the band into the corners or the
      // centre.
      p.setClipRect(ToQRect(r));
      // Top and bottom pieces always repeat across; other bands repeat along their longer side, so
      // a tall left band of width 10 and height 200 repeats downwards.
      if (r.Width() >= r.Height() || k == 1 || k == 6)
        for (int x0 = r.Left; x0 < r.Right; x0 += stepX)
          Draw(p, x0, r.Top, k);
      else
        for (int y0 = r.Top; y0 < r.Bottom; y0 += stepY)
          Draw(p, r.Left, y0, k);
      p.restore();
    };
    // Later bands paint over earlier ones where they overlap; the corners drawn after them cover
    // all four band ends.
    band(TRect{0, 0, w, ih(1)}, 1);
    band(TRect{0, h - ih(6), w, h}, 6);
    band(TRect{w - iw(4), 0, w, h}, 4);
    band(TRect{0, 0, iw(3), h}, 3);
    Draw(p, 0, 0, 0);
    Draw(p, w - iw(2), 0, 2);
    Draw(p, 0, h - ih(5), 5);
    Draw(p, w - iw(7), h - ih(7), 7);
  });
}

// ---------------------------------------------------------------- TQVBanner

TQVBanner::TQVBanner(QWidget *parent) : TQVCustomImageList(parent) {}

TQVBanner::~TQVBanner() {
  // Drops the tick connection, so the timer no longer calls Tick on this banner.
  SetTimer(nullptr);
}

void TQVBanner::SetTimer(QTimer *timer) {
  // The old connection is removed first; without this, switching timers would leave the banner
  // advancing on both. timer_ is a QPointer and reads null once the timer is deleted.
  if (tick_) disconnect(tick_);
  timer_ = timer;
  if (timer) tick_ = connect(timer, &QTimer::timeout, this, &TQVBanner::Tick);
}

void TQVBanner::Tick() {
  Guarded([&] {
    // Wraps round the strip: with 3 pictures the index goes 0, 1, 2, 0. With an empty strip it
    // stays at 0.
    if (++index_ >= Count()) index_ = 0;
    update();
  });
}

void TQVBanner::paintEvent(QPaintEvent *event) {
  GuardedQuietly([&] {
    if (Count() == 0) return;
    // SetIndex takes any value, and the strip can shrink after a reload, so an index out of range
    // falls back to the first picture.
    if (index_ < 0 || index_ >= Count()) index_ = 0;
    QPainter p(this);
    const TRect clip = FromQRect(event->rect());
    // The damaged rectangle is used as both target and source, so the picture is drawn at the
    // control's origin, one to one.
    DrawPart(p, clip, index_, clip);
  });
}

void TQVBanner::mouseReleaseEvent(QMouseEvent *event) {
  Guarded([&] {
    // A click counts only when the left button is released inside the control; dragging out before
    // release sends nothing.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
      emit OnBannerClick(this, index_);
  });
}

// ------------------------------------------------------------------- clocks

TCustomClock::TCustomClock(QWidget *parent) : TQVCustomImageList(parent) {}

TClock::TClock(QWidget *parent) : TCustomClock(parent) {
  IgnorePalette = true;
  // Arrange sets the size from the face instead of the first image added.
  AutoSize = false;
}

void TClock::SetHours24(bool value) {
  hours24_ = value;
  update();
}

void TClock::LoadFromQVRes(TQVResReader &reader, int first) {
  std::vector<int> indexes;
  // The strip layout is 0 background, 1 and 2 separator phases, 3..12 digits 0..9, and on the
  // normal face 13..19 weekdays, 20..31 months, 32..62 days; the small face stops after the
  // digits.
  for (int k = 0; k < (small_ ? 13 : 63); ++k)
    indexes.push_back(first + k);
  LoadFromContainer(reader, indexes);
  Arrange();
}

void TClock::LoadFromResource(const std::string &instance) {
  std::string names = small_ ? "CLOCKBG,CLOCKSD,CLOCKSE" : "CLOCKBG,CLOCKD,CLOCKE";
  // The list load clears the strip and must come first; the range loads after it only append, so
  // their order gives the image numbers the face expects.
  LoadFromResourceList(instance, names, false);
  if (small_) {
    LoadFromResourceRange(instance, "CLOCKSDG", 0, 9);
  } else {
    LoadFromResourceRange(instance, "CLOCKDG", 0, 9);
    LoadFromResourceRange(instance, "CLOCKW", 1, 7);
    LoadFromResourceRange(instance, "CLOCKM", 1, 12);
    LoadFromResourceRange(instance, "CLOCKD", 1, 31);
  }
  Arrange();
}

void TClock::Arrange() {
  if (small_) {
    // The small face has a fixed 72 by 28 size and no date fields; the normal face takes the size
    // of its background image.
    resize(72, 28);
    hour10_ = {2, 2}, hour1_ = {18, 2}, sep_ = {34, 2}, min10_ = {39, 2}, min1_ = {55, 2};
    return;
  }
  resize(ImageWidth(0), ImageHeight(0));
  weekday_ = {4, 4}, month_ = {8, 21}, day_ = {50, 21};
  hour10_ = {88, 2}, hour1_ = {113, 2}, sep_ = {137, 2}, min10_ = {145, 2}, min1_ = {170, 2};
}

std::vector<int> TClock::TimeImages() const {
  const QTime t = Now().time();
  int hour = t.hour();
  // The 12-hour face shows midnight as 12 and 13..23 as 1..11. At 14:07 it gives {3, 5, 3, 10};
  // with Hours24 it gives {4, 7, 3, 10}.
  if (!hours24_) {
    if (hour == 0)
      hour = 12;
    else if (hour > 12)
      hour -= 12;
  }
  return {hour / 10 + 3, hour % 10 + 3, t.minute() / 10 + 3, t.minute() % 10 + 3};
}

std::vector<int> TClock::DateImages() const {
  const QDate d = Now().date();
  // Qt numbers Monday 1 to Sunday 7, so images 13..19 run from Sunday to Saturday.
  const int weekday = d.dayOfWeek() % 7 + 1; // 1 = Sunday
  // Month 1..12 maps to images 20..31 and day 1..31 to images 32..62.
  return {weekday + 12, d.month() + 19, d.day() + 31};
}

void TClock::DrawSeparator() {
  phase_ = !phase_;
  // Only the separator box is repainted, sized to the larger of its two phase images.
  update(QRect(sep_, QSize(std::max(ImageWidth(1), ImageWidth(2)),
                           std::max(ImageHeight(1), ImageHeight(2)))));
}

void TClock::DrawTime() {
  // Covers everything from the first hour digit to the bottom-right corner: the digits and the
  // separator.
  update(QRect(hour10_, QPoint(width(), height())));
}
void TClock::DrawDate() {
  // Covers the strip left of the hour digits, where the date fields sit; max keeps the rectangle
  // at least one pixel wide.
  update(QRect(0, 0, std::max(1, hour10_.x()), height()));
}

// Each paint draws the whole face from the clock's current time, so a partial update only limits
// what reaches the screen.
void TClock::paintEvent(QPaintEvent *) {
  GuardedQuietly([&] {
    if (Count() == 0) return;
    QPainter p(this);
    Draw(p, 0, 0, 0);
    if (!small_) {
      const std::vector<int> date = DateImages();
      Draw(p, weekday_.x(), weekday_.y(), date[0]);
      Draw(p, month_.x(), month_.y(), date[1]);
      Draw(p, day_.x(), day_.y(), date[2]);
    }
    const std::vector<int> time = TimeImages();
    Draw(p, hour10_.x(), hour10_.y(), time[0]);
    Draw(p, hour1_.x(), hour1_.y(), time[1]);
    Draw(p, min10_.x(), min10_.y(), time[2]);
    Draw(p, min1_.x(), min1_.y(), time[3]);
    Draw(p, sep_.x(), sep_.y(), phase_ ? 1 : 2);
  });
}

QDateTime TCustomClock::Now() const {
  return DateTimeToQDateTime((Clock ? *Clock : HostClock()).Now());
}

TClockTimer::TClockTimer(QObject *parent, const TQVClock *clock) : QObject(parent), Clock(clock) {
  // One tick per second for the separator blink. The timer starts only through SetEnabled(true).
  timer_.setInterval(1000);
  connect(&timer_, &QTimer::timeout, this, &TClockTimer::Ticker);
  // Taking the current minute now means ticks within the starting minute send no OnMinute.
  lastMinute_ = Now().time().minute();
}

QDateTime TClockTimer::Now() const {
  return DateTimeToQDateTime((Clock ? *Clock : HostClock()).Now());
}

void TClockTimer::SetDisplay(TCustomClock *clock) {
  display_ = clock;
  // A QPointer, so a deleted display reads null and Ticker skips it.
  if (clock) clock->update();
}

void TClockTimer::Ticker() {
  Guarded([&] {
    // A hidden display is not repainted, but OnMinute and OnDay are still sent.
    const bool shown = display_ && display_->isVisible();
    if (shown) display_->DrawSeparator();
    const QTime t = Now().time();
    // Only the minute number is compared, so the rest of each second's tick stops here until the
    // minute changes.
    if (t.minute() == lastMinute_) return;
    if (shown) display_->DrawTime();
    lastMinute_ = t.minute();
    // At 00:00 the date area is repainted and OnDay is sent before OnMinute.
    if (t.hour() == 0 && t.minute() == 0) {
      if (shown) display_->DrawDate();
      emit OnDay(this);
    }
    emit OnMinute(this);
  });
}
