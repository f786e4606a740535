// The background thumbnail maker: every result reaches the window thread
// while that thread keeps answering; cancelling drops results; deleting the
// maker while jobs run neither crashes nor delivers into a dead object.
#include "notebook/qt/NbThumbnailMaker.h"

#include "notebook/qt/NbWorkPool.h"
#include "notebook/tests/PhotoMaker.h"
#include "testsupport/QtTestApp.h"
#include "testsupport/TestSupport.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>

namespace {

using namespace phototest;

class NbThumbnailMakerTest : public ::testing::Test {
protected:
  void SetUp() override {
    if (!HaveImageMagick()) QV_SKIP_OR_FAIL_IN_CI("ImageMagick's convert is not installed");
    // One photo-like picture, copied: each job still reads and decodes its own file.
    original = photos.Make("original.jpg", "-seed 3 -size 1600x1200 plasma:fractal -quality 90");
  }
  void TearDown() override {
    // No job of this test may outlive its folder.
    NbWorkPool().waitForDone();
    QCoreApplication::processEvents();
  }

  // count copies of the picture, as jobs tagged 0, 1, ... with the given cache use.
  QList<TNbThumbnailJob> Copies(int count, TNbThnCache cache = TNbThnCache::Use, int firstTag = 0) {
    QList<TNbThumbnailJob> jobs;
    for (int i = 0; i < count; ++i) {
      const std::string path = photos.Dir.File("photo" + std::to_string(firstTag + i) + ".jpg");
      std::filesystem::copy_file(original, path, std::filesystem::copy_options::overwrite_existing);
      jobs.append({firstTag + i, QString::fromStdString(path), QSize(80, 80), Qt::white, cache});
    }
    return jobs;
  }

  // Runs the window thread's event loop until the maker finishes or 60 s pass.
  static bool WaitForFinished(TNbThumbnailMaker &maker) {
    QEventLoop loop;
    QObject::connect(&maker, &TNbThumbnailMaker::Finished, &loop, &QEventLoop::quit);
    bool timedOut = false;
    QTimer::singleShot(60000, &loop, [&] {
      timedOut = true;
      loop.quit();
    });
    loop.exec();
    return !timedOut;
  }

  // Lets every job end and every posted result arrive (or be dropped).
  static void Drain() {
    NbWorkPool().waitForDone();
    for (int i = 0; i < 5; ++i)
      QCoreApplication::processEvents();
  }

  PhotoFolder photos;
  std::string original;
};

TEST_F(NbThumbnailMakerTest, DeliversEveryResultToTheWindowThreadWhileItKeepsAnswering) {
  QList<TNbThumbnailJob> jobs = Copies(24);
  jobs.append({100, QString::fromStdString(photos.Dir.Write("broken.jpg", "\xFF\xD8\xFF garbage")),
               QSize(80, 80), Qt::white, TNbThnCache::Use});
  jobs.append({101, QString::fromStdString(photos.Dir.File("missing.jpg")), QSize(80, 80),
               Qt::white, TNbThnCache::Use});

  TNbThumbnailMaker maker;
  std::map<int, QImage> results;
  std::set<int> failed;
  int repeated = 0, offThread = 0, finished = 0;
  std::vector<std::pair<int, int>> progress;
  QObject::connect(&maker, &TNbThumbnailMaker::Ready, [&](int tag, const QImage &image, bool ok) {
    if (QThread::currentThread() != qApp->thread()) ++offThread;
    if (results.count(tag) || failed.count(tag)) ++repeated;
    if (ok) {
      results[tag] = image;
    } else {
      failed.insert(tag);
      EXPECT_TRUE(image.isNull()) << tag;
    }
  });
  QObject::connect(&maker, &TNbThumbnailMaker::Progress,
                   [&](int done, int total) { progress.emplace_back(done, total); });
  QObject::connect(&maker, &TNbThumbnailMaker::Finished, [&] { ++finished; });
  // The window's own events while the jobs run.
  int ticksWhileBusy = 0;
  QTimer ticker;
  QObject::connect(&ticker, &QTimer::timeout, [&] { ticksWhileBusy += maker.Busy(); });
  ticker.start(0);

  maker.Start(jobs);
  EXPECT_TRUE(maker.Busy());
  EXPECT_TRUE(results.empty()) << "results come only through the event loop";
  ASSERT_TRUE(WaitForFinished(maker));
  ticker.stop();

  EXPECT_EQ(finished, 1);
  EXPECT_FALSE(maker.Busy());
  EXPECT_EQ(offThread, 0);
  EXPECT_EQ(repeated, 0);
  EXPECT_EQ(results.size(), 24u);
  EXPECT_EQ(failed, (std::set<int>{100, 101}));
  EXPECT_GT(ticksWhileBusy, 0) << "the window thread did not answer while jobs ran";
  ASSERT_EQ(progress.size(), 26u);
  for (int i = 0; i < 26; ++i)
    EXPECT_EQ(progress[i], std::make_pair(i + 1, 26));
  // Each result is the picture's thumbnail, and its .thn file was written.
  for (const auto &[tag, image] : results) {
    EXPECT_EQ(image.size(), QSize(80, 80)) << tag;
    const TNbThumbnailResult cached =
        NbThumbnailOf(jobs[tag].PicturePath, QSize(80, 80), Qt::white);
    EXPECT_TRUE(cached.FromFile) << tag;
    EXPECT_EQ(cached.Image, image) << tag;
  }
}

TEST_F(NbThumbnailMakerTest, CancelDropsEveryResultHandedOut) {
  TNbThumbnailMaker maker;
  std::set<int> tags;
  int finished = 0;
  QObject::connect(&maker, &TNbThumbnailMaker::Ready,
                   [&](int tag, const QImage &, bool) { tags.insert(tag); });
  QObject::connect(&maker, &TNbThumbnailMaker::Finished, [&] { ++finished; });

  maker.Start(Copies(24, TNbThnCache::Remake));
  maker.Cancel();
  EXPECT_FALSE(maker.Busy());
  Drain();
  EXPECT_TRUE(tags.empty());
  EXPECT_EQ(finished, 0);

  // The maker goes on with new jobs, and only those report.
  maker.Start(Copies(3, TNbThnCache::Remake, 200));
  ASSERT_TRUE(WaitForFinished(maker));
  EXPECT_EQ(tags, (std::set<int>{200, 201, 202}));
  EXPECT_EQ(finished, 1);
}

TEST_F(NbThumbnailMakerTest, DeletingTheMakerWhileJobsRunIsSafe) {
  auto *maker = new TNbThumbnailMaker;
  QObject receiver; // outlives the maker
  int ready = 0;
  QObject::connect(maker, &TNbThumbnailMaker::Ready, &receiver,
                   [&](int, const QImage &, bool) { ++ready; });
  maker->Start(Copies(40, TNbThnCache::Remake));

  QEventLoop loop;
  QObject::connect(maker, &TNbThumbnailMaker::Ready, &loop, &QEventLoop::quit);
  QTimer::singleShot(60000, &loop, &QEventLoop::quit);
  loop.exec();
  ASSERT_GE(ready, 1);
  ASSERT_LT(ready, 40);
  EXPECT_GT(NbWorkPool().activeThreadCount(), 0)
      << "every job had ended before the maker was deleted: nothing was tested";
  const int readyBefore = ready;
  delete maker;

  Drain();
  EXPECT_EQ(ready, readyBefore) << "a result arrived after the maker was deleted";
}

} // namespace
