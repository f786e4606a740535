// Tests of TQVWaitTimer: unlimited and stopped timers never expire; a started
// one expires once its time has passed.
#include "setup/net/QVWaitTimer.h"

#include <gtest/gtest.h>
#include <thread>

TEST(QVWaitTimerTest, StoppedAndUnlimitedTimersNeverExpire) {
  TQVWaitTimer timer;
  EXPECT_FALSE(timer.Expired());
  EXPECT_EQ(timer.Remaining(), -1);
  timer.Start(0);
  EXPECT_FALSE(timer.Running());
  EXPECT_FALSE(timer.Expired());
  timer.Start(-5);
  EXPECT_FALSE(timer.Expired());
}

TEST(QVWaitTimerTest, ExpiresAfterItsTimeAndStopEndsIt) {
  TQVWaitTimer timer;
  timer.Start(60000);
  EXPECT_FALSE(timer.Expired());
  EXPECT_GT(timer.Remaining(), 0);
  EXPECT_LE(timer.Remaining(), 60000);
  timer.Start(1);
  std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_TRUE(timer.Expired());
  EXPECT_EQ(timer.Remaining(), 0);
  timer.Stop();
  EXPECT_FALSE(timer.Expired());
}
