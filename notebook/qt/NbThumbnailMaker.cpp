// The background thumbnail maker: jobs on the notebook's work pool, results
// posted back to the maker's thread, dropped when it was cancelled or is gone.
#include "notebook/qt/NbThumbnailMaker.h"

#include "notebook/qt/NbWorkPool.h"

#include <QMutex>
#include <QPointer>
#include <QThreadPool>

// What the workers share with the maker, under the mutex: the maker itself,
// cleared by its destructor, and the generation of jobs that may still
// report, bumped by Cancel and the destructor. A worker posts its result
// while holding the mutex, so a result goes to a live maker of its
// generation or nowhere (Qt drops the events still queued for an object it
// deletes).
struct TNbThumbnailMaker::TShared {
  QMutex Lock;
  TNbThumbnailMaker *Maker = nullptr;
  quint64 Generation = 0;

  bool Current(quint64 generation) {
    QMutexLocker lock(&Lock);
    return Maker && Generation == generation;
  }
  void Bump(TNbThumbnailMaker *maker) {
    QMutexLocker lock(&Lock);
    Maker = maker;
    ++Generation;
  }
  // Runs deliver(maker) on the maker's thread, if the maker is there and of
  // the generation still.
  template <class TDeliver> void Post(quint64 generation, TDeliver deliver) {
    QMutexLocker lock(&Lock);
    TNbThumbnailMaker *maker = Maker;
    if (!maker || Generation != generation) return;
    QMetaObject::invokeMethod(
        maker, [maker, deliver = std::move(deliver)] { deliver(maker); }, Qt::QueuedConnection);
  }
};

TNbThumbnailMaker::TNbThumbnailMaker(QObject *parent)
    : QObject(parent), shared_(std::make_shared<TShared>()) {
  shared_->Maker = this;
}

TNbThumbnailMaker::~TNbThumbnailMaker() {
  shared_->Bump(nullptr);
}

void TNbThumbnailMaker::Start(const QList<TNbThumbnailJob> &jobs) {
  if (jobs.isEmpty()) return;
  total_ += int(jobs.size());
  const quint64 generation = generation_;
  for (const TNbThumbnailJob &job : jobs) {
    NbWorkPool().start([shared = shared_, job, generation] {
      if (!shared->Current(generation)) return; // cancelled while queued
      TNbThumbnailResult made;
      try {
        made = NbThumbnailOf(job.PicturePath, job.Size, job.Background, job.Cache);
      } catch (...) {
        // NbThumbnailOf reports failures as a null image; nothing may
        // escape into the pool's thread whatever happens.
      }
      shared->Post(generation, [generation, tag = job.Tag, thumbnail = made.Image,
                                failed = made.SaveFailed](TNbThumbnailMaker *maker) {
        maker->Deliver(generation, tag, thumbnail, failed);
      });
    });
  }
}

void TNbThumbnailMaker::LoadPicture(int tag, const QString &path, QSize box) {
  const quint64 generation = generation_;
  constexpr int kBeforeThumbnails = 1; // the one picture a person waits for
  NbWorkPool().start(
      [shared = shared_, tag, path, box, generation] {
        if (!shared->Current(generation)) return;
        QImage picture;
        try {
          picture = NbFittedPicture(path, box);
        } catch (...) {
          // Nothing may escape into the pool's thread: no picture then.
        }
        shared->Post(generation, [generation, tag, picture](TNbThumbnailMaker *maker) {
          if (generation == maker->generation_) emit maker->PictureReady(tag, picture);
        });
      },
      kBeforeThumbnails);
}

void TNbThumbnailMaker::Cancel() {
  ++generation_;
  shared_->Bump(this);
  done_ = total_ = 0;
}

void TNbThumbnailMaker::Deliver(quint64 generation, int tag, const QImage &thumbnail,
                                bool saveFailed) {
  if (generation != generation_) return; // cancelled after it was posted
  ++done_;
  // A receiver may cancel or delete the maker from its slot: check after
  // each signal before going on.
  const QPointer<TNbThumbnailMaker> self(this);
  if (saveFailed) {
    emit NotSaved(tag);
    if (!self || generation != generation_) return;
  }
  emit Ready(tag, thumbnail, !thumbnail.isNull());
  if (!self || generation != generation_) return;
  emit Progress(done_, total_);
  if (!self || generation != generation_ || done_ < total_) return;
  done_ = total_ = 0;
  emit Finished();
}
