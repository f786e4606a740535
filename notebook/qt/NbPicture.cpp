// Pictures for the viewer and thumbnails through the ".thn" cache: JPEG by our
// decoder, the other formats by Qt's readers under the same limits.
#include "notebook/qt/NbPicture.h"

#include "foundation/QVInputFile.h"
#include "foundation/QVLimits.h"
#include "notebook/NbJpeg.h"
#include "notebook/NbThumbnail.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>

#include <algorithm>
#include <cstring>
#include <exception>

namespace {

// Converts the Qt path to the local 8-bit file name encoding, so the std::string file functions
// (ReadWholeFile, NbThnPath) open the same file.
std::string LocalPath(const QString &path) {
  return QFile::encodeName(path).toStdString();
}

// Packs red into the low byte, green into the next and blue into the third. For example,
// QColor(255, 128, 0) gives 0x0080FF.
TColor ToTColor(const QColor &color) {
  return TColor(color.red()) | TColor(color.green()) << 8 | TColor(color.blue()) << 16;
}

// Copies row by row because a QImage scanline may be padded wider than Width * 3 bytes. A null
// image, when the allocation was refused, is returned as it is.
QImage ToQImage(const TNbPicture &picture) {
  QImage image(picture.Width, picture.Height, QImage::Format_RGB888);
  if (image.isNull()) return image;
  // A picture 10 pixels wide takes 30 bytes per row in Rgb.
  const std::size_t rowBytes = std::size_t(picture.Width) * 3;
  for (int y = 0; y < picture.Height; ++y)
    std::memcpy(image.scanLine(y), &picture.Rgb[y * rowBytes], rowBytes);
  return image;
}

// A picture in a format other than JPEG, upright, through Qt's readers: null
// when it cannot be read, or when its declared size or the memory it needs
// passes the limits. With a box, a reader that can scale while reading reads
// it at its fitted size.
QImage ReadWithQt(const std::string &bytes, QSize box, QSize *fullSize) {
  // fromRawData wraps bytes without copying them, so bytes must outlive the buffer and the reader.
  // They do, since all three live only in this call.
  QByteArray data = QByteArray::fromRawData(bytes.data(), qsizetype(bytes.size()));
  QBuffer buffer(&data);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  reader.setAutoTransform(true);
  // Qt takes the allocation limit in megabytes, so the byte limit is shifted right by 20. For
  // example, 512 MiB becomes 512.
  reader.setAllocationLimit(int(kQVMaxPhotoDecodeBytes >> 20)); // in MB
  const QSize stored = reader.size();
  // The product is taken in 64 bits, so a declared 100000 x 100000 cannot overflow int before the
  // test. An undeclared size is left to the reader and its allocation limit.
  if (stored.isValid() && std::int64_t(stored.width()) * stored.height() > kQVMaxPhotoPixels)
    return {};
  // A 90-degree turn swaps width and height once the picture is upright, so fitting uses the
  // transposed size.
  const bool turned = reader.transformation() & QImageIOHandler::TransformationRotate90;
  const QSize upright = turned ? stored.transposed() : stored;
  // Qt's smooth scaling turns 1-bit pictures black; those are read whole.
  const bool oneBit =
      reader.imageFormat() == QImage::Format_Mono || reader.imageFormat() == QImage::Format_MonoLSB;
  if (box.isValid() && !box.isEmpty() && stored.isValid() && !oneBit &&
      reader.supportsOption(QImageIOHandler::ScaledSize)) {
    // The fit is worked out on the upright size, while the reader scales in stored orientation,
    // hence the swap back. A scaled size is only set when it shrinks the picture.
    const TNbSize fitted = NbFitSize(upright.width(), upright.height(), box.width(), box.height());
    if (fitted.Width > 0 && fitted.Height > 0 && fitted.Width < upright.width())
      reader.setScaledSize(turned ? QSize(fitted.Height, fitted.Width)
                                  : QSize(fitted.Width, fitted.Height));
  }
  QImage image = reader.read();
  if (image.isNull()) return {};
  // This is the upright declared size, or the size of the image read when the reader could not
  // tell it beforehand.
  if (fullSize) *fullSize = stored.isValid() ? upright : image.size();
  return image;
}

// The thumbnail of a picture that Qt reads: its pixels over the background
// where they are transparent, taken a strip at a time into RGB, then scaled
// and centred as every thumbnail is.
TNbPicture ThumbnailWithQt(const std::string &bytes, QSize size, const QColor &background) {
  QSize full;
  // The image may already be shrunk toward size by the reader, so the per-pixel work below runs on
  // fewer pixels.
  const QImage image = ReadWithQt(bytes, size, &full);
  if (image.isNull()) throw ENbPicture("Not a picture Qt can read");
  TNbPicture picture;
  picture.Width = image.width();
  picture.Height = image.height();
  picture.FullWidth = full.width();
  picture.FullHeight = full.height();
  const std::size_t rowBytes = std::size_t(picture.Width) * 3;
  // Refuses when the image plus its RGB copy together would pass the decode limit.
  if (std::uint64_t(image.sizeInBytes()) + rowBytes * picture.Height >
      std::uint64_t(kQVMaxPhotoDecodeBytes))
    throw ENbPicture("Picture of " + std::to_string(picture.Width) + " x " +
                     std::to_string(picture.Height) + " pixels is too large");
  picture.Rgb.resize(rowBytes * picture.Height);
  const int red = background.red(), green = background.green(), blue = background.blue();
  // Converting 64 rows at a time keeps the ARGB32 copy to one strip instead of a second whole
  // image.
  constexpr int kStrip = 64;
  for (int top = 0; top < picture.Height; top += kStrip) {
    const int rows = std::min(kStrip, picture.Height - top);
    const QImage strip =
        image.copy(0, top, picture.Width, rows).convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < rows; ++y) {
      const auto *in = reinterpret_cast<const QRgb *>(strip.constScanLine(y));
      std::uint8_t *out = &picture.Rgb[(top + y) * rowBytes];
      for (int x = 0; x < picture.Width; ++x, out += 3) {
        const int alpha = qAlpha(in[x]);
        // Rounded blend over the background. With alpha 128, red 255 and background red 0: (255 *
        // 128 + 0 + 127) / 255 = 128.
        out[0] = std::uint8_t((qRed(in[x]) * alpha + red * (255 - alpha) + 127) / 255);
        out[1] = std::uint8_t((qGreen(in[x]) * alpha + green * (255 - alpha) + 127) / 255);
        out[2] = std::uint8_t((qBlue(in[x]) * alpha + blue * (255 - alpha) + 127) / 255);
      }
    }
  }
  // NbMakeThumbnail scales and centres the picture to exactly size on the background colour.
  return NbMakeThumbnail(picture, size.width(), size.height(), ToTColor(background));
}

} // namespace

QImage NbLoadPicture(const QString &path, QSize box, QSize *fullSize) {
  try {
    const std::string bytes = ReadWholeFile(LocalPath(path), kQVMaxPhotoFileSize);
    // JPEG is told by the file's bytes, not its name. Everything else goes to Qt's readers.
    if (!NbIsJpeg(bytes)) return ReadWithQt(bytes, box, fullSize);
    const TNbPicture picture = NbDecodeJpeg(bytes, box.width(), box.height());
    if (fullSize) *fullSize = QSize(picture.FullWidth, picture.FullHeight);
    return ToQImage(picture);
  } catch (const std::exception &) {
    // Any exception from reading or decoding becomes a null image, so callers never see one.
    return {};
  }
}

QImage NbFitPicture(QImage picture, QSize fullSize, QSize box) {
  if (!box.isValid() || box.isEmpty() || picture.isNull()) return picture;
  const TNbSize fitted = NbFitSize(fullSize.width(), fullSize.height(), box.width(), box.height());
  // Nothing is rescaled when the decoded picture already has the fitted size.
  if (QSize(fitted.Width, fitted.Height) == picture.size()) return picture;
  // Aspect ratio is ignored because fitted comes from fullSize, which already keeps the picture's
  // proportions even when the decoded size was rounded.
  return picture.scaled(fitted.Width, fitted.Height, Qt::IgnoreAspectRatio,
                        Qt::SmoothTransformation);
}

QImage NbFittedPicture(const QString &path, QSize box) {
  QSize fullSize;
  QImage picture = NbLoadPicture(path, box, &fullSize);
  return NbFitPicture(std::move(picture), fullSize, box);
}

TNbThumbnailResult NbThumbnailOf(const QString &path, QSize size, QColor background,
                                 TNbThnCache cache) {
  TNbThumbnailResult result;
  // A non-positive size gives an empty result: a null image with both flags false.
  if (size.width() <= 0 || size.height() <= 0) return result;
  try {
    const std::string picturePath = LocalPath(path), thnPath = NbThnPath(picturePath);
    if (cache == TNbThnCache::Use) {
      // NbReadThn gives nothing when the file lacks a whole thumbnail of this size. The thumbnail
      // is then made from the picture.
      if (const auto stored = NbReadThn(thnPath, size.width(), size.height())) {
        result.Image = ToQImage(*stored);
        result.FromFile = !result.Image.isNull();
        return result;
      }
    }
    const std::string bytes = ReadWholeFile(picturePath, kQVMaxPhotoFileSize);
    const TNbPicture thumbnail =
        NbIsJpeg(bytes) ? NbJpegThumbnail(bytes, size.width(), size.height(), ToTColor(background))
                        : ThumbnailWithQt(bytes, size, background);
    result.Image = ToQImage(thumbnail);
    // A failed write of the ".thn" file keeps the thumbnail just made and only sets SaveFailed.
    try {
      NbWriteThn(thnPath, thumbnail);
    } catch (const std::exception &) {
      result.SaveFailed = true;
    }
  } catch (const std::exception &) {
    // Any failure while reading or making resets the result, so no partly set image or flag is
    // returned.
    result = {};
  }
  return result;
}
