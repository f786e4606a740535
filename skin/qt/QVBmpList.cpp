// Bitmap strips: loading, adding, replacing and drawing images.
#include "skin/qt/QVBmpList.h"

#include "foundation/QVColors.h"
#include "foundation/QVLimits.h"
#include "foundation/QVStream.h"
#include "foundation/QVStrings.h"
#include "skin/QVStripStream.h"

#include <QPainter>
#include <algorithm>

namespace {
// The first count numbers of a width or height list by StripNumber's rules (a
// number counts only when a comma follows it; a missing or bad one is 0), in
// one pass: asking StripNumber for each would rescan the list every time.
std::vector<int> StripNumbers(std::string_view list, int count) {
  // Stops at the first missing comma and pads the rest with zeros; for example "24,30" with count
  // 3 gives {24,0,0}.
  std::vector<int> numbers;
  numbers.reserve(std::size_t(count));
  std::size_t start = 0;
  while (int(numbers.size()) < count) {
    const std::size_t comma = list.find(',', start);
    if (comma == std::string_view::npos) break;
    numbers.push_back(StrToIntDef(list.substr(start, comma - start), 0));
    start = comma + 1;
  }
  numbers.resize(std::size_t(count), 0);
  return numbers;
}

// Writes each number followed by its comma, the form StripNumber and StripNumberCount read;
// {24,30} becomes "24,30,".
std::string StripText(const std::vector<int> &numbers) {
  std::string text;
  for (int n : numbers)
    text += std::to_string(n) + ",";
  return text;
}

// Both bounds are inclusive, so a side of 0 is accepted.
void CheckImageSide(const char *what, int index, std::int64_t value) {
  if (value < 0 || value > kQVMaxPictureSide)
    throw EQVStripError("Strip image " + std::to_string(index) + " has " + what + " " +
                        std::to_string(value) + ", outside 0.." +
                        std::to_string(kQVMaxPictureSide));
}

// The total is held in 64 bits, so adding many large widths is compared without wrapping.
void CheckStripWidth(std::int64_t width) {
  if (width > kQVMaxStripListWidth)
    throw EQVStripError("Strip images add up to " + std::to_string(width) +
                        " pixels wide, more than " + std::to_string(kQVMaxStripListWidth));
}
} // namespace

// Each colour change rebuilds the mask and the masked picture, so they always match the current
// colour.
void TQVBitmapList::SetTransparentColor(TColor color) {
  transparent_ = color;
  BuildMask();
}

int TQVBitmapList::ImageWidth(int k) const {
  return k >= 0 && k < count_ ? widths_[std::size_t(k)] : 0;
}
int TQVBitmapList::ImageHeight(int k) const {
  return k >= 0 && k < count_ ? heights_[std::size_t(k)] : 0;
}

// Images sit side by side on one row starting at y 0, and each keeps only its own height. For
// example, with widths {24,30} and heights {16,20}, image 1 spans (24,0) to (54,20).
TRect TQVBitmapList::ImageRect(int k) const {
  if (k < 0 || k >= int(lefts_.size())) return TRect{};
  return TRect{lefts_[std::size_t(k)], 0, lefts_[std::size_t(k)] + ImageWidth(k), ImageHeight(k)};
}

// The widths, heights and left edges are read only from these caches, so this must run after every
// change to the lists or to count_. Left edges are a running sum: widths {24,30,12} give lefts
// {0,24,54} and a strip width of 66.
void TQVBitmapList::Recalc() {
  widths_ = StripNumbers(widthS_, count_);
  heights_ = StripNumbers(heightS_, count_);
  lefts_.clear();
  lefts_.reserve(std::size_t(count_));
  // Every width was checked on its way in, so the sum stays below
  // kQVMaxStripListWidth and each left edge fits an int.
  std::int64_t x = 0;
  for (int k = 0; k < count_; ++k) {
    lefts_.push_back(int(x));
    x += widths_[std::size_t(k)];
  }
  stripWidth_ = x;
}

// The key colour takes red, green and blue from TColor's low three bytes, and the comparison
// ignores alpha. The mask is white where a pixel matches and black elsewhere, and the masked copy
// is set to fully transparent zero at those pixels. With no colour or no picture, both are left
// empty, and DrawTransparent falls back to Draw.
void TQVBitmapList::BuildMask() {
  maskedPicture_ = QImage();
  if (transparent_ == clNone || Picture.Empty()) {
    Mask.Image = QImage();
    return;
  }
  const QRgb key = qRgb(int(transparent_ & 0xFF), int((transparent_ >> 8) & 0xFF),
                        int((transparent_ >> 16) & 0xFF));
  QImage mask(Picture.Width(), Picture.Height(), QImage::Format_RGB32);
  maskedPicture_ = Picture.Image.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < Picture.Height(); ++y) {
    const QRgb *src = reinterpret_cast<const QRgb *>(Picture.Image.constScanLine(y));
    QRgb *dst = reinterpret_cast<QRgb *>(mask.scanLine(y));
    QRgb *masked = reinterpret_cast<QRgb *>(maskedPicture_.scanLine(y));
    for (int x = 0; x < Picture.Width(); ++x) {
      const bool clear = (src[x] & 0xFFFFFF) == (key & 0xFFFFFF);
      dst[x] = clear ? 0xFFFFFFFF : 0xFF000000;
      if (clear) masked[x] = 0;
    }
  }
  Mask.Image = std::move(mask);
  Mask.BitCount = 1;
}

// If ReadStripStream throws, the list is already cleared and stays that way.
void TQVBitmapList::LoadFromStream(TStream &stream) {
  Clear();
  LoadFromData(ReadStripStream(stream));
}

void TQVBitmapList::LoadFromData(const TQVStripData &data) {
  Clear();
  // A count beyond the numbers the lists hold would address images that are
  // not there; the lists decide.
  const int count = std::max(0, std::min(data.Count, StripNumberCount(data.WidthS)));
  // Sizes come from the skin file as any 32-bit value ("$80000000" included);
  // a strip that claims a negative or absurd one is refused whole, before
  // anything computes an edge from it.
  const std::vector<int> widths = StripNumbers(data.WidthS, count);
  const std::vector<int> heights = StripNumbers(data.HeightS, count);
  std::int64_t total = 0;
  for (int k = 0; k < count; ++k) {
    CheckImageSide("width", k, widths[std::size_t(k)]);
    CheckImageSide("height", k, heights[std::size_t(k)]);
    total += widths[std::size_t(k)];
  }
  CheckStripWidth(total);
  // The picture is decoded only after every size has passed, so a refused strip leaves the list
  // empty.
  if (!data.Picture.empty()) Picture.LoadFromBytes(data.Picture);
  // The lists keep exactly one number per image, so that Add and Replace
  // address the same image in both and no unchecked number joins later.
  widthS_ = StripText(widths);
  heightS_ = StripText(heights);
  count_ = count;
  Recalc();
  // Set last, so that BuildMask works on the picture just loaded.
  SetTransparentColor(data.TransparentColor);
}

// Every check runs before anything changes, so a throw leaves the list as it was. The new image is
// drawn at the right end of a black canvas that grows to the taller of the two heights; for
// example, a 54x20 strip plus a 10x30 bitmap becomes 64x30.
void TQVBitmapList::Add(const TQVBitmap &bitmap) {
  const int oldWidth = Picture.Width();
  const int w = std::max(0, bitmap.Width()), h = std::max(0, bitmap.Height());
  CheckImageSide("width", count_, w);
  CheckImageSide("height", count_, h);
  CheckStripWidth(stripWidth_ + w);
  // The first image decides the strip's depth.
  if (count_ == 0) Picture.BitCount = bitmap.BitCount;
  const int newW = oldWidth + w, newH = std::max(Picture.Height(), h);
  // If the result would have no area, the picture is kept as it was, while the sizes are still
  // recorded.
  if (newW > 0 && newH > 0) {
    QImage grown(newW, newH, QImage::Format_RGB32);
    grown.fill(Qt::black);
    QPainter p(&grown);
    if (!Picture.Empty()) p.drawImage(0, 0, Picture.Image);
    if (!bitmap.Empty()) p.drawImage(oldWidth, 0, bitmap.Image);
    p.end();
    Picture.Image = std::move(grown);
  }
  widthS_ += std::to_string(w) + ",";
  heightS_ += std::to_string(h) + ",";
  ++count_;
  Recalc();
  if (transparent_ != clNone) BuildMask();
}

// An index outside 0..Count-1 appends instead. Otherwise the strip is rebuilt from the part left
// of the old image, the new image at the same left edge, and the part to the right, shifted by the
// change in width. For example, with widths {24,30,12}, replacing image 1 with a 20-wide bitmap
// copies x 54..66 to x 44, giving a 56-wide strip.
void TQVBitmapList::Replace(int index, const TQVBitmap &bitmap) {
  if (index < 0 || index >= count_) {
    Add(bitmap);
    return;
  }
  const TRect old = ImageRect(index);
  const int w = std::max(0, bitmap.Width()), h = std::max(0, bitmap.Height());
  CheckImageSide("width", index, w);
  CheckImageSide("height", index, h);
  CheckStripWidth(stripWidth_ - old.Width() + w);
  // The new height is the tallest of the other images and the new one, so replacing the tallest
  // image can make the strip shorter.
  int newH = h;
  for (int k = 0; k < count_; ++k)
    if (k != index) newH = std::max(newH, ImageHeight(k));
  const int newW = Picture.Width() - old.Width() + w;
  QImage fresh;
  if (newW > 0 && newH > 0) {
    fresh = QImage(newW, newH, QImage::Format_RGB32);
    fresh.fill(Qt::black);
    QPainter p(&fresh);
    if (!Picture.Empty()) {
      p.drawImage(QPoint(0, 0), Picture.Image, QRect(0, 0, old.Left, Picture.Height()));
      p.drawImage(QPoint(old.Left + w, 0), Picture.Image,
                  QRect(old.Right, 0, Picture.Width() - old.Right, Picture.Height()));
    }
    if (!bitmap.Empty()) p.drawImage(old.Left, 0, bitmap.Image);
  }
  // A result with no area leaves a null picture.
  Picture.Image = std::move(fresh);
  widthS_ = ReplaceStripNumber(widthS_, index, w);
  heightS_ = ReplaceStripNumber(heightS_, index, h);
  Recalc();
  BuildMask();
}

void TQVBitmapList::Clear() {
  Picture.Image = QImage();
  Mask.Image = QImage();
  maskedPicture_ = QImage();
  widthS_.clear();
  heightS_.clear();
  count_ = 0;
  widths_.clear();
  heights_.clear();
  lefts_.clear();
  stripWidth_ = 0;
}

// Copies the cached sizes, edges, mask and masked picture directly rather than recomputing them; a
// source of another type goes to TPersistent::Assign.
void TQVBitmapList::Assign(const TPersistent &source) {
  const auto *other = dynamic_cast<const TQVBitmapList *>(&source);
  if (!other) {
    TPersistent::Assign(source);
    return;
  }
  count_ = other->count_;
  widthS_ = other->widthS_;
  heightS_ = other->heightS_;
  transparent_ = other->transparent_;
  Picture = other->Picture;
  Mask = other->Mask;
  maskedPicture_ = other->maskedPicture_;
  widths_ = other->widths_;
  heights_ = other->heights_;
  lefts_ = other->lefts_;
  stripWidth_ = other->stripWidth_;
}

// For an index out of range only BitCount changes, and bitmap.Image keeps its previous pixels; an
// empty rectangle or picture gives a null image.
void TQVBitmapList::GetImage(int index, TQVBitmap &bitmap) const {
  bitmap.BitCount = Picture.BitCount;
  if (index < 0 || index >= count_) return;
  const TRect r = ImageRect(index);
  if (RectEmpty(r) || Picture.Empty()) {
    bitmap.Image = QImage();
    return;
  }
  bitmap.Image = Picture.Image.copy(ToQRect(r));
}

void TQVBitmapList::Draw(QPainter &canvas, int x, int y, int index) const {
  if (index < 0 || index >= count_ || Picture.Empty()) return;
  const TRect r = ImageRect(index);
  if (RectEmpty(r)) return;
  canvas.drawImage(QPoint(x, y), Picture.Image, ToQRect(r));
}

// Without a colour or a masked picture, this draws opaquely through Draw.
void TQVBitmapList::DrawTransparent(QPainter &canvas, int x, int y, int index) const {
  if (transparent_ == clNone || maskedPicture_.isNull()) {
    Draw(canvas, x, y, index);
    return;
  }
  if (index < 0 || index >= count_) return;
  const TRect r = ImageRect(index);
  if (RectEmpty(r)) return;
  canvas.drawImage(QPoint(x, y), maskedPicture_, ToQRect(r));
}

// The source rectangle is shifted by the image's left edge in the strip. When the sizes are equal,
// the drawing is clipped to the image, and the destination moves by the amount clipped off; for
// example, a source left of -5 is clipped to 0 and drawn 5 pixels further right. When the sizes
// differ, QPainter scales the source into dest.
void TQVBitmapList::DrawPart(QPainter &canvas, const TRect &dest, int index,
                             const TRect &source) const {
  if (index < 0 || index >= count_ || Picture.Empty()) return;
  const int left = ImageRect(index).Left;
  const QRect src(source.Left + left, source.Top, source.Width(), source.Height());
  if (dest.Width() == source.Width() && dest.Height() == source.Height()) {
    // Never reach into the neighbouring images of the strip.
    const QRect clipped = src.intersected(ToQRect(ImageRect(index)));
    if (clipped.isEmpty()) return;
    canvas.drawImage(QPoint(dest.Left + clipped.x() - src.x(), dest.Top + clipped.y() - src.y()),
                     Picture.Image, clipped);
  } else
    canvas.drawImage(ToQRect(dest), Picture.Image, src);
}
