// Makes thumbnails (NbThumbnailOf), and the viewer's picture when asked, on
// Qt's thread pool and hands each result back to the thread the maker lives
// in, the window thread, by a queued signal: a folder of hundreds of photos
// fills its list while the window keeps answering.
//
// Contract: the jobs are pure work (a picture file in, a thumbnail and its
// ".thn" file out); nothing of the window's state crosses threads. Results
// arrive in the order they are ready, not the order of the jobs. After
// Cancel, or once the maker is deleted, no signal comes for the jobs handed
// out before; jobs still running finish on their own and their results are
// dropped. Deleting the maker while jobs run is safe.
#pragma once

#include "notebook/qt/NbPicture.h"

#include <QList>
#include <QObject>
#include <memory>

struct TNbThumbnailJob {
  int Tag = 0; // handed back with the result, for the caller to place it
  QString PicturePath;
  QSize Size;
  QColor Background = Qt::white;
  TNbThnCache Cache = TNbThnCache::Use;
};

class TNbThumbnailMaker : public QObject {
  Q_OBJECT
public:
  explicit TNbThumbnailMaker(QObject *parent = nullptr);
  ~TNbThumbnailMaker() override;

  // Hands the jobs to the pool, behind any still running; Progress counts
  // all the jobs since the maker was last idle.
  void Start(const QList<TNbThumbnailJob> &jobs);
  // Decodes the picture at path fitted into box (NbFittedPicture) for the
  // viewer, ahead of the thumbnails and apart from their count; PictureReady
  // brings it back with tag. Cancel drops it as it drops them.
  void LoadPicture(int tag, const QString &path, QSize box);
  // Drops every job handed out: none of them reports any more, and Finished
  // does not come for them.
  void Cancel();
  // Jobs handed out whose results have not arrived.
  bool Busy() const { return done_ < total_; }
  // The results arrived and the jobs handed out since the maker was last idle.
  int Done() const { return done_; }
  int Total() const { return total_; }

signals:
  // ok is false when the picture could not be read; thumbnail is then null.
  void Ready(int tag, const QImage &thumbnail, bool ok);
  // Just before Ready: the thumbnail was made but its ".thn" file could not
  // be written.
  void NotSaved(int tag);
  void Progress(int done, int total);
  void Finished();
  // The picture of LoadPicture; null when it could not be read.
  void PictureReady(int tag, const QImage &picture);

private:
  struct TShared;
  void Deliver(quint64 generation, int tag, const QImage &thumbnail, bool saveFailed);

  std::shared_ptr<TShared> shared_;
  quint64 generation_ = 0; // the window thread's copy of shared_->Generation
  int done_ = 0;
  int total_ = 0;
};
