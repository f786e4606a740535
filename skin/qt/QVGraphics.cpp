// TQVBitmap and the rectangle helpers.
#include "skin/qt/QVGraphics.h"

#include "foundation/QVColors.h"
#include "foundation/QVStream.h"
#include "skin/QVDib.h"
#include "skin/QVFit.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPalette>
#include <cmath>
#include <cstring>

namespace {} // namespace

void TQVBitmap::SetSize(int width, int height) {
  // A non-positive size leaves a null image, so Empty() holds.
  if (width <= 0 || height <= 0) {
    Image = QImage();
    return;
  }
  Image = QImage(width, height, QImage::Format_RGB32);
  // A new canvas is filled with Brush, which shows around anything drawn smaller than it.
  Image.fill(Brush);
}

void TQVBitmap::LoadFromBytes(const std::string &bytes) {
  const TDibImage dib = DecodeDib(bytes);
  // BitCount is kept even when the picture turns out empty.
  BitCount = dib.BitCount;
  if (dib.Width == 0 || dib.Height == 0) {
    Image = QImage();
    return;
  }
  QImage img(dib.Width, dib.Height, QImage::Format_RGB32);
  for (int y = 0; y < dib.Height; ++y)
    std::memcpy(img.scanLine(y), &dib.Pixels[std::size_t(y) * dib.Width],
                std::size_t(dib.Width) * 4);
  Image = std::move(img);
}

void TQVBitmap::LoadFromStream(TStream &stream) {
  // Always reads the whole stream from its start, wherever its position was.
  stream.SetPosition(0);
  std::string bytes(std::size_t(stream.Size()), '\0');
  if (!bytes.empty()) stream.ReadBuffer(bytes.data(), bytes.size());
  LoadFromBytes(bytes);
}

std::string TQVBitmap::SaveToBytes() const {
  TDibImage dib;
  if (!Empty()) {
    const QImage img = Image.convertToFormat(QImage::Format_RGB32);
    dib.Width = img.width();
    dib.Height = img.height();
    dib.Pixels.resize(std::size_t(dib.Width) * dib.Height);
    for (int y = 0; y < dib.Height; ++y)
      std::memcpy(&dib.Pixels[std::size_t(y) * dib.Width], img.constScanLine(y),
                  std::size_t(dib.Width) * 4);
  }
  // An empty bitmap encodes a default TDibImage; the flag passed is whether BitCount is 8 or
  // fewer.
  return EncodeDib(dib, BitCount <= 8);
}

void TQVBitmap::FitFrom(const QImage *graphic, int maxWidth, int maxHeight) {
  // A fitted or centred picture is always stored at 24 bits.
  BitCount = 24;
  if (!graphic || graphic->isNull()) {
    Image = QImage();
    return;
  }
  int w = graphic->width(), h = graphic->height();
  // The bitmap takes exactly the fitted size, so nothing of Brush shows around the picture.
  FitSize(w, h, maxWidth, maxHeight);
  SetSize(w, h);
  if (Empty()) return;
  QPainter p(&Image);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  p.drawImage(QRect(0, 0, w, h), *graphic);
}

void TQVBitmap::CenterFrom(const QImage *graphic, int width, int height) {
  BitCount = 24;
  SetSize(width, height);
  if (Empty() || !graphic || graphic->isNull()) return;
  int w = graphic->width(), h = graphic->height();
  FitSize(w, h, width, height);
  QPainter p(&Image);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  // The canvas keeps the full requested size, and the fitted picture sits at an offset of ((width
  // - w) / 2, (height - h) / 2).
  p.drawImage(QRect((width - w) / 2, (height - h) / 2, w, h), *graphic);
}

void FitSize(int &width, int &height, int maxWidth, int maxHeight) {
  // The same variables serve as both input and output of FitIntoBox.
  FitIntoBox(width, height, maxWidth, maxHeight, width, height);
}

bool ClipArea(TRect &r, const TRect &area, const TRect &clip) {
  r.Left = std::max(area.Left, clip.Left);
  r.Top = std::max(area.Top, clip.Top);
  r.Right = std::min(area.Right, clip.Right);
  r.Bottom = std::min(area.Bottom, clip.Bottom);
  // Touching edges, which give zero width or height, still count as an overlap and return true.
  if (r.Right >= r.Left && r.Bottom >= r.Top) return true;
  // No overlap leaves a zeroed rectangle.
  r = TRect{};
  return false;
}

bool RectEmpty(const TRect &r) {
  return r.Width() < 1 || r.Height() < 1;
}

bool PointInRect(const TRect &r, const TPoint &p) {
  // Left and Top are inside; Right and Bottom are not.
  return r.Left <= p.X && p.X < r.Right && r.Top <= p.Y && p.Y < r.Bottom;
}

QColor ToQColor(TColor color) {
  if (color == clNone) return QColor(Qt::transparent);
  // With the system-colour flag set, the low byte picks a palette role, and any unlisted value
  // gives Window.
  if (color & clSystemColor) {
    const QPalette pal = QGuiApplication::palette();
    switch (color & 0xFF) {
    case 5:
      return pal.color(QPalette::Base); // window
    case 8:
      return pal.color(QPalette::Text); // window text
    case 13:
      return pal.color(QPalette::Highlight);
    case 14:
      return pal.color(QPalette::HighlightedText);
    case 15:
      return pal.color(QPalette::Button); // button face
    case 18:
      return pal.color(QPalette::ButtonText);
    default:
      return pal.color(QPalette::Window);
    }
  }
  // The low byte is red, the next byte green and the third blue, so 0x0000FF is pure red.
  return QColor(int(color & 0xFF), int((color >> 8) & 0xFF), int((color >> 16) & 0xFF));
}
