// The skin's reminders as the clock window holds them: filled from the
// skin's ClockForm text, their start state from the registry, the default
// skin's welcome note, and RemLink reminders opening their links.
#include "organizer/ui/SkinRemList.h"

#include "organizer/core/LinkOpener.h"

#include "foundation/QVClock.h"
#include "foundation/QVDates.h"
#include "foundation/QVPaths.h"
#include "platform/Registry.h"
#include "skin/qt/QVBookPreview.h"
#include "skin/qt/QVSkinLoad.h"
#include "testsupport/QtTestApp.h"
#include "testsupport/TestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>

namespace {

// The registry key shared by the list and the state written inside a test, so what a test writes
// is what the list reads.
constexpr const char *kRegPath = "Software\\Quorvane\\PenwickLite35\\test";

// Two reminders, a start-up note and a daily link, and a bad value.
const std::vector<std::string> kClockFormText = {
    "object SkinRem: TQVSkinRemList",
    "  Reminders = <",
    "    item",
    "      DisplayName = 'Welcome'",
    "      RegID = 4",
    "      RemType = remMap",
    "      Schedule = schDaily",
    "      ExtSchedule = schxStart",
    "      StartMax = 1",
    "      Enabled = True",
    "    end",
    "    item",
    "      DisplayName = 'Caf\xe9 tip'",
    "      RegID = 5",
    "      RemType = RemLink",
    "      Schedule = schWeekly",
    "      WDay = 3",
    "      Hour = 10",
    "      Min = 5",
    "      ExpireDate = 45658.5",
    "      Link = '<tmp>tip.html'",
    "      LinkParams = '-x'",
    "      LinkType = mlWeb",
    "      Schedule = schBogus",
    "    end>",
    "end",
};

// Fixture: a reminder list bound to a window named ClockForm and driven by a manual clock,
// recording each started reminder's display name.
class SkinRemListTest : public ::testing::Test {
protected:
  void SetUp() override {
    // The window's object name matches the form name given to ApplyFormText, which is how the
    // skin's ClockForm text reaches this list.
    window.setObjectName("ClockForm");
    list.Schedule().Clock = &clock;
    list.SetRegPath(kRegPath);
    list.Schedule().OnStartReminder = [this](TSkinReminders &, const TRemItem &item) {
      started.push_back(item.DisplayName);
    };
  }

  PrivateHome home;
  // Tuesday 2024-05-14, 09:00.
  TQVManualClock clock{EncodeDate(2024, 5, 14) + EncodeTime(9, 0, 0)};
  QWidget window;
  TAppSkin skin;
  TQVSkinRemList list{&window, &skin};
  std::vector<std::string> started;
};

TEST_F(SkinRemListTest, TheClockFormTextFillsTheReminders) {
  {
    // A start count from an earlier run.
    TRegistry reg;
    reg.SetRootKey(HKEY_CURRENT_USER);
    ASSERT_TRUE(reg.OpenKey(kRegPath, true));
    // Ten bytes of state stored under the reminder's RegID 5: the last start as an 8-byte double,
    // then the start count 2 at byte 8, with byte 9 left zero.
    std::string state(10, '\0');
    const double lastStart = EncodeDate(2024, 5, 7) + EncodeTime(10, 5, 0);
    std::memcpy(state.data(), &lastStart, 8);
    state[8] = 2;
    reg.WriteBinaryData("5", state);
  }
  skin.FormTexts.push_back({"ClockForm", kClockFormText});
  skin.ApplyFormText("ClockForm", "ClockForm");
  const std::vector<TRemItem> &items = list.Schedule().Reminders;
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].DisplayName, "Welcome");
  EXPECT_EQ(items[0].RemType, remMap);
  EXPECT_EQ(items[0].ExtSchedule, schxStart);
  EXPECT_EQ(items[0].StartMax, 1);
  EXPECT_EQ(items[1].DisplayName, "Caf\xe9 tip"); // Windows-1252 both ways
  EXPECT_EQ(items[1].RemType, RemLink);
  EXPECT_EQ(items[1].Schedule, schWeekly); // the bad value after it is skipped
  EXPECT_EQ(items[1].WDay, 3);
  EXPECT_EQ(items[1].ExpireDate, 45658.5);
  EXPECT_EQ(items[1].Link, "<tmp>tip.html");
  EXPECT_EQ(items[1].LinkParams, "-x");
  EXPECT_EQ(items[1].LinkType, kRemLinkWeb);
  // The state was read and the day planned.
  EXPECT_EQ(items[1].StartCount, 2);
  EXPECT_EQ(items[1].LastStart, EncodeDate(2024, 5, 7) + EncodeTime(10, 5, 0));
  // Only the weekly link has a time of day, so there is one alarm, keyed as hour and minute "1005"
  // for 10:05.
  ASSERT_EQ(list.Schedule().AlarmList().size(), 1u);
  EXPECT_EQ(list.Schedule().AlarmList()[0].first, "1005");
  // The bogus Schedule value leaves an error on the skin rather than stopping the read.
  EXPECT_FALSE(list.Skin()->LastErrors.empty());
  // StartAtStartup starts the welcome note; moving the clock to 10:05 and checking the minute then
  // starts the weekly link.
  list.Schedule().StartAtStartup();
  clock.Set(EncodeDate(2024, 5, 14) + EncodeTime(10, 5, 0));
  list.Schedule().CheckMinute();
  EXPECT_EQ(started, (std::vector<std::string>{"Welcome", "Caf\xe9 tip"}));
  // A skin without reminders empties them.
  list.Clear();
  EXPECT_EQ(list.Reminders()->Count(), 0);
  EXPECT_TRUE(list.Schedule().Reminders.empty());
}

TEST_F(SkinRemListTest, TheDefaultSkinsWelcomeNoteShowsAtTheFirstStartOnly) {
  int starts = 0;
  // Each of three runs builds a fresh window and list over the same registry key, so only the
  // state saved by earlier runs can keep the note from starting again.
  for (int run = 0; run < 3; ++run) {
    TQVClockPreview clockWindow;
    TQVSkinRemList skinRem(&clockWindow);
    skinRem.Schedule().Clock = &clock;
    skinRem.SetRegPath(kRegPath);
    skinRem.Schedule().OnStartReminder = [&](TSkinReminders &, const TRemItem &item) {
      EXPECT_EQ(item.RemType, remMap);
      ++starts;
    };
    TClockSkinResult result;
    // The loader gets a callback that clears this list, and the default skin must load with
    // exactly one reminder.
    ASSERT_TRUE(LoadClockSkin(&clockWindow, QV_DEFAULT_SKIN_DIR, "default.pwr", AppSkin(), result,
                              [&] { skinRem.Clear(); }));
    ASSERT_TRUE(result.AppSkinLoaded);
    ASSERT_EQ(skinRem.Schedule().Reminders.size(), 1u);
    skinRem.Schedule().StartAtStartup();
  }
  EXPECT_EQ(starts, 1);
}

TEST_F(SkinRemListTest, RemLinkRemindersOpenTheirLinks) {
  // <tmp> then resolves under the private home's tmp folder.
  RefreshFolders(); // <tmp> is the private home's
  const std::string tmp = home.dir.Path() + "tmp/";
  // A program run without parameters, and a document opened by the desktop.
  std::ofstream(tmp + "tool.sh") << "#!/bin/sh\necho \"ran $#\" > " << tmp << "ran.tmp\nmv " << tmp
                                 << "ran.tmp " << tmp << "ran\n";
  ASSERT_EQ(::chmod((tmp + "tool.sh").c_str(), 0755), 0);
  std::ofstream(tmp + "opener.sh") << "#!/bin/sh\necho \"$1\" > " << tmp << "opened.tmp\nmv " << tmp
                                   << "opened.tmp " << tmp << "opened\n";
  ASSERT_EQ(::chmod((tmp + "opener.sh").c_str(), 0755), 0);
  // Documents are opened through the program this variable names, here a script that records its
  // first argument.
  home.env.Set("QUORVANE_OPENER", tmp + "opener.sh");
  // Polls for the file for up to five seconds (500 tries of 10 ms), then returns its contents,
  // which are empty if it never appeared.
  auto waitFor = [](const std::string &file) {
    for (int i = 0; i < 500 && !std::filesystem::exists(file); ++i)
      ::usleep(10000);
    std::ifstream in(file);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  const TPwLinkOpener links; // the desktop's programs
  TRemItem run;
  run.Link = "<tmp>tool.sh";
  run.LinkType = kRemLinkExe;
  OpenSkinReminderLink(run, links);
  // "ran 0" shows that the program got no parameters.
  EXPECT_EQ(waitFor(tmp + "ran"), "ran 0\n");
  TRemItem document;
  // The upper-case <TMP> resolves like <tmp>, and a file that is not a program goes to the
  // document opener even with kRemLinkExe.
  document.Link = "<TMP>notes.txt";
  document.LinkType = kRemLinkExe;
  OpenSkinReminderLink(document, links);
  EXPECT_EQ(waitFor(tmp + "opened"), tmp + "notes.txt\n");
}

} // namespace
