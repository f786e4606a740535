// The image strip control.
#include "skin/qt/QVImageList.h"

#include "foundation/QVRStream.h"
#include "foundation/QVStream.h"
#include "foundation/qt/QVSlotGuard.h"
#include "skin/qt/QVCursors.h"

#include <QFile>
#include <QPainter>

TQVCustomImageList::TQVCustomImageList(QWidget *parent) : QWidget(parent) {
  // WA_NoSystemBackground stops Qt from clearing the control before paintEvent; every paint here
  // is expected to cover its area.
  resize(100, 100);
  setAttribute(Qt::WA_NoSystemBackground);
}

void TQVCustomImageList::SetCursorNumber(int number) {
  cursor_ = number;
  setCursor(QVCursor(number));
}

void TQVCustomImageList::LoadFromContainer(TQVResReader &reader, const std::vector<int> &indexes) {
  // The strip is rebuilt from scratch. A negative index adds an empty image so later images keep
  // their numbers, but an entry that fails to read is dropped and later images move down one.
  Clear();
  for (int index : indexes) {
    try {
      TQVBitmap bitmap;
      if (index >= 0) {
        TMemoryStream stream;
        reader.ReadToStream(index, stream);
        bitmap.LoadFromStream(stream);
      }
      Add(bitmap);
    } catch (const std::exception &) {
      // This image is left out; the next one follows.
    }
  }
  // Runs once after all images are added; TQVImageButton uses it to fit its area to the new size.
  StripLoaded();
  update();
}

namespace {
// Gives false when the file cannot be opened or its bytes are not a bitmap LoadFromBytes accepts.
bool LoadBitmapFile(const std::string &path, TQVBitmap &bitmap) {
  QFile file(QString::fromStdString(path));
  if (!file.open(QIODevice::ReadOnly)) return false;
  const QByteArray bytes = file.readAll();
  try {
    bitmap.LoadFromBytes(std::string(bytes.constData(), std::size_t(bytes.size())));
    return true;
  } catch (const std::exception &) {
    return false;
  }
}
} // namespace

void TQVCustomImageList::LoadFromResourceRange(const std::string &instance,
                                               const std::string &prefix, int first, int last) {
  // Appends without clearing, so it can follow LoadFromResourceList to extend the same strip.
  for (int k = first; k <= last; ++k) {
    TQVBitmap bitmap;
    if (LoadBitmapFile(instance + "/" + prefix + std::to_string(k) + ".bmp", bitmap)) Add(bitmap);
  }
  StripLoaded();
  update();
}

void TQVCustomImageList::LoadFromResourceList(const std::string &instance, const std::string &names,
                                              bool namePrefixed) {
  Clear();
  std::size_t start = 0;
  for (;;) {
    const std::size_t comma = names.find(',', start);
    const std::string name =
        names.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    TQVBitmap bitmap;
    if (!name.empty()) {
      const std::string full = (namePrefixed ? objectName().toStdString() : std::string()) + name;
      // The bitmap is reset after a failed load, so the slot holds an empty image and later
      // numbers stay in place.
      if (!LoadBitmapFile(instance + "/" + full + ".bmp", bitmap)) bitmap = TQVBitmap();
    }
    Add(bitmap);
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  StripLoaded();
  update();
}

void TQVCustomImageList::Add(const TQVBitmap &bitmap) {
  // Only the first image added sizes the control, and only while AutoSize is set.
  if (Strip.Count() == 0 && AutoSize)
    resize(std::max(0, bitmap.Width()), std::max(0, bitmap.Height()));
  Strip.Add(bitmap);
}

void TQVCustomImageList::Clear() {
  Strip.Clear();
}

void TQVCustomImageList::DrawStretched(QPainter &canvas, const TRect &rect, int k) const {
  if (k < 0 || k >= Count()) return;
  const TRect r = ImageRect(k);
  // The whole of image k, taken in its own coordinates from 0,0, is scaled into rect.
  Strip.DrawPart(canvas, rect, k, TRect{0, 0, r.Width(), r.Height()});
}

void TQVCustomImageList::paintEvent(QPaintEvent *) {
  GuardedQuietly([&] {
    QPainter p(this);
    Draw(p, 0, 0, 0);
  });
}
