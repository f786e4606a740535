// The notebook's work pool: with every one of its threads busy, the window
// thread still paints and converts large images, which Qt splits over its own
// pool and waits for.
#include "notebook/qt/NbWorkPool.h"

#include "testsupport/QtTestApp.h"

#include <QImage>
#include <QPainter>
#include <QSemaphore>
#include <QThreadPool>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

TEST(NbWorkPool, AFullPoolNeverHoldsUpTheWindowsPainting) {
  QThreadPool &pool = NbWorkPool();
  ASSERT_NE(&pool, QThreadPool::globalInstance());
  ASSERT_GE(pool.maxThreadCount(), 1);

  // Every thread of the pool held until the painting is done, or for at most
  // 20 seconds, when the painting has waited for the pool and the test fails.
  QSemaphore started, release;
  for (int i = 0; i < pool.maxThreadCount(); ++i)
    pool.start([&] {
      started.release();
      release.acquire();
    });
  started.acquire(pool.maxThreadCount());
  std::atomic<bool> painted{false}, timedOut{false};
  std::thread watchdog([&] {
    for (int i = 0; i < 2000 && !painted.load(); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (!painted.load()) {
      timedOut = true;
      release.release(pool.maxThreadCount());
    }
  });

  // Large enough that Qt splits each of these among threads.
  QImage image(4000, 3000, QImage::Format_ARGB32_Premultiplied);
  {
    QPainter painter(&image);
    painter.fillRect(image.rect(), QColor(20, 140, 60));
  }
  const QImage converted = image.convertToFormat(QImage::Format_RGB888);
  const QImage scaled = converted.scaled(800, 600, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  painted = true;
  watchdog.join();
  if (!timedOut) release.release(pool.maxThreadCount());
  pool.waitForDone();

  EXPECT_FALSE(timedOut) << "the painting waited for the work pool's jobs";
  EXPECT_EQ(scaled.size(), QSize(800, 600));
  EXPECT_EQ(QColor(scaled.pixel(400, 300)), QColor(20, 140, 60));
}

} // namespace
