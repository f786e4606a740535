// The organizer's session driven as a user and the timer would: its menu and
// tray icon, the clock window's booklet area, dragging and closing, the
// clock-only view beside the book, the minute and day events from a set clock,
// the skin's fallback, the order of start and end, and "rem.dat" that cannot
// be read whole.
#include "organizer/app/OrganizerSession.h"

#include "organizer/core/AlarmSchedule.h"
#include "organizer/core/LinkOpener.h"
#include "organizer/ui/ClockForm.h"
#include "organizer/ui/MainForm.h"
#include "organizer/ui/PasswordDlg.h"
#include "organizer/ui/SkinRemList.h"
#include "organizer/ui/TrayMenu.h"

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
#include "notebook/NbPassword.h"
#include "notebook/NbStrongCipher.h"
#include "organizer/core/DataFolder.h"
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
#include <QTextEdit>
#include <gtest/gtest.h>

#include <QTest>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

// 1 March 2024 at the given time, as the files count days.
double At(int hour, int minute, int second) {
  return 45352.0 + (hour * 3600 + minute * 60 + second) / 86400.0;
}

// A move with the left button held, as the platform reports a drag.
void DragMove(QWidget *w, QPoint at) {
  QMouseEvent e(QEvent::MouseMove, QPointF(at), w->mapToGlobal(QPointF(at)), Qt::NoButton,
                Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(w, &e);
}

// An organizer window that records what the clock window asks of it.
class TTestOrganizer : public TOrganizerWindow {
public:
  TTestOrganizer(std::vector<std::string> &log, bool coverLoads)
      : log_(log), coverLoads_(coverLoads), clock_(new TClock(this)) {
    setAttribute(Qt::WA_DeleteOnClose);
    resize(320, 480);
  }
  bool ShowCover() override {
    log_.push_back("ShowCover");
    return coverLoads_;
  }
  void PressTab(const std::string &area) override {
    log_.push_back("PressTab " + area);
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
  void CloseSaved() override {
    log_.push_back("CloseSaved");
    close();
  }

protected:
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

class OrganizerSessionTest : public ::testing::Test {
protected:
  OrganizerSessionTest() : settings(program.Path()) {
    std::filesystem::copy_file(std::string(QV_DEFAULT_SKIN_DIR) + "/default.pwr",
                               program.File("default.pwr"));
    Host().MessageDialog = [this](const std::string &message, const std::string &, int icon,
                                  const TQVMsgButtons &, int) {
      messages.push_back(message);
      icons.push_back(icon);
      return answer;
    };
  }

  // The session over the test organizer window (none when withOrganizer is
  // false), started. The fixture's settings are what the registry holds.
  TOrganizerSession &Make(bool withOrganizer = true, bool tray = true, bool realBook = false) {
    form.reset();
    settings.WriteAll();
    TOrganizerSessionSetup setup;
    setup.DataDir = dataDir;
    setup.ExePath = program.Path() + "my penwick";
    setup.Clock = &clock;
    setup.TrayAvailable = [tray] { return tray; };
    setup.Starter = starter;
    // The password dialogs answer from the fixture: the next typed password
    // (none left: Cancel), and the change dialog's choice (none: Cancel).
    setup.AskPassword = [this](std::string &typed) {
      ++passwordAsks;
      if (typedPasswords.empty()) return false;
      typed = typedPasswords.front();
      typedPasswords.erase(typedPasswords.begin());
      return true;
    };
    setup.AskNewPassword = [this](TPasswordChoice &choice) {
      askedHasPassword = choice.HasPassword;
      if (!newPassword) return false;
      const bool has = choice.HasPassword;
      choice = *newPassword;
      choice.HasPassword = has;
      return true;
    };
    if (realBook)
      setup.MakeOrganizer = [](const TOrganizerContext &context) {
        return static_cast<TOrganizerWindow *>(new TMainForm(context));
      };
    else if (withOrganizer)
      setup.MakeOrganizer = [this](const TOrganizerContext &context) {
        contexts.push_back(context);
        auto *window = new TTestOrganizer(log, coverLoads);
        window->move(300, 200);
        return window;
      };
    form = std::make_unique<TOrganizerSession>(std::move(setup));
    started = form->Start();
    return *form;
  }
  TQVImageMap &Map() { return *form->ClockForm().findChild<TQVImageMap *>("ClockOnlyMap"); }

  PrivateHome home;
  TQVHostRestorer hostRestorer;
  TempDir program;
  TPwSettings settings;
  std::string dataDir = program.Path();
  TQVManualClock clock{At(10, 15, 0)};
  TPwProgramStarter starter; // empty: the system's
  std::vector<std::string> messages, log;
  std::vector<int> icons;
  std::vector<TOrganizerContext> contexts;
  int answer = mrYes;
  std::vector<std::string> typedPasswords;
  int passwordAsks = 0;
  std::optional<TPasswordChoice> newPassword;
  bool askedHasPassword = false;
  bool coverLoads = true;
  bool started = false;
  std::unique_ptr<TOrganizerSession> form;
};

TEST_F(OrganizerSessionTest, TrayMenuHoldsOpenStartupAndExit) {
  settings.AutoRun = true;
  TOrganizerSession &f = Make();
  ASSERT_TRUE(started);
  std::string menu;
  for (QAction *a : f.Menu().Menu()->actions())
    menu += (a->isSeparator() ? std::string("-") : a->text().toStdString()) + "|";
  EXPECT_EQ(menu, "Open|-|Run Penwick at Startup|Change Password...|-|Exit|");
  EXPECT_TRUE(f.Menu().StartupAction()->isChecked());
  ASSERT_NE(f.Menu().Icon(), nullptr);
  EXPECT_EQ(f.Menu().Icon()->contextMenu(), f.Menu().Menu());
  EXPECT_EQ(f.Menu().Icon()->toolTip().toStdString(), kPwApplicationTitle);
}

TEST_F(OrganizerSessionTest, StartLoadsTheSkinAndSizesTheWindow) {
  TOrganizerSession &f = Make();
  ASSERT_TRUE(started);
  EXPECT_EQ(f.ClockForm().SkinResult().Version, 11);
  EXPECT_EQ(f.ClockForm().size(), QSize(268, 66));
  EXPECT_GE(Map().IndexOfArea("booklet"), 0);
  EXPECT_EQ(f.ClockTimer().Display(), f.ClockForm().Clock());
  EXPECT_TRUE(f.ClockTimer().Timer().isActive());
  EXPECT_TRUE(f.ClockForm().windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_TRUE(f.ClockForm().windowFlags() & Qt::FramelessWindowHint);
  EXPECT_EQ(f.Links().URLAlias().size(), 2u);
  f.ClockForm().show();
  EXPECT_TRUE(WriteScreenshot(f.ClockForm(), "clockform"));
}

TEST_F(OrganizerSessionTest, SkinFallsBackToTheDefaultThenEndsWithItsMessage) {
  settings.Skin = "missing.pwr";
  Make();
  EXPECT_TRUE(started);
  EXPECT_EQ(form->Settings().Skin, "default.pwr");
  EXPECT_TRUE(messages.empty());

  std::filesystem::remove(program.File("default.pwr"));
  settings.Skin = "missing.pwr";
  Make();
  EXPECT_FALSE(started);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0], Format(RS(RSInvalidSkinVersion), {program.File("default.pwr")}));
  EXPECT_EQ(icons[0], mtError);
}

TEST_F(OrganizerSessionTest, BookletAreaOpensTheOrganizerWindowAndHidesTheClock) {
  TOrganizerSession &f = Make();
  f.ClockForm().show();
  Click(&Map(), QPoint(20, 20));
  ASSERT_NE(f.Organizer(), nullptr);
  EXPECT_EQ(log, std::vector<std::string>{"ShowCover"});
  EXPECT_FALSE(f.ClockForm().isVisible());
  EXPECT_TRUE(f.Organizer()->isVisible());
  EXPECT_EQ(f.ClockTimer().Display(), f.Organizer()->ShownClock());
  ASSERT_EQ(contexts.size(), 1u);
  EXPECT_EQ(contexts[0].ProgramDir, program.Path());
  EXPECT_EQ(contexts[0].Settings, &f.Settings());
  EXPECT_EQ(contexts[0].Reminders, &f.Reminders());
  // "Open" while the window is open makes no second one.
  f.Open();
  f.Menu().Activated(QSystemTrayIcon::Trigger);
  EXPECT_EQ(contexts.size(), 1u);
}

TEST_F(OrganizerSessionTest, TabActionsOpenTheBookAtTheirTab) {
  TOrganizerSession &f = Make();
  for (const char *tab : {"diary", "notes", "address", "reminder", "photo"}) {
    SCOPED_TRACE(tab);
    log.clear();
    f.OpenAndPress(tab);
    EXPECT_EQ(log.back(), std::string("PressTab ") + tab);
  }
  EXPECT_EQ(contexts.size(), 1u);
}

TEST_F(OrganizerSessionTest, ACoverThatCannotLoadEndsTheProgram) {
  coverLoads = false;
  TOrganizerSession &f = Make();
  bool terminated = false;
  QObject::connect(&f, &TOrganizerSession::Terminated, [&] { terminated = true; });
  f.Open();
  EXPECT_EQ(f.Organizer(), nullptr);
  EXPECT_EQ(f.ClockTimer().Display(), f.ClockForm().Clock());
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0], Format(RS(RSInvalidSkinVersion), {program.File("default.pwr")}));
  EXPECT_TRUE(terminated);
}

TEST_F(OrganizerSessionTest, ClockOnlyViewSitsBelowTheOrganizerWindow) {
  TOrganizerSession &f = Make();
  f.Open();
  ASSERT_NE(f.Organizer(), nullptr);
  const QPoint organizerAt = f.Organizer()->pos();
  log.clear();
  emit f.Organizer()->ClockOnlyRequested(); // the "clockonly" area of the book
  EXPECT_EQ(log, (std::vector<std::string>{"CloseBook", "close"}));
  EXPECT_EQ(f.Organizer(), nullptr);
  EXPECT_TRUE(f.ClockForm().isVisible());
  EXPECT_EQ(f.ClockForm().pos(), organizerAt + QPoint(18, 414));
  EXPECT_EQ(f.ClockTimer().Display(), f.ClockForm().Clock());
}

TEST_F(OrganizerSessionTest, DraggingTheMapOrTheClockMovesTheWindow) {
  TOrganizerSession &f = Make();
  f.ClockForm().show();
  f.ClockForm().move(100, 100);
  // Outside the booklet area: the press starts a drag.
  Press(&Map(), QPoint(200, 50));
  DragMove(&Map(), QPoint(230, 60));
  EXPECT_EQ(f.ClockForm().pos(), QPoint(130, 110));
  Release(&Map(), QPoint(195, 40)); // the window moved along: 5 back, 10 up
  EXPECT_EQ(f.ClockForm().pos(), QPoint(125, 100));
  Move(&Map(), QPoint(100, 10)); // no button held: nothing moves
  EXPECT_EQ(f.ClockForm().pos(), QPoint(125, 100));

  QWidget *face = f.ClockForm().Clock();
  Press(face, QPoint(10, 10));
  DragMove(face, QPoint(0, 30));
  Release(face, QPoint(10, 10));
  EXPECT_EQ(f.ClockForm().pos(), QPoint(115, 120));
  EXPECT_EQ(f.Organizer(), nullptr);
}

TEST_F(OrganizerSessionTest, ClosingOnlyHidesAndOpenStillWorks) {
  for (const bool tray : {true, false}) {
    SCOPED_TRACE(tray ? "with a tray" : "without a tray");
    TOrganizerSession &f = Make(true, tray);
    // Without a tray the clock window shows from the start.
    EXPECT_EQ(f.ClockForm().isVisible(), !tray);
    f.ClockForm().show();
    EXPECT_FALSE(f.ClockForm().close());
    if (tray) {
      EXPECT_FALSE(f.ClockForm().isVisible());
    } else {
      EXPECT_TRUE(f.ClockForm().isVisible());
      EXPECT_TRUE(f.ClockForm().isMinimized());
    }
    f.Open();
    EXPECT_NE(f.Organizer(), nullptr);
    // The organizer window closes: without a tray the clock window comes back.
    f.Organizer()->close();
    EXPECT_EQ(f.Organizer(), nullptr);
    EXPECT_EQ(f.ClockForm().isVisible(), !tray);
  }
}

TEST_F(OrganizerSessionTest, OpenWithoutAnOrganizerWindowShowsTheClock) {
  TOrganizerSession &f = Make(false);
  EXPECT_FALSE(f.ClockForm().isVisible());
  f.Menu().Activated(QSystemTrayIcon::DoubleClick);
  EXPECT_TRUE(f.ClockForm().isVisible());
  f.ClockForm().hide();
  f.Menu().Activated(QSystemTrayIcon::Context); // the menu, not "Open"
  EXPECT_FALSE(f.ClockForm().isVisible());
}

TEST_F(OrganizerSessionTest, MinuteAndDayEventsFollowTheClock) {
  clock.Set(At(23, 58, 50));
  TOrganizerSession &f = Make();
  std::vector<std::string> events;
  QObject::connect(&f, &TOrganizerSession::ClockTimerMinute, [&](const QDateTime &now) {
    events.push_back("minute " + now.toString("hh:mm").toStdString());
  });
  QObject::connect(&f, &TOrganizerSession::ClockTimerDay, [&](const QDateTime &now) {
    events.push_back("day " + now.toString("yyyy-MM-dd hh:mm").toStdString());
  });
  const std::pair<double, const char *> steps[] = {
      {5, ""},                                    // 23:58:55: the same minute
      {10, "minute 23:59|"},                      // 23:59:05
      {60, "day 2024-03-02 00:00|minute 00:00|"}, // past midnight
      {1, ""},                                    // 00:00:06
      {4020, "minute 01:07|"},                    // 1 s of steady time, 67 minutes of wall time
  };
  for (const auto &[seconds, expected] : steps) {
    events.clear();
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

// The alarm windows that show.
int OpenAlarms() {
  int open = 0;
  for (QWidget *w : QApplication::topLevelWidgets())
    if (qobject_cast<TAlarmForm *>(w) && w->isVisible()) ++open;
  return open;
}

void CloseAlarms() {
  for (QWidget *w : QApplication::topLevelWidgets())
    if (qobject_cast<TAlarmForm *>(w)) w->close();
}

TEST_F(OrganizerSessionTest, AReminderRingsAtItsMinuteOnceAndIsSaved) {
  {
    TReminderList list;
    list.Clock = &clock;
    list.AddReminder(rkDaily, "Tea time", "", false, 0, 1, 16, 10, 1, 1, 1, 2000, "", "");
    ASSERT_TRUE(list.SaveToFile(program.File("rem.dat")));
  }
  TOrganizerSession &f = Make();
  EXPECT_EQ(OpenAlarms(), 0) << "not due yet at 10:15";
  clock.Advance(65); // 10:16:05
  f.Tick();
  EXPECT_EQ(OpenAlarms(), 1);
  TReminderList saved;
  saved.Clock = &clock;
  saved.LoadFromFile(program.File("rem.dat"));
  ASSERT_EQ(saved.Count(), 1);
  EXPECT_GT(saved.Objects(0)->Block.LastRung, 0) << "rem.dat keeps that it rang";
  clock.Advance(30);
  f.Tick();
  EXPECT_EQ(OpenAlarms(), 1) << "rings once";
  CloseAlarms();
}

// Another copy of the program (a sync tool's) adds a reminder to rem.dat while
// this one runs: the next minute takes it in and it rings here at its minute;
// a save from here keeps it.
TEST_F(OrganizerSessionTest, AReminderAnotherCopyAddedRingsHereToo) {
  {
    TReminderList list;
    list.Clock = &clock;
    list.AddReminder(rkDaily, "Tea time", "", false, 0, 1, 0, 18, 1, 1, 1, 2000, "", "");
    ASSERT_TRUE(list.SaveToFile(program.File("rem.dat")));
  }
  TOrganizerSession &f = Make();
  {
    TReminderList other;
    other.Clock = &clock;
    other.LoadFromFile(program.File("rem.dat"));
    other.AddReminder(rkDaily, "Call home", "", false, 0, 1, 17, 10, 1, 1, 1, 2000, "", "");
    ASSERT_TRUE(other.SaveToFile(program.File("rem.dat")));
  }
  clock.Advance(65); // 10:16:05: the minute's check takes the file in
  f.Tick();
  EXPECT_EQ(OpenAlarms(), 0);
  clock.Advance(60); // 10:17:05
  f.Tick();
  EXPECT_EQ(OpenAlarms(), 1) << "the other copy's reminder rings here";
  TReminderList saved;
  saved.Clock = &clock;
  saved.LoadFromFile(program.File("rem.dat"));
  ASSERT_EQ(saved.Count(), 2) << "the ring's save kept both";
  EXPECT_EQ(saved.Objects(1)->Title(), "Call home");
  EXPECT_EQ(saved.GetFlag(1, rfRang), 1);
  CloseAlarms();
}

TEST_F(OrganizerSessionTest, TheMenusStartupItemFlipsTheSettingAndItsCheck) {
  settings.AutoRunName = "PenwickLite35#1";
  TOrganizerSession &f = Make();
  f.Menu().StartupAction()->trigger();
  EXPECT_TRUE(f.Settings().AutoRun);
  EXPECT_TRUE(f.Menu().StartupAction()->isChecked());
  std::string command;
  EXPECT_TRUE(qvos::AutostartRead("PenwickLite35#1", command));
  f.Menu().StartupAction()->trigger();
  EXPECT_FALSE(f.Settings().AutoRun);
  EXPECT_FALSE(f.Menu().StartupAction()->isChecked());
  EXPECT_FALSE(qvos::AutostartRead("PenwickLite35#1", command));
}

TEST_F(OrganizerSessionTest, ExitAsksThenSavesAndEnds) {
  TOrganizerSession &f = Make();
  int terminated = 0;
  QObject::connect(&f, &TOrganizerSession::Terminated, [&] { ++terminated; });
  f.Open();
  f.Settings().Skin = "other.pwr";
  answer = mrNo;
  f.Menu().ExitAction()->trigger();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0], "Are you sure you want to exit Penwick?");
  EXPECT_EQ(icons[0], mtQuestion);
  EXPECT_EQ(terminated, 0);
  EXPECT_NE(f.Organizer(), nullptr);

  answer = mrYes;
  log.clear();
  f.Menu().ExitAction()->trigger();
  EXPECT_EQ(terminated, 1);
  EXPECT_TRUE(f.Terminating());
  // One save: the book is closed as saved already.
  EXPECT_EQ(log, (std::vector<std::string>{"SaveAll", "CloseSaved", "close"}));
  TPwSettings stored(program.Path());
  ASSERT_TRUE(stored.ReadAll());
  EXPECT_EQ(stored.Skin, "other.pwr");
  f.Terminate(); // a second end (SIGTERM after Exit) does nothing more
  EXPECT_EQ(terminated, 1);
}

// "rem.dat" that cannot be read at all: the program starts, says so once,
// and a minute's ring and the end write nothing there.
TEST_F(OrganizerSessionTest, AnUnreadableReminderFileIsSaidOnceAndNeverWritten) {
  struct Case {
    const char *name;
    std::function<void(const std::string &path)> make;
    std::function<bool(const std::string &path)> untouched;
  };
  const Case cases[] = {
      {"a folder", [](const std::string &path) { std::filesystem::create_directory(path); },
       [](const std::string &path) {
         return std::filesystem::is_directory(path) && std::filesystem::is_empty(path);
       }},
      {"a dangling link",
       [](const std::string &path) { std::filesystem::create_symlink("gone.dat", path); },
       [](const std::string &path) {
         return std::filesystem::is_symlink(path) && !std::filesystem::exists(path);
       }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = program.File("rem.dat");
    std::filesystem::remove_all(path);
    c.make(path);
    messages.clear();
    TOrganizerSession &f = Make();
    ASSERT_TRUE(started);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find(path), std::string::npos) << messages[0];
    EXPECT_EQ(f.Reminders().FileState(), TReminderFileState::Unreadable);
    clock.Advance(65);
    f.Tick();
    f.Terminate();
    EXPECT_TRUE(c.untouched(path));
    EXPECT_EQ(messages.size(), 1u);
  }
  std::filesystem::remove_all(program.File("rem.dat"));
}

// A damaged "rem.dat" (the last of three notes runs past the end): the two
// that read ring at their minute, and the file stays byte for byte through
// the ring, the book's reminder section opened and closed, and the end.
TEST_F(OrganizerSessionTest, ADamagedReminderFileRingsWhatReadAndStaysAsItWas) {
  std::string bytes;
  {
    TReminderList list;
    list.Clock = &clock;
    for (const char *title : {"One", "Two", "Three"})
      list.AddReminder(rkDaily, title, "", false, 0, 1, 16, 10, 1, 1, 1, 2000, "", "");
    bytes = list.SaveToBytes();
    const std::uint32_t huge = 0x7fffffff;
    std::memcpy(&bytes[2 * sizeof(TReminderBlock) + offsetof(TReminderBlock, NoteLength)], &huge,
                4);
  }
  program.Write("rem.dat", bytes);
  TOrganizerSession &f = Make(true, true, true);
  ASSERT_TRUE(started);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_NE(messages[0].find("damaged"), std::string::npos) << messages[0];
  EXPECT_EQ(f.Reminders().Count(), 2);
  clock.Advance(65); // 10:16:05
  f.Tick();
  EXPECT_EQ(OpenAlarms(), 2);
  CloseAlarms();
  f.OpenAndPress("reminder");
  f.OpenAndPress("notes");
  f.Terminate();
  EXPECT_EQ(program.Read("rem.dat"), bytes);
  EXPECT_FALSE(std::filesystem::exists(program.File("rem.dat.damaged")));
}

// Without a tray the clock window and the open book offer the program's menu
// on a right click, so the program can be ended; with a tray they leave it to
// the tray.
TEST_F(OrganizerSessionTest, WithoutATrayTheWindowsOfferTheMenu) {
  for (const bool tray : {false, true}) {
    SCOPED_TRACE(tray ? "with a tray" : "without a tray");
    TOrganizerSession &f = Make(true, tray, true);
    QMenu *menu = f.Menu().Menu();
    EXPECT_EQ(f.ClockForm().isVisible(), !tray);
    Press(f.ClockForm().Clock(), QPoint(5, 5), Qt::RightButton);
    EXPECT_EQ(menu->isVisible(), !tray);
    menu->hide();
    f.OpenAndPress("notes");
    auto *book = dynamic_cast<TMainForm *>(f.Organizer());
    ASSERT_NE(book, nullptr);
    Press(book->findChild<QWidget *>("TabBevel"), QPoint(5, 5), Qt::RightButton);
    EXPECT_EQ(menu->isVisible(), !tray);
    menu->hide();
    // The menu's Exit asks and ends.
    answer = mrYes;
    int terminated = 0;
    QObject::connect(&f, &TOrganizerSession::Terminated, [&] { ++terminated; });
    f.Menu().ExitAction()->trigger();
    EXPECT_EQ(terminated, 1);
  }
}

// A disk that fails: Exit and About each save once, so the save question
// comes once.
TEST_F(OrganizerSessionTest, ExitAndAboutSaveOnce) {
  for (const char *action : {"about", "exit"}) {
    SCOPED_TRACE(action);
    TempDir data;
    dataDir = data.Path() + "data/";
    std::filesystem::create_directories(dataDir);
    TOrganizerSession &f = Make(true, true, true);
    f.OpenAndPress("notes");
    auto *book = dynamic_cast<TMainForm *>(f.Organizer());
    ASSERT_NE(book, nullptr);
    auto *editor = book->findChild<QWidget *>("NotesRichEdit");
    editor->setFocus();
    QTest::keyClicks(editor, "Kept in memory");
    // The data folder goes: every write there fails.
    std::filesystem::remove_all(dataDir);
    std::ofstream(data.Path() + "data") << "a file in its place";
    messages.clear();
    answer = mrYes; // "Yes" to the exit question; no retry of the save
    if (std::string(action) == "about") {
      auto *map = book->findChild<TQVCustomImageMap *>("ExitMap");
      const TRect r = map->Area(map->IndexOfArea("about")).Rect;
      Click(map, QPoint((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2));
      ASSERT_NE(f.AboutForm(), nullptr);
      f.AboutForm()->close();
    } else {
      f.Menu().ExitAction()->trigger();
    }
    int saveQuestions = 0;
    for (const std::string &m : messages)
      if (m.rfind("Cannot save", 0) == 0) ++saveQuestions;
    EXPECT_EQ(saveQuestions, 1) << messages.size() << " messages";
    f.Terminate();
    dataDir = program.Path();
  }
}

// The order of life: after Start the reminders are read and a reminder due
// earlier today has rung, the autostart entry follows the setting, the skin is
// on the clock window, the tray icon shows and the timer runs; the end saves
// once, hides the icon, stops the timer and lets the clock window close.
TEST_F(OrganizerSessionTest, StartBringsEverythingUpAndTheEndTakesItDown) {
  {
    TReminderList list;
    list.Clock = &clock;
    list.AddReminder(rkDaily, "Missed at nine", "", false, 0, 1, 0, 9, 1, 1, 1, 2000, "", "");
    ASSERT_TRUE(list.SaveToFile(program.File("rem.dat")));
  }
  settings.AutoRun = true;
  settings.AutoRunName = "PenwickLite35#2";
  TOrganizerSession &f = Make();
  ASSERT_TRUE(started);
  EXPECT_EQ(f.Reminders().Count(), 1);
  EXPECT_EQ(OpenAlarms(), 1) << "the reminder missed at 9:00 rang at start";
  CloseAlarms();
  std::string command;
  EXPECT_TRUE(qvos::AutostartRead("PenwickLite35#2", command));
  EXPECT_EQ(f.ClockForm().SkinResult().Version, 11);
  EXPECT_TRUE(f.Menu().IconShown());
  EXPECT_TRUE(f.ClockTimer().Timer().isActive());
  ASSERT_NE(f.Schedule(), nullptr);

  f.Open();
  log.clear();
  f.Terminate();
  EXPECT_EQ(log, (std::vector<std::string>{"SaveAll", "CloseSaved", "close"}));
  EXPECT_FALSE(f.Menu().IconShown());
  EXPECT_FALSE(f.ClockTimer().Timer().isActive());
  EXPECT_TRUE(f.ClockForm().close()) << "the clock window closes for real once the program ends";
}

} // namespace

// The default skin's welcome note: a skinned window that opens at the first
// start only, starts the Download Assistant from its link, and closes by its
// "close" area; a drag on its face moves it.
TEST_F(OrganizerSessionTest, TheSkinsWelcomeNoteOpensAtTheFirstStartAndClosesByItsArea) {
  const std::string assistantDir = program.Path() + "qvui/";
  std::filesystem::create_directories(assistantDir);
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
  EXPECT_EQ(note->pos(), before + QPoint(10, 5));

  Press(note->Map(), {100, 74}); // "fetchmate"
  Release(note->Map(), {100, 74});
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

// The book's "about" (which saved already) shows one About window at its first
// page; ending the program closes it.
TEST_F(OrganizerSessionTest, AboutSavesThenShowsOneWindowAtItsFirstPage) {
  TOrganizerSession &f = Make();
  f.Open();
  ASSERT_EQ(contexts.size(), 1u);
  log.clear();
  emit f.Organizer()->AboutRequested();
  TAboutForm *about = f.AboutForm();
  ASSERT_NE(about, nullptr);
  EXPECT_TRUE(log.empty()) << "the session saves nothing more";
  EXPECT_TRUE(about->isVisible());
  EXPECT_TRUE(about->isModal());
  EXPECT_EQ(about->Pages()->currentIndex(), 0);
  auto *first = qobject_cast<QLabel *>(about->Pages()->widget(0));
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(first->text().contains(kPwApplicationTitle));
  Settle();
  EXPECT_TRUE(WriteScreenshot(*about, "about"));
  about->Pages()->setCurrentIndex(1);
  emit f.Organizer()->AboutRequested();
  EXPECT_EQ(f.AboutForm(), about);
  EXPECT_EQ(about->Pages()->currentIndex(), 0);
  f.Terminate();
  EXPECT_FALSE(about->isVisible());
}

// ---- the data files' password ------------------------------------------------

class OrganizerPasswordTest : public OrganizerSessionTest {
protected:
  // The strong cipher's hash at a cost a test can pay many times.
  OrganizerPasswordTest() { NbSetStrongCipherCostForTests({1, 8}); }
  ~OrganizerPasswordTest() override { NbSetStrongCipherCostForTests(kNbStrongDefaultCost); }

  // Writes a line into the notes through the real book and ends the session.
  void WriteNote(const std::string &line) {
    TOrganizerSession &f = Make(true, true, true);
    f.OpenAndPress("notes");
    ASSERT_TRUE(f.Organizer() && f.Organizer()->BookOpen());
    QWidget *editor = f.Organizer()->findChild<QWidget *>("NotesRichEdit");
    editor->setFocus();
    QTest::keyClicks(editor, QString::fromStdString(line));
    f.Terminate();
  }
  std::string NotesText() {
    auto *editor = form->Organizer()->findChild<QTextEdit *>("NotesRichEdit");
    return editor ? editor->toPlainText().toStdString() : std::string();
  }
  std::vector<std::string> Files() const { return NotebookDataFiles(dataDir); }
  TPasswordChoice Choice(const std::string &current, const std::string &fresh,
                         bool legacy = false) {
    TPasswordChoice choice;
    choice.Current = current;
    choice.New = fresh;
    choice.ReadableByOlderCopies = legacy;
    return choice;
  }
  void SetThenEnteredAfterARestart(bool legacy);
};

// A day with a password: set on plain files, refused when wrong, entered
// after a restart, and what is typed then saved under it.
void OrganizerPasswordTest::SetThenEnteredAfterARestart(bool legacy) {
  WriteNote("Secret plans");
  ASSERT_NE(program.Read("notes.dat").find("Secret plans"), std::string::npos);

  newPassword = Choice("", "sesame", legacy);
  Make(true, true, true).ChangePassword();
  EXPECT_FALSE(askedHasPassword);
  EXPECT_EQ(messages, std::vector<std::string>{"The password was changed."});
  EXPECT_EQ(NbFilesCipher(Files()), legacy ? TNbCipher::Legacy : TNbCipher::Strong);
  EXPECT_EQ(program.Read("notes.dat").find("Secret plans"), std::string::npos);
  EXPECT_NO_THROW(NbCheckFilesPassword(Files(), "sesame"));
  form->Terminate();

  messages.clear();
  typedPasswords = {"wrong", "sesame"};
  TOrganizerSession &f = Make(true, true, true);
  EXPECT_EQ(passwordAsks, 0) << "asked before the book opens";
  f.OpenAndPress("notes");
  EXPECT_EQ(passwordAsks, 2);
  EXPECT_EQ(messages, std::vector<std::string>{"Invalid Password!"});
  ASSERT_TRUE(f.Organizer()->BookOpen());
  EXPECT_NE(NotesText().find("Secret plans"), std::string::npos);
  QWidget *editor = f.Organizer()->findChild<QWidget *>("NotesRichEdit");
  editor->setFocus();
  QTest::keyClicks(editor, " and more");
  f.Terminate();
  EXPECT_EQ(program.Read("notes.dat").find("more"), std::string::npos);
  EXPECT_NE(NbDecipher(program.Read("notes.dat"), "sesame").find("more"), std::string::npos);
  EXPECT_EQ(NbFilesCipher(Files()), legacy ? TNbCipher::Legacy : TNbCipher::Strong)
      << "a save keeps the files' cipher";
}

TEST_F(OrganizerPasswordTest, SetThenEnteredAfterARestartStrong) {
  SetThenEnteredAfterARestart(false);
}

TEST_F(OrganizerPasswordTest, SetThenEnteredAfterARestartReadableByOlderCopies) {
  SetThenEnteredAfterARestart(true);
}

// Cancel leaves the cover: no section opens, nothing is read, and the end of
// the program writes nothing.
TEST_F(OrganizerPasswordTest, CancelLeavesTheBookClosedAndTheFilesUntouched) {
  WriteNote("Kept safe");
  newPassword = Choice("", "sesame");
  Make(true, true, true).ChangePassword();
  form->Terminate();
  const std::string before = program.Read("notes.dat");

  TOrganizerSession &f = Make(true, true, true);
  f.OpenAndPress("notes");
  EXPECT_EQ(passwordAsks, 1);
  ASSERT_NE(f.Organizer(), nullptr);
  EXPECT_FALSE(f.Organizer()->BookOpen());
  auto *tabs = f.Organizer()->findChild<TQVCustomImageMap *>("TabMap");
  EXPECT_NE(tabs->GetAreaStateByName("notes"), TAreaState::arsOn);
  f.Terminate();
  EXPECT_EQ(program.Read("notes.dat"), before);
}

TEST_F(OrganizerPasswordTest, AskedOnceARunOrAtEachOpening) {
  for (const bool onlyAtStartup : {true, false}) {
    SCOPED_TRACE(onlyAtStartup ? "only at startup" : "at each opening");
    WriteNote("x");
    newPassword = Choice("", "sesame");
    newPassword->CheckOnlyAtStartup = onlyAtStartup;
    Make(true, true, true).ChangePassword();
    form->Terminate();
    TPwSettings stored(program.Path());
    stored.ReadAll();
    EXPECT_EQ(stored.CheckPasswordOnlyAtStartup, onlyAtStartup);
    settings.CheckPasswordOnlyAtStartup = onlyAtStartup; // what Make writes

    passwordAsks = 0;
    typedPasswords = {"sesame", "sesame"};
    TOrganizerSession &f = Make(true, true, true);
    f.OpenAndPress("notes");
    f.Organizer()->close();
    f.OpenAndPress("diary");
    EXPECT_TRUE(f.Organizer()->BookOpen());
    EXPECT_EQ(passwordAsks, onlyAtStartup ? 1 : 2);
    f.Terminate();
    // Back to plain for the next round.
    newPassword = Choice("sesame", "");
    Make(true, true, true).ChangePassword();
    form->Terminate();
    EXPECT_FALSE(NbAnyFileEnciphered(Files()));
  }
}

TEST_F(OrganizerPasswordTest, AWrongCurrentPasswordChangesNothing) {
  WriteNote("x");
  newPassword = Choice("", "sesame");
  Make(true, true, true).ChangePassword();
  form->Terminate();
  const std::string before = program.Read("notes.dat");
  messages.clear();
  newPassword = Choice("not it", "other");
  Make(true, true, true).ChangePassword();
  EXPECT_TRUE(askedHasPassword);
  EXPECT_EQ(messages, std::vector<std::string>{"Invalid Password!"});
  form->Terminate();
  EXPECT_EQ(program.Read("notes.dat"), before);
}
