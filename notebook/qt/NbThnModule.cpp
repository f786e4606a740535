// The photo album's module: adding, showing, listing and deleting photos.
#include "notebook/qt/NbThnModule.h"

#include "foundation/QVCodepage.h"
#include "foundation/QVRes.h"
#include "foundation/QVSysUtils.h"
#include "foundation/qt/QVDialogs.h"
#include "foundation/qt/QVQtConvert.h"
#include "foundation/qt/QVSlotGuard.h"
#include "notebook/NbThumbnail.h"
#include "richedit/qt/QVRichEdOLE.h"
#include "skin/qt/QVCtrl.h"
#include "skin/qt/QVImageList.h"

#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextDocument>
#include <filesystem>

namespace {
// File names are bytes on Linux; the album keeps them as they are.
QString PathQ(const std::string &path) {
  return QString::fromLocal8Bit(path);
}

std::string DirectoryOf(const std::string &path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}
} // namespace

TNbThnModule::TNbThnModule(QObject *parent) : TNbModule(true, parent) {
  // Showing no photo must never ask for a picture file.
  AutoNewEntry = false;
  connect(
      &maker_, &TNbThumbnailMaker::Ready, this,
      GuardSlot([this](int tag, const QImage &image, bool ok) { ThumbnailReady(tag, image, ok); }));
  connect(&maker_, &TNbThumbnailMaker::NotSaved, this,
          GuardSlot([this](int tag) { ThumbnailNotSaved(tag); }));
  connect(&maker_, &TNbThumbnailMaker::PictureReady, this,
          GuardSlot([this](int ticket, const QImage &picture) { PictureReady(ticket, picture); }));
  connect(&maker_, &TNbThumbnailMaker::Progress, this, [this](int done, int total) {
    // A bar repaints at once on each new value, over the skinned page under
    // it: it moves ten times a second at most, not once a thumbnail.
    constexpr qint64 kProgressStepMs = 100;
    if (Progress && (!progressShown_.isValid() || progressShown_.elapsed() >= kProgressStepMs)) {
      Progress->setRange(0, total);
      Progress->setValue(done);
      progressShown_.start();
    }
    emit ThumbnailProgress(done, total);
  });
  connect(&maker_, &TNbThumbnailMaker::Finished, this, [this] {
    if (Progress) Progress->hide();
  });
}

TNbThnModule::~TNbThnModule() {
  maker_.Cancel();
}

std::string TNbThnModule::PicturePath(const TNbThnObject &photo) const {
  return photo.Local ? DataDirectory + photo.ImageFile : photo.ImageFile;
}

void TNbThnModule::SetBestFit(bool value) {
  bestFit_ = value;
  if (!Image || !ScrollBox) return;
  if (const auto *photo = dynamic_cast<const TNbThnObject *>(DataList().FindEntryById(currentId_)))
    ShowPicture(*photo);
}

void TNbThnModule::SetLocationHint(bool value) {
  locationHint_ = value;
  if (Image && value) Image->setToolTip(QString());
}

// The icons first, scaled as thumbnails; the fourth stands for a picture
// that cannot be read.
void TNbThnModule::ResetThumbnails() {
  maker_.Cancel();
  jobs_.clear();
  if (!ThnList) return;
  ThnList->Clear();
  if (Icons && Icons->Count() > 0) {
    for (int k = 0; k < Icons->Count(); ++k) {
      TQVBitmap icon, thumbnail;
      Icons->GetImage(k, icon);
      thumbnail.Brush = ThumbnailBackground;
      thumbnail.CenterFrom(&icon.Image, ThnList->Width, ThnList->Height);
      ThnList->Add(thumbnail.Image);
    }
  } else {
    for (int k = 0; k < nbUnreadableIcon; ++k) {
      QImage empty(ThnList->Width, ThnList->Height, QImage::Format_RGB32);
      empty.fill(ThumbnailBackground);
      ThnList->Add(empty);
    }
  }
  // Without an icon of its own, an unreadable picture gets a crossed-out
  // frame, never the next photo's thumbnail.
  if (ThnList->Count() <= nbUnreadableIcon) {
    QImage broken(ThnList->Width, ThnList->Height, QImage::Format_RGB32);
    broken.fill(ThumbnailBackground);
    QPainter painter(&broken);
    painter.setPen(QPen(Qt::gray, 2));
    const QRect frame = broken.rect().adjusted(ThnList->Width / 4, ThnList->Height / 4,
                                               -ThnList->Width / 4, -ThnList->Height / 4);
    painter.drawRect(frame);
    painter.drawLine(frame.topLeft(), frame.bottomRight());
    painter.drawLine(frame.topRight(), frame.bottomLeft());
    painter.end();
    while (ThnList->Count() < nbUnreadableIcon)
      ThnList->Add(broken);
    ThnList->Add(broken);
  }
}

void TNbThnModule::LoadFromFile(const std::string &path) {
  ResetThumbnails();
  if (DataDirectory.empty()) DataDirectory = DirectoryOf(path);
  TNbModule::LoadFromFile(path);
  if (!ThnList) return;
  // Every photo gets a place in the list now and its thumbnail when it is
  // ready, so the window keeps answering through hundreds of pictures.
  for (int f = 0; f < DataList().Count(); ++f) {
    const TNbData &folder = DataList().Folders(f);
    for (int i = 0; i < folder.Count(); ++i)
      if (auto *photo = dynamic_cast<TNbThnObject *>(folder.Items(i)))
        MakeThumbnail(*photo, TNbThnCache::Use, false);
  }
}

void TNbThnModule::MakeThumbnail(TNbThnObject &photo, TNbThnCache cache, bool added) {
  QImage blank(ThnList->Width, ThnList->Height, QImage::Format_RGB32);
  blank.fill(ThumbnailBackground);
  photo.ThumbIndex = ThnList->Add(blank);
  if (!maker_.Busy()) notSavedShown_ = false;
  const int tag = static_cast<int>(jobs_.size());
  jobs_.push_back({&photo, added});
  maker_.Start({{tag, PathQ(PicturePath(photo)), QSize(ThnList->Width, ThnList->Height),
                 ThumbnailBackground, cache}});
  if (Progress) {
    Progress->setRange(0, maker_.Total());
    Progress->setValue(maker_.Done());
    Progress->show();
  }
}

void TNbThnModule::ThumbnailNotSaved(int tag) {
  if (tag < 0 || tag >= static_cast<int>(jobs_.size()) || !jobs_[std::size_t(tag)].Added ||
      notSavedShown_)
    return;
  notSavedShown_ = true;
  MessageDialog(RS(RSUnableSaveThn), "", mtWarning, MsgButtons(TQVButtonSet::OK), 0);
}

void TNbThnModule::ThumbnailReady(int tag, const QImage &thumbnail, bool ok) {
  if (tag < 0 || tag >= static_cast<int>(jobs_.size()) || !jobs_[std::size_t(tag)].Photo) return;
  TNbThnObject *photo = jobs_[std::size_t(tag)].Photo;
  if (ok)
    ThnList->Replace(photo->ThumbIndex, thumbnail);
  else
    photo->ThumbIndex = nbUnreadableIcon;
  if (SearchBox()) SearchBox()->viewport()->update();
}

void TNbThnModule::EntryDeleting(TNbObject *entry) {
  auto *photo = dynamic_cast<TNbThnObject *>(entry);
  if (!photo) return;
  for (TJob &job : jobs_)
    if (job.Photo == photo) job.Photo = nullptr;
  // Only the thumbnail this module made goes; the picture always stays.
  std::error_code ignored;
  std::filesystem::remove(NbThnPath(PicturePath(*photo)), ignored);
}

void TNbThnModule::AfterMerge(const TNbSyncReport &report) {
  if (!ThnList) return;
  for (const auto *ids : {&report.Taken, &report.Added, &report.Conflicts})
    for (const std::string &id : *ids)
      if (auto *photo = dynamic_cast<TNbThnObject *>(DataList().FindEntryById(id)))
        MakeThumbnail(*photo, TNbThnCache::Use, false);
}

void TNbThnModule::NewEntry() {
  if (!OnNewPhoto) return;
  const std::string file = OnNewPhoto();
  if (file.empty()) return;
  currentId_ = DataList().NewId();
  const bool local = !DataDirectory.empty() && AnsiSameText(DirectoryOf(file), DataDirectory);
  const std::string imageFile = local ? file.substr(DataDirectory.size()) : file;
  if (NbEdit()) {
    ClearEditor();
    SetEditorReadOnly(ReadOnly);
    // Stored, with an empty caption, when the user moves on.
    NbEdit()->document()->setModified(true);
  }
  auto *photo = dynamic_cast<TNbThnObject *>(
      DataList().PutEntry(currentId_, "", nbmRenumber, activeFolder_, 0, ""));
  if (!photo) return;
  currentId_ = photo->Id();
  newPage_ = false; // the caption's page belongs to this photo now
  photo->ImageFile = imageFile;
  photo->Local = local;
  photo->ThumbIndex = nbUnreadableIcon;
  // The thumbnail is made again from the picture (an old ".thn" file may be
  // of another picture of that name) off the window thread.
  if (ThnList) MakeThumbnail(*photo, TNbThnCache::Remake, true);
  Recolor(photo);
  ListEntry(photo, true, activeFolder_);
  SelectInList(photo, activeFolder_);
  if (Image && !addingPhotos_) ShowPicture(*photo);
  ShowFileLabel(file);
}

void TNbThnModule::SetAddingPhotos(bool on) {
  addingPhotos_ = on;
  if (on || !Image) return;
  // The pool is busy with the new photos' thumbnails: the picture, a large
  // one perhaps, is decoded beside them rather than on the window thread.
  if (const auto *photo = dynamic_cast<const TNbThnObject *>(DataList().FindEntryById(currentId_)))
    ShowPictureLater(*photo);
}

void TNbThnModule::ShowEntry(TNbObject *entry) {
  TNbModule::ShowEntry(entry);
  const auto *photo = dynamic_cast<const TNbThnObject *>(entry);
  if (!photo || photo->IsFolder) return;
  if (Image) ShowPicture(*photo);
  ShowFileLabel(PicturePath(*photo));
}

// Shows the picture: fitted into the image control without a scroll box,
// fitted into the scroll box with BestFit, else at its own size with scroll
// bars. A picture that cannot be read shows the unreadable icon.
void TNbThnModule::ShowPicture(const TNbThnObject &photo) {
  const QSize box = PictureBox(photo);
  ApplyPicture(NbFittedPicture(PathQ(PicturePath(photo)), box), box);
}

// The same, with the picture decoded off the window thread: the photo shows
// it when it comes, unless another photo (or none) is shown by then.
void TNbThnModule::ShowPictureLater(const TNbThnObject &photo) {
  const QSize box = PictureBox(photo);
  maker_.LoadPicture(pictureTicket_, PathQ(PicturePath(photo)), box);
  pendingBox_ = box;
}

void TNbThnModule::PictureReady(int ticket, const QImage &picture) {
  if (!Image || ticket != pictureTicket_ || !DataList().FindEntryById(currentId_)) return;
  ApplyPicture(picture, pendingBox_);
}

// Readies the image control for the photo's picture and returns the box the
// picture is fitted into (none: its own size). A picture shown or asked for
// before is passed over from now on.
QSize TNbThnModule::PictureBox(const TNbThnObject &photo) {
  ++pictureTicket_;
  if (locationHint_) Image->setToolTip(PathQ(PicturePath(photo)));
  if (!ScrollBox) return Image->size();
  if (!bestFit_) {
    ScrollBox->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    ScrollBox->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    return {};
  }
  ScrollBox->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  ScrollBox->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  const QSize area = ScrollBox->viewport()->size();
  const QSize box(std::max(1, area.width() - 2 * Image->x()),
                  std::max(1, area.height() - 2 * Image->y()));
  Image->resize(box);
  return box;
}

void TNbThnModule::ApplyPicture(QImage picture, QSize box) {
  if (picture.isNull() && ThnList) {
    const QImage &unreadable = ThnList->Image(nbUnreadableIcon);
    picture = NbFitPicture(unreadable, unreadable.size(), box);
  }
  Image->setAlignment(Qt::AlignCenter);
  Image->setPixmap(QPixmap::fromImage(picture));
  if (ScrollBox && !bestFit_) Image->resize(picture.size());
}

void TNbThnModule::ShowFileLabel(const std::string &path) {
  if (!FileLabel) return;
  FileLabel->setText(
      PathQ(ShortenPathToWidth(path, FileLabel->fontMetrics(), std::max(1, FileLabel->width()))));
}

void TNbThnModule::ClearEditor() {
  TNbModule::ClearEditor();
  ++pictureTicket_; // a picture still on its way is not shown
  if (Image) {
    if (locationHint_) Image->setToolTip(QString());
    Image->clear();
    Image->resize(0, 0);
  }
  if (ScrollBox) {
    ScrollBox->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ScrollBox->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  }
  if (FileLabel) FileLabel->clear();
}
