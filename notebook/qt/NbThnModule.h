// The photo album's module: entries that are pictures, shown fitted or at
// their own size in a scroll box, listed with thumbnails that are cached as
// ".thn" files beside the pictures and made off the window thread.
#pragma once

#include "notebook/qt/NbModule.h"
#include "notebook/qt/NbThumbnailMaker.h"

#include <QColor>
#include <QElapsedTimer>
#include <QSize>
#include <functional>
#include <string>
#include <vector>

class QLabel;
class QProgressBar;
class QScrollArea;
class TNbThnObject;
class TQVThumbnailList;

// The thumbnail index of a photo whose picture cannot be read.
inline constexpr int nbUnreadableIcon = 3;

class TNbThnModule : public TNbModule {
  Q_OBJECT
public:
  explicit TNbThnModule(QObject *parent = nullptr);
  ~TNbThnModule() override;

  QLabel *Image = nullptr; // shows the current picture
  TQVThumbnailList *ThnList = nullptr;
  QLabel *FileLabel = nullptr; // the picture's path, shortened to fit
  QScrollArea *ScrollBox = nullptr;
  QProgressBar *Progress = nullptr; // shown while thumbnails are made
  QColor ThumbnailBackground = Qt::white;
  // The new-photo callback: the file name of the picture to add, or empty.
  std::function<std::string()> OnNewPhoto;
  // Folder of the data file, with a trailing "/": pictures in it are local.
  std::string DataDirectory;

  bool BestFit() const { return bestFit_; }
  void SetBestFit(bool value);
  bool LocationHint() const { return locationHint_; }
  void SetLocationHint(bool value);
  // The picture's path: the data folder + the file name when local.
  std::string PicturePath(const TNbThnObject &photo) const;
  // True while thumbnails are being made.
  bool MakingThumbnails() const { return maker_.Busy(); }
  // Several photos added at once: while on, each new photo is listed and
  // chosen, but only the last one's picture is shown, when it goes off.
  void SetAddingPhotos(bool on);

  void LoadFromFile(const std::string &path) override;
  void NewEntry() override;
  void ShowEntry(TNbObject *entry) override;
  void ClearEditor() override;

signals:
  // A thumbnail arrived: done of total thumbnails are ready.
  void ThumbnailProgress(int done, int total);

protected:
  void EntryDeleting(TNbObject *entry) override;
  // Photos that came or changed get their thumbnails.
  void AfterMerge(const TNbSyncReport &report) override;

private:
  void ResetThumbnails();
  // Makes the photo's thumbnail off the window thread; until it comes the
  // photo shows a blank one. added: a photo just added, whose ".thn" file
  // that cannot be written is reported.
  void MakeThumbnail(TNbThnObject &photo, TNbThnCache cache, bool added);
  void ThumbnailReady(int tag, const QImage &thumbnail, bool ok);
  void ThumbnailNotSaved(int tag);
  void ShowPicture(const TNbThnObject &photo);
  void ShowPictureLater(const TNbThnObject &photo);
  void PictureReady(int ticket, const QImage &picture);
  QSize PictureBox(const TNbThnObject &photo);
  void ApplyPicture(QImage picture, QSize box);
  void ShowFileLabel(const std::string &path);

  struct TJob {
    TNbThnObject *Photo; // nullptr once the photo is gone
    bool Added;
  };
  TNbThumbnailMaker maker_;
  std::vector<TJob> jobs_;      // by tag
  QElapsedTimer progressShown_; // when Progress last moved
  bool notSavedShown_ = false;  // "Unable to save thumbnail!" once while the maker is busy
  bool addingPhotos_ = false;
  int pictureTicket_ = 0; // of the picture the image control waits for
  QSize pendingBox_;      // the box it waits with
  bool bestFit_ = true;
  bool locationHint_ = false;
};
