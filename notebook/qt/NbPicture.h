// The photo album's pictures for the screen: a picture loaded for the viewer,
// and a picture's thumbnail, cached in the ".thn" file beside it.
//
// JPEG goes through our decoder (reduced while decoding, upright by its EXIF
// orientation); every other format through Qt's image readers under the same
// limits. A file that is missing, unreadable, huge, truncated beyond use or
// not a picture gives a null image, never an exception. Both functions touch
// no shared state, so the thumbnail maker runs them on worker threads.
#pragma once

#include <QColor>
#include <QImage>
#include <QSize>
#include <QString>

// The picture at path, upright, or a null image. With a box (both sides
// positive) it may come smaller than the picture, though never smaller than
// the picture's fitted size in the box (a JPEG decoded at 1/2, 1/4 or 1/8, a
// format whose reader scales); fullSize receives the picture's own upright
// size, which the fitting rule uses.
QImage NbLoadPicture(const QString &path, QSize box = QSize(), QSize *fullSize = nullptr);

// A picture as the viewer shows it in a box (both sides positive): scaled
// smoothly to its fitted size (NbFitSize of fullSize, the picture's own size,
// for a picture decoded smaller), never enlarged; without a box as it is.
QImage NbFitPicture(QImage picture, QSize fullSize, QSize box);
// NbLoadPicture fitted so into box; a null image when unreadable.
QImage NbFittedPicture(const QString &path, QSize box);

// Whether NbThumbnailOf may take the thumbnail from the ".thn" file (Use), or
// makes it from the picture in any case (Remake), as adding a photo does.
enum class TNbThnCache { Use, Remake };

struct TNbThumbnailResult {
  QImage Image;          // exactly the size asked for, RGB888; null when the picture is unreadable
  bool FromFile = false; // read from the ".thn" file
  bool SaveFailed = false; // made from the picture, but the ".thn" file could not be written
};

// The thumbnail of the picture at path, of exactly size, with the picture
// fitted and centred on background: from the ".thn" file (path + ".thn")
// when cache is Use and that file holds a whole thumbnail of the size; else
// made from the picture and written to the ".thn" file through a temporary
// file.
TNbThumbnailResult NbThumbnailOf(const QString &path, QSize size, QColor background,
                                 TNbThnCache cache = TNbThnCache::Use);
