// TQVBitmap, the bitmap of strips and pictures, with the fit and centre
// operations, and the rectangle helpers the controls share.
#pragma once

#include "foundation/QVTypes.h"

#include <QColor>
#include <QImage>
#include <QRect>
#include <string>

class TStream;

class TQVBitmap {
public:
  QImage Image;             // RGB32; null while the bitmap is empty
  int BitCount = 24;        // as loaded: the strip keeps the depth of its first bitmap
  QColor Brush = Qt::white; // fill of FitFrom and CenterFrom

  int Width() const { return Image.width(); }
  int Height() const { return Image.height(); }
  bool Empty() const { return Image.isNull() || Image.width() == 0 || Image.height() == 0; }
  TRect GetRect() const { return TRect{0, 0, Width(), Height()}; }
  void SetSize(int width, int height); // keeps nothing, fills with Brush

  // A "BM" file from the stream's position 0, or from bytes. Raises EQVDibError.
  void LoadFromStream(TStream &stream);
  void LoadFromBytes(const std::string &bytes);
  std::string SaveToBytes() const; // a "BM" file

  // Sizes itself to graphic fitted into the box (never enlarged) and stretches
  // graphic over itself; a null graphic gives 0 by 0.
  void FitFrom(const QImage *graphic, int maxWidth, int maxHeight);
  // Exactly width by height, the fitted graphic stretched into the centre.
  void CenterFrom(const QImage *graphic, int width, int height);
};

// Keeps the size when it is not positive or already fits; otherwise scales it
// down into the box, rounding halves to the even neighbour.
void FitSize(int &width, int &height, int maxWidth, int maxHeight);
// r = intersection; true unless right < left or bottom < top (r then 0,0,0,0).
bool ClipArea(TRect &r, const TRect &area, const TRect &clip);
bool RectEmpty(const TRect &r);
bool PointInRect(const TRect &r, const TPoint &p);

inline QRect ToQRect(const TRect &r) {
  return QRect(r.Left, r.Top, r.Width(), r.Height());
}
inline TRect FromQRect(const QRect &r) {
  return TRect{r.x(), r.y(), r.x() + r.width(), r.y() + r.height()};
}
// A colour of the files (direct, system or none) on the screen; none is transparent.
QColor ToQColor(TColor color);
