// The clock window driven as a user and the timer would: its actions and tray
// menu, the booklet area, dragging, closing, the clock-only view beside the
// organizer window, the minute and day events from a set clock, the autostart
// entry and the skin's fallback.
#include "organizer/ui/ClockForm.h"

#include "organizer/core/DownloadAssistant.h"
#include "organizer/core/ReminderList.h"
#include "organizer/ui/AboutForm.h"
#include "organizer/ui/AlarmForm.h"
#include "organizer/ui/RemMapForm.h"

#include "foundation/QVClock.h"
#include "foundation/QVHost.h"
#include "foundation/QVRegistry.h"
#include "foundation/QVRes.h"
#include "foundation/QVStrings.h"
#include "organizer/core/Settings.h"
#include "platform/Autostart.h"
#include "skin/qt/QVImageCtrl.h"
#include "skin/qt/QVImageMap.h"
#include "skin/qt/QVSkinCtrls.h"
#include "testsupport/QtTestApp.h"
#include "testsupport/TestSupport.h"
#include "testsupport/WidgetSupport.h"

#include <QAction>
#include <QCloseEvent>
#include <QLabel>
#include <QMenu>
#include <QTabWidget>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

// 1 March 2024 at the given time, as the files count days.
double At(int hour, int minute, int second) {
  // The whole days give the date and the time adds a fraction of a day, so At(10, 15, 0) adds
  // 36900 / 86400 ≈ 0.4271 and At(12, 0, 0) is 45352.5.
  return 45352.0 + (hour * 3600 + minute * 60 + second) / 86400.0;
}

// A move with the left button held, as the platform reports a drag.
void DragMove(QWidget *w, QPoint at) {
  // The changed button is NoButton while the held buttons hold LeftButton, which is what a move
  // during a drag carries; the global point comes from the widget's own mapping.
  QMouseEvent e(QEvent::MouseMove, QPointF(at), w->mapToGlobal(QPointF(at)), Qt::NoButton,
                Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(w, &e);
}

// An organizer window that records what the clock window asks of it.
class TTestOrganizer : public TOrganizerWindow {
public:
  TTestOrganizer(std::vector<std::string> &log, bool coverLoads)
      : log_(log), coverLoads_(coverLoads), clock_(new TClock(this)) {
    // Accepting a close therefore deletes this window, and the tests then expect the clock
    // window's OrganizerWindow() to read null.
    setAttribute(Qt::WA_DeleteOnClose);
    resize(320, 480);
  }
  // The return value comes from the fixture's coverLoads, so a test can make opening the cover
  // fail and watch the program end.
  bool ShowCover() override {
    log_.push_back("ShowCover");
    return coverLoads_;
  }
  void PressTab(const std::string &area) override {
    log_.push_back("PressTab " + area);
    // PressTab marks the book open, and BookOpen() reports that until CloseBook() clears it again.
    open_ = true;
  }
  bool BookOpen() const override { return open_; }
  void CloseBook() override {
    log_.push_back("CloseBook");
    open_ = false;
  }
  bool SaveAll() override {
    log_.push_back("SaveAll");
    return true;
  }
  TCustomClock *ShownClock() const override { return clock_; }

protected:
  // "close" is logged after whatever the clock window asked first, so the logs show the order of
  // calls such as "CloseBook" then "close", or "SaveAll" then "close".
  void closeEvent(QCloseEvent *event) override {
    log_.push_back("close");
    emit Closed();
    event->accept();
  }

private:
  std::vector<std::string> &log_;
  bool coverLoads_;
  bool open_ = false;
  TClock *clock_;
};

class ClockFormTest : public ::testing::Test {
protected:
  // The default skin is copied into the program folder so Start can load it; one test deletes that
  // copy to reach the error path.
  ClockFormTest() : settings(program.Path()) {
    std::filesystem::copy_file(std::string(QV_DEFAULT_SKIN_DIR) + "/default.pwr",
                               program.File("default.pwr"));
    // No dialog appears: each message and its icon are recorded, and the fixture's answer is
    // returned, so a test sets answer before the action that asks.
    Host().MessageDialog = [this](const std::string &message, const std::string &, int icon,
                                  const TQVMsgButtons &, int) {
      messages.push_back(message);
      icons.push_back(icon);
      return answer;
    };
  }

  // The clock window over the test organizer window (none when withOrganizer
  // is false), started.
  TClockForm &Make(bool withOrganizer = true, bool tray = true) {
    TClockFormSetup setup;
    setup.ProgramDir = program.Path();
    setup.DataDir = program.Path();
    // The executable path holds a space, so the autostart tests can check that the command line
    // quotes it.
    setup.ExePath = program.Path() + "my penwick";
    setup.Settings = &settings;
    setup.Clock = &clock;
    // The tray check reads the captured flag; ClosingOnlyHidesAndOpenStillWorks runs once with a
    // tray and once without.
    setup.TrayAvailable = [tray] { return tray; };
    setup.Starter = starter;
    // With no factory the clock window has no organizer window to open, which
    // OpenWithoutAnOrganizerWindowShowsTheClock relies on.
    if (withOrganizer)
      setup.MakeOrganizer = [this](const TOrganizerContext &context) {
        // Each context is kept so a test can call back into the clock window as the organizer
        // window would, for instance through ClockOnlyView or ShowAbout.
        contexts.push_back(context);
        auto *window = new TTestOrganizer(log, coverLoads);
        window->move(300, 200);
        return window;
      };
    // Calling Make again replaces form, so the earlier clock window is destroyed before the new
    // one starts.
    form = std::make_unique<TClockForm>(std::move(setup));
    started = form->Start();
    return *form;
  }
  // The map is found by its object name and dereferenced at once, so the skin must have made a
  // "ClockOnlyMap".
  TQVImageMap &Map() { return *form->findChild<TQVImageMap *>("ClockOnlyMap"); }

  PrivateHome home;
  TQVHostRestorer hostRestorer;
  TempDir program;
  TPwSettings settings;
  TQVManualClock clock{At(10, 15, 0)};
  // starter is passed on by value in Make, so a test must set starter.Run before it calls Make.
  TPwProgramStarter starter; // empty: the system's
  std::vector<std::string> messages, log;
  std::vector<int> icons;
  std::vector<TOrganizerContext> contexts;
  // Starts as mrYes, so any question the code asks is accepted unless a test sets another answer
  // first.
  int answer = mrYes;
  bool coverLoads = true;
  bool started = false;
  std::unique_ptr<TClockForm> form;
};

TEST_F(ClockFormTest, ActionsCarryTheirCaptions) {
  TClockForm &f = Make();
  struct Case {
    const char *action;
    std::string caption;
  } cases[] = {
      {"actOpen", "Open"},
      {"actShowCover", RS(RSOpen)},
      {"actAppExit", RS(RSExit)},
      {"actAppTerminate", ""},
      {"actStartup", "Run Penwick at Startup"},
      {"actShowHint", "Show Hints"},
      {"actShowClock", ""},
      {"actMinimize", ""},
      {"actOpenDiary", ""},
      {"actOpenNotes", ""},
      {"actOpenAddress", ""},
      {"actOpenReminder", ""},
      {"actOpenPhoto", ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.action);
    // ASSERT_NE ends the test at the first missing action, before text() would be called on a null
    // pointer.
    QAction *action = f.Action(c.action);
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->text().toStdString(), c.caption);
  }
}

TEST_F(ClockFormTest, TrayMenuHoldsOpenStartupAndExit) {
  settings.AutoRun = true;
  TClockForm &f = Make();
  ASSERT_TRUE(started);
  std::string menu;
  for (QAction *a : f.PopupMenu()->actions())
    menu += (a->isSeparator() ? std::string("-") : a->text().toStdString()) + "|";
  EXPECT_EQ(menu, "Open|-|Run Penwick at Startup|-|Exit|");
  EXPECT_TRUE(f.Action("actStartup")->isChecked());
  ASSERT_NE(f.TrayIcon(), nullptr);
  EXPECT_EQ(f.TrayIcon()->contextMenu(), f.PopupMenu());
  EXPECT_EQ(f.TrayIcon()->toolTip().toStdString(), kPwApplicationTitle);
}

TEST_F(ClockFormTest, StartLoadsTheSkinAndSizesTheWindow) {
  TClockForm &f = Make();
  ASSERT_TRUE(started);
  EXPECT_EQ(f.SkinResult().Version, 11);
  // The window takes its size from the loaded default skin.
  EXPECT_EQ(f.size(), QSize(268, 66));
  EXPECT_GE(Map().IndexOfArea("booklet"), 0);
  EXPECT_EQ(f.ClockTimer().Display(), f.Clock());
  EXPECT_TRUE(f.ClockTimer().Timer().isActive());
  EXPECT_TRUE(f.windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_TRUE(f.windowFlags() & Qt::FramelessWindowHint);
  EXPECT_EQ(f.URLAlias().size(), 2u);
  f.show();
  EXPECT_TRUE(WriteScreenshot(f, "clockform"));
}

TEST_F(ClockFormTest, SkinFallsBackToTheDefaultThenEndsWithItsMessage) {
  settings.Skin = "missing.pwr";
  Make();
  EXPECT_TRUE(started);
  // Besides falling back to the default, Start writes the default's name into the settings and
  // shows no message.
  EXPECT_EQ(settings.Skin, "default.pwr");
  EXPECT_TRUE(messages.empty());

  std::filesystem::remove(program.File("default.pwr"));
  settings.Skin = "missing.pwr";
  // This second Make destroys the first window; with default.pwr gone too, Start fails and shows
  // one error naming the default file.
  Make();
  EXPECT_FALSE(started);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0], Format(RS(RSInvalidSkinVersion), {program.File("default.pwr")}));
  EXPECT_EQ(icons[0], mtError);
}

TEST_F(ClockFormTest, BookletAreaOpensTheOrganizerWindowAndHidesTheClock) {
  TClockForm &f = Make();
  f.show();
  // The point (20, 20) lies in the booklet area; a press outside that area starts a drag instead,
  // as the drag test shows.
  Click(&Map(), QPoint(20, 20));
  ASSERT_NE(f.OrganizerWindow(), nullptr);
  EXPECT_EQ(log, std::vector<std::string>{"ShowCover"});
  EXPECT_FALSE(f.isVisible());
  EXPECT_TRUE(f.OrganizerWindow()->isVisible());
  // Once the organizer window is open, the clock timer drives that window's clock instead of the
  // clock window's own.
  EXPECT_EQ(f.ClockTimer().Display(), f.OrganizerWindow()->ShownClock());
  ASSERT_EQ(contexts.size(), 1u);
  EXPECT_EQ(contexts[0].ProgramDir, program.Path());
  EXPECT_EQ(contexts[0].Settings, &settings);
  EXPECT_EQ(contexts[0].Reminders, &f.Reminders());
  // "Open" while the window is open makes no second one.
  f.Action("actOpen")->trigger();
  // The tray's Trigger activation acts as Open, and like the action it reaches the window already
  // open.
  f.TrayActivated(QSystemTrayIcon::Trigger);
  EXPECT_EQ(contexts.size(), 1u);
}

TEST_F(ClockFormTest, TabActionsOpenTheBookAtTheirTab) {
  const std::pair<const char *, const char *> cases[] = {{"actOpenDiary", "diary"},
                                                         {"actOpenNotes", "notes"},
                                                         {"actOpenAddress", "address"},
                                                         {"actOpenReminder", "reminder"},
                                                         {"actOpenPhoto", "photo"}};
  TClockForm &f = Make();
  for (const auto &[action, tab] : cases) {
    SCOPED_TRACE(action);
    log.clear();
    f.Action(action)->trigger();
    EXPECT_EQ(log.back(), std::string("PressTab ") + tab);
  }
  // All five actions go through the one organizer window made by the first of them.
  EXPECT_EQ(contexts.size(), 1u);
}

TEST_F(ClockFormTest, ACoverThatCannotLoadEndsTheProgram) {
  coverLoads = false;
  TClockForm &f = Make();
  bool terminated = false;
  QObject::connect(&f, &TClockForm::Terminated, [&] { terminated = true; });
  f.Action("actOpen")->trigger();
  EXPECT_EQ(f.OrganizerWindow(), nullptr);
  // When the cover fails, no organizer window is kept and the timer still drives the clock
  // window's own clock.
  EXPECT_EQ(f.ClockTimer().Display(), f.Clock());
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0], Format(RS(RSInvalidSkinVersion), {program.File("default.pwr")}));
  EXPECT_TRUE(terminated);
}

TEST_F(ClockFormTest, ClockOnlyViewSitsBelowTheOrganizerWindow) {
  TClockForm &f = Make();
  f.Action("actOpen")->trigger();
  ASSERT_NE(f.OrganizerWindow(), nullptr);
  const QPoint organizerAt = f.OrganizerWindow()->pos();
  log.clear();
  contexts[0].ClockOnlyView(); // the "clockonly" area of the organizer window
  // The book is closed before its window, and the window's close removes it from the clock window.
  EXPECT_EQ(log, (std::vector<std::string>{"CloseBook", "close"}));
  EXPECT_EQ(f.OrganizerWindow(), nullptr);
  EXPECT_TRUE(f.isVisible());
  // The organizer window sits at (300, 200), so the clock-only view lands at (318, 614).
  EXPECT_EQ(f.pos(), organizerAt + QPoint(18, 414));
  EXPECT_EQ(f.ClockTimer().Display(), f.Clock());
}

TEST_F(ClockFormTest, DraggingTheMapOrTheClockMovesTheWindow) {
  TClockForm &f = Make();
  f.show();
  f.move(100, 100);
  // Outside the booklet area: the press starts a drag.
  Press(&Map(), QPoint(200, 50));
  DragMove(&Map(), QPoint(230, 60));
  // Moving from (200, 50) to (230, 60) is an offset of (30, 10), which takes the window from (100,
  // 100) to (130, 110).
  EXPECT_EQ(f.pos(), QPoint(130, 110));
  Release(&Map(), QPoint(195, 40)); // the window moved along: 5 back, 10 up
  EXPECT_EQ(f.pos(), QPoint(125, 100));
  Move(&Map(), QPoint(100, 10)); // no button held: nothing moves
  EXPECT_EQ(f.pos(), QPoint(125, 100));

  QWidget *face = f.Clock();
  Press(face, QPoint(10, 10));
  DragMove(face, QPoint(0, 30));
  Release(face, QPoint(10, 10));
  // The press at (10, 10) and the move to (0, 30) give an offset of (-10, 20), so (125, 100)
  // becomes (115, 120); the release at the press point adds nothing.
  EXPECT_EQ(f.pos(), QPoint(115, 120));
  EXPECT_EQ(f.OrganizerWindow(), nullptr);
}

TEST_F(ClockFormTest, ClosingOnlyHidesAndOpenStillWorks) {
  for (const bool tray : {true, false}) {
    SCOPED_TRACE(tray ? "with a tray" : "without a tray");
    TClockForm &f = Make(true, tray);
    // Without a tray the clock window shows from the start.
    EXPECT_EQ(f.isVisible(), !tray);
    f.show();
    // close() returning false means the close was refused: with a tray the window hides, without
    // one it minimizes.
    EXPECT_FALSE(f.close());
    if (tray) {
      EXPECT_FALSE(f.isVisible());
    } else {
      EXPECT_TRUE(f.isVisible());
      EXPECT_TRUE(f.isMinimized());
    }
    f.Action("actOpen")->trigger();
    EXPECT_NE(f.OrganizerWindow(), nullptr);
    // The organizer window closes: without a tray the clock window comes back.
    f.OrganizerWindow()->close();
    EXPECT_EQ(f.OrganizerWindow(), nullptr);
    // Without a tray the clock window shows again when the organizer window closes; with a tray it
    // stays hidden.
    EXPECT_EQ(f.isVisible(), !tray);
  }
}

TEST_F(ClockFormTest, OpenWithoutAnOrganizerWindowShowsTheClock) {
  TClockForm &f = Make(false);
  EXPECT_FALSE(f.isVisible());
  // DoubleClick acts as Open; with no organizer window to open, the clock window shows itself.
  f.TrayActivated(QSystemTrayIcon::DoubleClick);
  EXPECT_TRUE(f.isVisible());
  f.hide();
  f.TrayActivated(QSystemTrayIcon::Context); // the menu, not "Open"
  EXPECT_FALSE(f.isVisible());
}

TEST_F(ClockFormTest, MinuteAndDayEventsFollowTheClock) {
  clock.Set(At(23, 58, 50));
  TClockForm &f = Make();
  std::vector<std::string> events;
  QObject::connect(&f, &TClockForm::ClockTimerMinute, [&](const QDateTime &now) {
    events.push_back("minute " + now.toString("hh:mm").toStdString());
  });
  QObject::connect(&f, &TClockForm::ClockTimerDay, [&](const QDateTime &now) {
    events.push_back("day " + now.toString("yyyy-MM-dd hh:mm").toStdString());
  });
  QObject::connect(&f, &TClockForm::TimeChanged,
                   [&](double s) { events.push_back("jump " + std::to_string(std::lround(s))); });
  // The clock starts at 23:58:50; each step advances it, ticks once and lists the signals in the
  // order they were emitted.
  const std::pair<double, const char *> steps[] = {
      {5, ""},                                    // 23:58:55: the same minute
      {10, "minute 23:59|"},                      // 23:59:05
      {60, "day 2024-03-02 00:00|minute 00:00|"}, // past midnight
      {1, ""},                                    // 00:00:06
      {4020, "minute 01:07|jump 4019|"},          // 1 s of steady time, 67 minutes of wall time
  };
  for (const auto &[seconds, expected] : steps) {
    events.clear();
    // This step adds only 1 s to the steady time and 4019 s more to the wall time only, so the
    // 4020 s step reports a jump of 4019 and a single minute event at 01:07.
    if (seconds == 4020) {
      clock.Advance(1);
      clock.Set(clock.Now() + 4019 / 86400.0);
    } else {
      clock.Advance(seconds);
    }
    f.Tick();
    std::string got;
    for (const auto &e : events)
      got += e + "|";
    EXPECT_EQ(got, expected) << "after " << seconds << " s";
  }
}

TEST_F(ClockFormTest, AReminderRingsAtItsMinuteOnceAndIsSaved) {
  {
    TReminderList list;
    list.Clock = &clock;
    list.AddReminder(rkDaily, "Tea time", "", false, 0, 1, 16, 10, 1, 1, 1, 2000, "", "");
    ASSERT_TRUE(list.SaveToFile(program.File("rem.dat")));
  }
  TClockForm &f = Make();
  // Counts the visible alarm windows among all top-level widgets, since the alarm opens as a
  // window of its own.
  const auto alarms = [] {
    int open = 0;
    for (QWidget *w : QApplication::topLevelWidgets())
      if (qobject_cast<TAlarmForm *>(w) && w->isVisible()) ++open;
    return open;
  };
  EXPECT_EQ(alarms(), 0) << "not due yet at 10:15";
  // Moving from 10:15:00 to 10:16:05 crosses into the reminder's minute, so this tick rings it.
  clock.Advance(65); // 10:16:05
  f.Tick();
  EXPECT_EQ(alarms(), 1);
  TReminderList saved;
  saved.Clock = &clock;
  saved.LoadFromFile(program.File("rem.dat"));
  ASSERT_EQ(saved.Count(), 1);
  // The tick that rings also writes rem.dat, so a fresh list read from the file sees LastRung set.
  EXPECT_GT(saved.Objects(0)->Block.LastRung, 0) << "rem.dat keeps that it rang";
  clock.Advance(30);
  f.Tick();
  EXPECT_EQ(alarms(), 1) << "rings once";
  // The alarm windows are closed here so they do not count in tests that run after this one.
  for (QWidget *w : QApplication::topLevelWidgets())
    if (qobject_cast<TAlarmForm *>(w)) w->close();
}

TEST_F(ClockFormTest, StartupToggleWritesTheAutostartEntryAndTheSettings) {
  TClockForm &f = Make();
  // The name is set after Start, so the entry written by the toggle uses this name.
  settings.AutoRunName = "PenwickLite35#1";
  f.Action("actStartup")->trigger();
  EXPECT_TRUE(settings.AutoRun);
  EXPECT_TRUE(f.Action("actStartup")->isChecked());
  std::string command;
  ASSERT_TRUE(qvos::AutostartRead("PenwickLite35#1", command));
  // The executable path holds a space, so it is quoted and the argument /a follows it.
  EXPECT_EQ(command, "\"" + program.Path() + "my penwick\" /a");
  TPwSettings stored(program.Path());
  ASSERT_TRUE(stored.ReadAll());
  EXPECT_TRUE(stored.AutoRun);

  f.Action("actStartup")->trigger();
  EXPECT_FALSE(settings.AutoRun);
  EXPECT_FALSE(qvos::AutostartRead("PenwickLite35#1", command));
  ASSERT_TRUE(stored.ReadAll());
  EXPECT_FALSE(stored.AutoRun);
}

TEST_F(ClockFormTest, StartBringsTheAutostartEntryInLine) {
  // AutoRun is set before Start, so Start itself must write the entry under this name.
  settings.AutoRun = true;
  settings.AutoRunName = "PenwickLite35#4";
  Make();
  std::string command;
  ASSERT_TRUE(qvos::AutostartRead("PenwickLite35#4", command));
  EXPECT_EQ(command, "\"" + program.Path() + "my penwick\" /a");
}

TEST_F(ClockFormTest, ExitAsksThenSavesAndEnds) {
  TClockForm &f = Make();
  int terminated = 0;
  QObject::connect(&f, &TClockForm::Terminated, [&] { ++terminated; });
  f.Action("actOpen")->trigger();
  // The skin is changed while the book is open so that the settings written on Exit show the
  // change.
  settings.Skin = "other.pwr";
  answer = mrNo;
  f.Action("actAppExit")->trigger();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0], "Are you sure you want to exit Penwick?");
  EXPECT_EQ(icons[0], mtQuestion);
  EXPECT_EQ(terminated, 0);
  EXPECT_NE(f.OrganizerWindow(), nullptr);

  answer = mrYes;
  log.clear();
  f.Action("actAppExit")->trigger();
  EXPECT_EQ(terminated, 1);
  EXPECT_TRUE(f.Terminating());
  // On a yes, the book's data is saved and its window closed before the program ends.
  EXPECT_EQ(log, (std::vector<std::string>{"SaveAll", "close"}));
  TPwSettings stored(program.Path());
  ASSERT_TRUE(stored.ReadAll());
  EXPECT_EQ(stored.Skin, "other.pwr");
  // After Terminating() is set, another Terminate emits no second Terminated.
  f.Terminate(); // a second end (SIGTERM after Exit) does nothing more
  EXPECT_EQ(terminated, 1);
}

TEST(AutoRunCommand, QuotesPathsWithSpaces) {
  const std::pair<const char *, const char *> cases[] = {
      {"/opt/penwick/penwick", "/opt/penwick/penwick /a"},
      {"/home/a b/penwick", "\"/home/a b/penwick\" /a"},
      {"\"/home/a b/penwick\"", "\"/home/a b/penwick\" /a"},
  };
  for (const auto &[path, command] : cases)
    EXPECT_EQ(AutoRunCommand(path), command) << path;
}

} // namespace

// The default skin's welcome note: a skinned window that opens at the first
// start only, starts the Download Assistant from its link, and closes by its
// "close" area; a drag on its face moves it.
TEST_F(ClockFormTest, TheSkinsWelcomeNoteOpensAtTheFirstStartAndClosesByItsArea) {
  const std::string assistantDir = program.Path() + "qvui/";
  std::filesystem::create_directories(assistantDir);
  // A one-line shell script stands in for the assistant; its folder is stored under the install
  // key, and that is where the note's link is expected to find it.
  std::ofstream(assistantDir + "fetchmate") << "#!/bin/sh\n";
  {
    TQVRegistry reg;
    ASSERT_TRUE(reg.OpenKey(kPwInstallKey, true));
    reg.WriteString(kPwAssistantValue, assistantDir);
  }
  std::vector<std::string> runs;
  auto notes = [] {
    std::vector<TRemMapForm *> found;
    for (QWidget *w : QApplication::topLevelWidgets())
      if (auto *note = qobject_cast<TRemMapForm *>(w); note && note->isVisible())
        found.push_back(note);
    return found;
  };
  // The run is recorded as the file and its first argument, and it reports success without
  // starting anything.
  starter.Run = [&](const std::string &file, const std::vector<std::string> &args) {
    runs.push_back(file + " " + (args.empty() ? "" : args[0]));
    return true;
  };
  Make();
  ASSERT_TRUE(started);
  ASSERT_EQ(notes().size(), 1u);
  TRemMapForm *note = notes()[0];
  EXPECT_EQ(note->size(), QSize(240, 100));
  EXPECT_EQ(note->Map()->objectName(), "RemMap1");
  Settle();
  EXPECT_TRUE(WriteScreenshot(*note, "welcome-note"));

  const QPoint before = note->pos();
  Press(note->Map(), {100, 40});
  DragMove(note->Map(), {110, 45});
  Release(note->Map(), {100, 40}); // the note moved with the pointer
  // The pointer moved by (10, 5) during the press, and the note moved by the same offset.
  EXPECT_EQ(note->pos(), before + QPoint(10, 5));

  Press(note->Map(), {100, 74}); // "fetchmate"
  Release(note->Map(), {100, 74});
  // The link starts the assistant with the executable path as its argument.
  EXPECT_EQ(runs, (std::vector<std::string>{assistantDir + "fetchmate " + program.Path() +
                                            "my penwick"}));
  Press(note->Map(), {220, 20}); // "close"
  Release(note->Map(), {220, 20});
  Settle();
  EXPECT_TRUE(notes().empty());

  // The count is kept: the next start shows no note.
  form.reset();
  Settle();
  Make();
  EXPECT_TRUE(notes().empty());
}

// "about" on the book saves the open section and shows one About window at
// its first page; ending the program closes it.
TEST_F(ClockFormTest, AboutSavesThenShowsOneWindowAtItsFirstPage) {
  TClockForm &f = Make();
  f.Action("actShowCover")->trigger();
  ASSERT_EQ(contexts.size(), 1u);
  log.clear();
  // ShowAbout saves the open section first, so "SaveAll" is the only entry in the log.
  contexts[0].ShowAbout();
  TAboutForm *about = f.AboutForm();
  ASSERT_NE(about, nullptr);
  EXPECT_EQ(log, (std::vector<std::string>{"SaveAll"}));
  EXPECT_TRUE(about->isVisible());
  EXPECT_TRUE(about->isModal());
  EXPECT_EQ(about->Pages()->currentIndex(), 0);
  auto *first = qobject_cast<QLabel *>(about->Pages()->widget(0));
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(first->text().contains(kPwApplicationTitle));
  Settle();
  EXPECT_TRUE(WriteScreenshot(*about, "about"));
  // The page is moved off 0 so the second ShowAbout can show that it returns to the first page
  // while reusing the same window.
  about->Pages()->setCurrentIndex(1);
  contexts[0].ShowAbout();
  EXPECT_EQ(f.AboutForm(), about);
  EXPECT_EQ(about->Pages()->currentIndex(), 0);
  // Ending the program through actAppTerminate also hides the About window.
  f.Action("actAppTerminate")->trigger();
  EXPECT_FALSE(about->isVisible());
}
