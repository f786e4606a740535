// The Download Assistant against a private registry store: where it is found,
// how it is started, and the reminder schedule on a set clock, with what would
// be started recorded (and once really started).
#include "organizer/core/DownloadAssistant.h"

#include "foundation/QVClock.h"
#include "foundation/QVDates.h"
#include "foundation/QVRegistry.h"
#include "foundation/QVReminderSchedule.h"
#include "platform/NamedMutex.h"
#include "testsupport/TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <csignal>
#include <filesystem>
#include <optional>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

// Runs the Download Assistant helpers against a private registry store and a manual clock. SetUp
// writes an assistant file that is never run. It also installs a starter whose Run records each
// call as the program followed by its bracketed arguments, so tests compare recorded strings
// instead of launching anything. Before each case, SetSchedule rewrites the assistant key, and
// Started reads the stored time back, giving -1 when there is none; together they show whether a
// check stamped the clock's time. The mutex test holds each mutex in-process and then through a
// spawned flock holder, which needs environ for posix_spawnp. The last test uses the system
// starter for real.
extern char **environ;

namespace {

namespace fs = std::filesystem;

// The space in this path checks that it reaches the assistant as one argument: the recorder
// brackets each argument, so a split path would show as two brackets.
const std::string kExe = "/opt/my apps/penwick";
const std::string kTitle = "Quorvane Penwick Lite 3.7";

// Sums EncodeDate and EncodeTime into the single double that the manual clock and the stored
// Started value both use, so a case's now can be compared directly with Started().
double At(int year, int month, int day, int hour = 0, int minute = 0) {
  return EncodeDate(year, month, day) + EncodeTime(hour, minute, 0);
}

// A private store, an installed Download Assistant (a file that is never
// run), and a starter that records each start.
class DownloadAssistantTest : public ::testing::Test {
protected:
  void SetUp() override {
    fs::create_directories(home.dir.Path() + "assistant");
    assistant = home.dir.Write("assistant/fetchmate", "#!/bin/sh\n");
    // Every recorded start reports success, so none of these tests exercises a start that fails;
    // started holds exactly the calls that would have been made.
    starter.Run = [this](const std::string &program, const std::vector<std::string> &args) {
      std::string call = program;
      for (const std::string &arg : args)
        call += " [" + arg + "]";
      started.push_back(call);
      return true;
    };
  }

  // The key is deleted before writing so values from an earlier case cannot leak into the next
  // one; an empty optional leaves that value out, which is how cases test a missing Started or
  // StartOptions.
  static void SetSchedule(std::optional<double> startedAt, std::optional<int> options) {
    TQVRegistry reg;
    reg.DeleteKey("\\" + std::string(kQVAssistantKey));
    ASSERT_TRUE(reg.OpenKey(kQVAssistantKey, true));
    if (startedAt) reg.WriteDateTime("Started", *startedAt);
    if (options) reg.WriteInteger("StartOptions", *options);
  }
  // -1 stands for no key or no Started value, since ReadFloatDef falls back to its default.
  static double Started() {
    TQVRegistry reg;
    return reg.OpenKeyReadOnly(kQVAssistantKey) ? reg.ReadFloatDef("Started", -1) : -1;
  }
  // Each check gets a fresh clock fixed at now, so the reminder logic sees exactly the case's
  // time.
  TPwReminderCheck Check(double now, const std::string &path) {
    TQVManualClock clock(now);
    return CheckDownloadAssistantReminder(path, kExe, kTitle, clock, starter);
  }

  PrivateHome home;
  std::string assistant;
  TPwProgramStarter starter;
  std::vector<std::string> started;
};

// Every case reuses one key and deletes the assistant value first. That keeps a value left by the
// previous case from satisfying the next. The unrelated record beside it shows that only the named
// value is read. The path comes out the same with or without the folder's trailing slash, and an
// empty value means no assistant.
TEST_F(DownloadAssistantTest, FoundThroughTheInstallKey) {
  struct Case {
    const char *label;
    std::optional<std::string> folder; // the stored value; nullopt: none
    std::string expected;
  };
  const Case cases[] = {
      {"not installed", std::nullopt, ""},
      {"folder without its slash", "/opt/quorvane/assistant", "/opt/quorvane/assistant/fetchmate"},
      {"folder with its slash", "/opt/quorvane/assistant/", "/opt/quorvane/assistant/fetchmate"},
      {"empty value", "", ""},
  };
  EXPECT_EQ(DownloadAssistantPath(), ""); // not even the key
  for (const Case &c : cases) {
    TQVRegistry reg;
    ASSERT_TRUE(reg.OpenKey(kPwInstallKey, true));
    reg.DeleteValue(kPwAssistantValue);
    reg.WriteString("Quorvane Setup", "/opt/quorvane/"); // another record beside it
    if (c.folder) reg.WriteString(kPwAssistantValue, *c.folder);
    EXPECT_EQ(DownloadAssistantPath(), c.expected) << c.label;
  }
}

// The assistant gets exactly one argument, the organizer path; an empty or missing assistant file
// returns false without calling the starter.
TEST_F(DownloadAssistantTest, StartedWithTheOrganizersPathAsItsOnlyArgument) {
  EXPECT_TRUE(StartDownloadAssistant(assistant, kExe, starter));
  EXPECT_EQ(started, std::vector<std::string>{assistant + " [" + kExe + "]"});
  started.clear();
  EXPECT_FALSE(StartDownloadAssistant("", kExe, starter));
  EXPECT_FALSE(StartDownloadAssistant(home.dir.File("gone/fetchmate"), kExe, starter));
  EXPECT_TRUE(started.empty());
}

TEST_F(DownloadAssistantTest, TheReminderFollowsTheSchedule) {
  // A due reminder passes two arguments: the organizer path, then -r joined to the title with no
  // space.
  const std::string reminded = assistant + " [" + kExe + "] [-r" + kTitle + "]";
  struct Case {
    const char *label;
    std::optional<double> startedAt;
    std::optional<int> options;
    double now;
    TPwReminderCheck result;
    bool startedBecomesNow;
  };
  const double jan15 = At(2024, 1, 15, 10, 30);
  // StartOptions picks the interval: 0 one month, 1 three, 2 six, 3 twelve, and 4 never. The
  // values 7 and -3, or no value, act as 1. Only the date counts, not the time of day: 15 January
  // 10:30 plus three months is due at 15 April 09:00 but not at 14 April 23:59. Days past the
  // target month's end clamp, so 31 January plus one month is due on 29 February 2024, and 29
  // February 2024 plus twelve months is due on 28 February 2025.
  const Case cases[] = {
      {"first start records the time", std::nullopt, 1, At(2024, 3, 1, 8), //
       TPwReminderCheck::FirstStart, true},
      {"zero counts as never started", 0.0, 1, At(2024, 3, 1, 8), //
       TPwReminderCheck::FirstStart, true},
      {"three months to the day", jan15, 1, At(2024, 4, 15, 9), TPwReminderCheck::Due, true},
      {"one day earlier", jan15, 1, At(2024, 4, 14, 23, 59), TPwReminderCheck::NotDue, false},
      {"long overdue", jan15, 1, At(2025, 8, 1), TPwReminderCheck::Due, true},
      {"options 7 count as 1", jan15, 7, At(2024, 4, 15, 9), TPwReminderCheck::Due, true},
      {"options 7, one day earlier", jan15, 7, At(2024, 4, 14, 12), TPwReminderCheck::NotDue,
       false},
      {"negative options count as 1", jan15, -3, At(2024, 4, 15), TPwReminderCheck::Due, true},
      {"missing options count as 1", jan15, std::nullopt, At(2024, 4, 15), TPwReminderCheck::Due,
       true},
      {"one month, day clamped to February", At(2024, 1, 31, 12), 0, At(2024, 2, 29),
       TPwReminderCheck::Due, true},
      {"one month, a day before the clamped day", At(2024, 1, 31, 12), 0, At(2024, 2, 28, 23),
       TPwReminderCheck::NotDue, false},
      {"six months", jan15, 2, At(2024, 7, 15), TPwReminderCheck::Due, true},
      {"six months, a day early", jan15, 2, At(2024, 7, 14), TPwReminderCheck::NotDue, false},
      {"twelve months from a leap day", At(2024, 2, 29), 3, At(2025, 2, 28), TPwReminderCheck::Due,
       true},
      {"twelve months, a day early", At(2024, 2, 29), 3, At(2025, 2, 27), TPwReminderCheck::NotDue,
       false},
      {"never remind", jan15, 4, At(2030, 1, 1), TPwReminderCheck::NeverRemind, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.label);
    SetSchedule(c.startedAt, c.options);
    // Read before the check so that cases which leave the schedule alone can prove it unchanged;
    // only FirstStart and Due stamp the clock's time.
    const double before = Started();
    started.clear();
    EXPECT_EQ(Check(c.now, assistant), c.result);
    EXPECT_DOUBLE_EQ(Started(), c.startedBecomesNow ? c.now : before);
    const bool due = c.result == TPwReminderCheck::Due;
    // Only Due starts the assistant; FirstStart records the time without reminding.
    EXPECT_EQ(started, due ? std::vector<std::string>{reminded} : std::vector<std::string>{});
    EXPECT_FALSE(qvos::MutexExists(kPwReminderMutex)); // released after the check
  }
}

// Both values are stored as text instead of their usual types. Started "yesterday" reads as never
// started, so the check is FirstStart and stamps 1 March. StartOptions "4" is not taken as
// never-remind but falls back to 1. So on 1 June, three months later, the check is Due.
TEST_F(DownloadAssistantTest, ADamagedScheduleReadsAsItsDefaults) {
  TQVRegistry reg;
  ASSERT_TRUE(reg.OpenKey(kQVAssistantKey, true));
  reg.WriteString("Started", "yesterday");
  reg.WriteString("StartOptions", "4");
  EXPECT_EQ(Check(At(2024, 3, 1), assistant), TPwReminderCheck::FirstStart);
  EXPECT_DOUBLE_EQ(Started(), At(2024, 3, 1));
  // Now "Started" is sound and the text options still count as 1.
  EXPECT_EQ(Check(At(2024, 6, 1), assistant), TPwReminderCheck::Due);
  EXPECT_EQ(started.size(), 1u);

  // Dates no calendar holds read as never started.
  for (const double nonsense : {std::nan(""), 1e300, -1e7, 2958466.5}) {
    // Each of these values reads as never started and restamps Started without a reminder, which
    // is why the start count stays at the one from above.
    SetSchedule(nonsense, 1);
    EXPECT_EQ(Check(At(2024, 7, 1), assistant), TPwReminderCheck::FirstStart) << nonsense;
    EXPECT_DOUBLE_EQ(Started(), At(2024, 7, 1));
  }
  EXPECT_EQ(started.size(), 1u);
}

// With no usable assistant the check still reports Due and restamps Started, so the next reminder
// comes three months later, yet nothing is started.
TEST_F(DownloadAssistantTest, WithoutAnAssistantNothingIsStarted) {
  const double jan15 = At(2024, 1, 15);
  for (const std::string &path : {std::string(), home.dir.File("gone/fetchmate")}) {
    SetSchedule(jan15, 1);
    EXPECT_EQ(Check(At(2024, 4, 15), path), TPwReminderCheck::Due);
    EXPECT_DOUBLE_EQ(Started(), At(2024, 4, 15)); // asked again in three months
  }
  EXPECT_TRUE(started.empty());
}

// A held assistant mutex gives AssistantRunning and a held reminder mutex gives CheckRunning;
// neither restamps Started or starts anything.
TEST_F(DownloadAssistantTest, NothingHappensWhileTheAssistantOrAnotherCheckRuns) {
  const double jan15 = At(2024, 1, 15);
  SetSchedule(jan15, 1);
  {
    qvos::NamedMutex running(kQVAssistantMutex);
    ASSERT_TRUE(running.Held());
    EXPECT_EQ(Check(At(2024, 5, 1), assistant), TPwReminderCheck::AssistantRunning);
  }
  {
    qvos::NamedMutex checking(kPwReminderMutex);
    ASSERT_TRUE(checking.Held());
    EXPECT_EQ(Check(At(2024, 5, 1), assistant), TPwReminderCheck::CheckRunning);
  }
  EXPECT_DOUBLE_EQ(Started(), jan15);
  EXPECT_TRUE(started.empty());

  // The Download Assistant as another process: a shell locks the mutex's
  // file with flock(1) and becomes sleep(1), which then holds the lock.
  const std::string lock = qvos::MutexLockPath(kQVAssistantMutex);
  std::vector<std::string> argv = {"sh", "-c", "exec 9>'" + lock + "' && flock 9 && exec sleep 30"};
  std::vector<char *> args;
  for (std::string &arg : argv)
    args.push_back(arg.data());
  args.push_back(nullptr);
  pid_t holder = 0;
  ASSERT_EQ(::posix_spawnp(&holder, "sh", nullptr, nullptr, args.data(), environ), 0);
  // The spawned shell takes the lock on its own schedule, so the test polls up to 500 times at 10
  // ms, about five seconds, until the mutex shows as taken.
  for (int i = 0; i < 500 && !qvos::MutexExists(kQVAssistantMutex); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(Check(At(2024, 5, 1), assistant), TPwReminderCheck::AssistantRunning);
  ::kill(holder, SIGTERM);
  int status = 0;
  ::waitpid(holder, &status, 0);
  // The holder has been waited for, so its lock is gone, and the schedule, still at 15 January, is
  // due by 1 May.
  EXPECT_EQ(Check(At(2024, 5, 1), assistant), TPwReminderCheck::Due);
  EXPECT_EQ(started.size(), 1u);
}

TEST_F(DownloadAssistantTest, TheSystemStarterRunsTheAssistantWithTheseArguments) {
  // A stand-in Download Assistant that writes its arguments, one per line.
  const std::string record = home.dir.File("arguments");
  // The script writes its arguments to a temporary file and then renames it, so the poll below
  // never sees a half-written record.
  home.dir.Write("assistant/fetchmate", "#!/bin/sh\nfor a in \"$@\"; do echo \"$a\"; done > '" +
                                            record + ".tmp' && mv '" + record + ".tmp' '" + record +
                                            "'\n");
  // Owner read, write and execute, so the system starter can run the script.
  fs::permissions(assistant, fs::perms::owner_all);
  SetSchedule(At(2024, 1, 15), 1);
  TQVManualClock clock(At(2024, 4, 15));
  EXPECT_EQ(CheckDownloadAssistantReminder(assistant, kExe, kTitle, clock, SystemProgramStarter()),
            TPwReminderCheck::Due);
  // The record may appear only after the check returns, so the test polls for it for up to about
  // five seconds.
  for (int i = 0; i < 500 && !fs::exists(record); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  // One line per argument: the organizer path with its space intact, then -r followed by the
  // title.
  EXPECT_EQ(home.dir.Read("arguments"), kExe + "\n-r" + kTitle + "\n");
}

} // namespace
