// The host seam: what the libraries call goes to the program's host, defaults
// hold without one, and the clock watch tells steady time from jumps.
#include "foundation/QVHost.h"

#include "foundation/QVClock.h"
#include "foundation/QVDates.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

TEST(QVHost, CallsGoToTheHostAndDefaultsHoldWithoutOne) {
  TQVHostRestorer restore;
  Host() = TQVHost{};
  ProcessMessages(); // nothing to pump: no effect
  // Without a dialog the default button answers.
  EXPECT_EQ(MessageDialog("m", "c", mtQuestion, MsgButtons(TQVButtonSet::YesNo), 1), mrNo);
  // Nobody can free the disk between tries: Cancel, not an endless Retry.
  EXPECT_FALSE(AskRetrySave("/x/notes.dat"));
  EXPECT_EQ(&HostClock(), &SystemClock());

  int pumps = 0;
  std::vector<bool> cursor;
  std::string asked;
  auto clock = std::make_shared<TQVManualClock>(EncodeDate(2020, 2, 29));
  Host().ProcessMessages = [&] { ++pumps; };
  Host().WaitCursor = [&](bool waiting) { cursor.push_back(waiting); };
  Host().AskRetrySave = [&](const std::string &file) {
    asked = file;
    return true;
  };
  Host().Clock = clock;
  ProcessMessages();
  BeginWait();
  BeginWait(); // nested: the cursor changes once
  EndWait();
  EndWait();
  EXPECT_TRUE(AskRetrySave("/x/notes.dat"));
  EXPECT_EQ(pumps, 1);
  EXPECT_EQ(cursor, (std::vector<bool>{true, false}));
  EXPECT_EQ(asked, "/x/notes.dat");
  EXPECT_EQ(HostClock().Now(), EncodeDate(2020, 2, 29));
}

TEST(QVHost, TheRestorerPutsTheHostBack) {
  int pumps = 0;
  {
    TQVHostRestorer outer;
    Host().ProcessMessages = [&] { ++pumps; };
    {
      TQVHostRestorer inner;
      Host().ProcessMessages = nullptr;
      ProcessMessages();
    }
    ProcessMessages(); // the outer pump again
  }
  ProcessMessages(); // the host as it was before the test: no pump of ours
  EXPECT_EQ(pumps, 1);
}

TEST(QVHost, APumpMayReplaceItselfWhileItRuns) {
  TQVHostRestorer restore;
  int calls = 0;
  Host().ProcessMessages = [&] {
    ++calls;
    Host().ProcessMessages = nullptr; // destroys the stored pump, not the running copy
  };
  ProcessMessages();
  ProcessMessages();
  EXPECT_EQ(calls, 1);
}

TEST(QVClockJumpWatch, SteadyTimeIsNoJumpSettingTheClockIs) {
  struct Step {
    const char *name;
    double advanceSeconds; // time passing
    double setSeconds;     // then the wall clock set by this much
    double jump;           // what the watch reports
  };
  const Step steps[] = {
      {"a second passes", 1, 0, 0},
      {"an hour passes", 3600, 0, 0},
      {"set one second on: within the tolerance", 0, 1, 0},
      {"set an hour on (daylight-saving time begins)", 60, 3600, 3600},
      {"set an hour back (it ends)", 60, -3600, -3600},
      {"woke after a night (the steady clock stood)", 0, 8 * 3600, 8 * 3600},
      {"a minute passes again", 60, 0, 0},
  };
  TQVManualClock clock(EncodeDate(2024, 3, 31));
  TQVClockJumpWatch watch(clock);
  for (const Step &s : steps) {
    clock.Advance(s.advanceSeconds);
    clock.Set(clock.Now() + s.setSeconds / 86400.0);
    EXPECT_NEAR(watch.Check(), s.jump, 0.01) << s.name;
  }
}

TEST(QVClock, TheSystemClockRunsSteadilyWithTheWallClock) {
  const TQVClock &clock = SystemClock();
  TQVClockJumpWatch watch(clock);
  const std::int64_t steady = clock.SteadyMs();
  EXPECT_NEAR(clock.Now(), NowLocal(), 1.0 / 86400);
  EXPECT_EQ(watch.Check(), 0.0);
  EXPECT_GE(clock.SteadyMs(), steady);
}

} // namespace
