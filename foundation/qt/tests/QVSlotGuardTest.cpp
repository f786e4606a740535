// The guard around slots and event handlers: a failed action shows its
// message (or none for EAbort) and the event loop goes on.
#include "foundation/qt/QVSlotGuard.h"

#include "foundation/QVHost.h"
#include "testsupport/QtTestApp.h"

#include <QTimer>
#include <gtest/gtest.h>

#include <new>
#include <stdexcept>

namespace {

// Replaces the host's message dialog with a recorder, so failures are collected instead of shown.
class QVSlotGuardTest : public ::testing::Test {
protected:
  void SetUp() override {
    // Records each message and icon and answers OK without showing anything.
    Host().MessageDialog = [this](const std::string &m, const std::string &, int icon,
                                  const TQVMsgButtons &, int) {
      messages.push_back(m);
      icons.push_back(icon);
      return mrOk;
    };
  }
  TQVHostRestorer restore_;
  std::vector<std::string> messages;
  std::vector<int> icons;
};

TEST_F(QVSlotGuardTest, EachKindOfFailureEndsTheActionAsTheApplicationWants) {
  struct Case {
    const char *name;
    std::function<void()> work;
    bool completes;
    std::vector<std::string> shown;
  };
  // For each case, Guarded's return must match completes, and the recorded messages must match
  // shown. EAbort ends the action without any message.
  const Case cases[] = {
      {"work that succeeds", [] {}, true, {}},
      {"a named error shows its message",
       [] { throw std::runtime_error("Cannot open file"); },
       false,
       {"Cannot open file"}},
      {"EAbort is dropped silently", [] { throw EAbort(); }, false, {}},
      {"no memory", [] { throw std::bad_alloc(); }, false, {"Out of memory"}},
      {"something that is no exception class", [] { throw 42; }, false, {"Unknown error"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    messages.clear();
    EXPECT_EQ(Guarded(c.work), c.completes);
    EXPECT_EQ(messages, c.shown);
  }
  // icons is never cleared, so it holds one entry for each of the three messages from all the
  // cases.
  EXPECT_EQ(icons, std::vector<int>(3, mtError)); // one error dialog for each message
}

TEST_F(QVSlotGuardTest, AThrowingSlotLeavesTheEventLoopRunning) {
  QTimer failing, later;
  failing.setSingleShot(true);
  later.setSingleShot(true);
  bool ranLater = false;
  // The failing slot throws at 0 ms. The later one at 20 ms only runs if the event loop survived
  // it.
  QObject::connect(&failing, &QTimer::timeout, GuardSlot([] { throw std::runtime_error("boom"); }));
  QObject::connect(&later, &QTimer::timeout, [&] {
    ranLater = true;
    QCoreApplication::quit();
  });
  failing.start(0);
  later.start(20);
  QTimer guard;
  QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::quit(); });
  // This timer quits the loop after 5 s so the test cannot hang.
  guard.start(5000); // bounded: the test ends even if "later" never fires
  QCoreApplication::exec();
  EXPECT_TRUE(ranLater);
  EXPECT_EQ(messages, std::vector<std::string>{"boom"});
}

TEST_F(QVSlotGuardTest, SlotsTakeTheSignalsArgumentsOrNone) {
  int sum = 0, calls = 0;
  auto withArgs = GuardSlot([&](int a, int b) { sum = a + b; });
  auto without = GuardSlot([&] { ++calls; });
  // CallSlot passes (2, 3) to the slot that takes two ints. The one that takes none is called with
  // none, and the arguments are dropped.
  withArgs(2, 3);
  without(2, 3);
  EXPECT_EQ(sum, 5);
  EXPECT_EQ(calls, 1);
}

} // namespace
