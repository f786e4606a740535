// Alarm windows opened by the schedule for due reminders, offscreen and
// without an audio device: the note, close, snooze, several at once,
// dragging, links, the skin's pictures, and the window's screenshot.
#include "organizer/ui/AlarmForm.h"

#include "foundation/QVClock.h"
#include "foundation/QVDates.h"
#include "foundation/qt/QVQtConvert.h"
#include "organizer/core/AlarmSchedule.h"
#include "organizer/core/ReminderList.h"
#include "organizer/ui/MainFormAreas.h"
#include "richedit/qt/QVRichEdOLE.h"
#include "skin/qt/QVBookPreview.h"
#include "skin/qt/QVImageMap.h"
#include "skin/qt/QVSkin.h"
#include "skin/qt/QVSkinLoad.h"
#include "testsupport/QtTestApp.h"
#include "testsupport/TestSupport.h"
#include "testsupport/WidgetSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QLabel>
#include <QPointer>
#include <QSoundEffect>
#include <QTimer>
#include <algorithm>
#include <clocale>
#include <vector>

namespace {

// Points in the alarm picture's coordinates: kClose lies inside the "close" area's rect {9, 164,
// 84, 193} and kSnooze inside the "snooze" rect {99, 164, 174, 193}, while kBetween (150, 140)
// lies in neither, so pressing there starts a drag instead of an area click.
const QPoint kClose(40, 178), kSnooze(130, 178), kBetween(150, 140);

// Every alarm window open now, in the order they were created.
std::vector<TAlarmForm *> OpenAlarms() {
  std::vector<TAlarmForm *> forms;
  // Top-level widgets include hidden ones too, so only visible forms count as open alarms.
  for (QWidget *w : QApplication::topLevelWidgets())
    if (auto *form = qobject_cast<TAlarmForm *>(w); form && form->isVisible())
      forms.push_back(form);
  // The names compare as strings ("AlarmForm1" before "AlarmForm2"), so this order follows
  // creation while the counter stays at one digit.
  std::sort(forms.begin(), forms.end(),
            [](TAlarmForm *a, TAlarmForm *b) { return a->objectName() < b->objectName(); });
  return forms;
}

class AlarmFormTest : public ::testing::Test {
protected:
  void SetUp() override {
    // Fixed locale and UTC time zone, so the manual clock's times mean the same wall-clock minute
    // on every machine; tzset makes the new TZ take effect.
    std::setlocale(LC_TIME, "C");
    env_.Set("TZ", "UTC0");
    ::tzset();
    // No sound server: the windows take their "no sound" path and a test
    // never plays a sound on the machine's speakers.
    env_.Set("PULSE_SERVER", "unix:" + dir_.File("no-server"));
    setup_.DataDir = dir_.Path();
    schedule_.FileName = dir_.File("rem.dat");
    // The schedule calls this for each due reminder; the numbered object name is what OpenAlarms
    // sorts by.
    schedule_.OnShowAlarm = [this](const std::string &title, const std::string &note, int snooze,
                                   bool loop, const std::string &sound) {
      TAlarmForm *form = ShowAlarm(setup_, title, note, snooze, loop, sound);
      form->setObjectName("AlarmForm" + QString::number(++shown_));
    };
  }
  // Closes whatever a test left open; Settle runs the pending events so closed windows are gone
  // before the next test.
  void TearDown() override {
    for (TAlarmForm *form : OpenAlarms())
      form->close();
    Settle();
    ::tzset();
  }
  void Add(const std::string &title, const std::string &note, const std::string &sound = "") {
    // A daily reminder that RingAtSeven expects to become due in the minute 07:05; only the title,
    // note and sound vary between tests.
    reminders_.AddReminder(rkDaily, title, sound, false, 0, 0, 5, 7, 1, 1, 1, 2000, "", note);
  }
  // Starts at 07:04:30 and lets the minute 07:05 begin.
  void RingAtSeven() {
    // The clock stands at 07:04:30; advancing 30 s reaches 07:05:00, then the minute tick checks
    // the reminders and Settle lets their windows show.
    schedule_.Start();
    clock_.Advance(30);
    schedule_.ClockTimerMinute();
    Settle();
  }

  ScopedEnv env_;
  TempDir dir_;
  TQVManualClock clock_{EncodeDate(2024, 5, 14) + EncodeTime(7, 4, 30)};
  TReminderList reminders_;
  // Holds references to reminders_ and clock_, so it must stay declared after both to be built
  // after them.
  TAlarmSchedule schedule_{reminders_, clock_};
  TAlarmFormSetup setup_;
  int shown_ = 0;
};

TEST_F(AlarmFormTest, ADueReminderOpensItsWindowWithItsNote) {
  Add("Take pills", R"({\rtf1\ansi{\fonttbl{\f0 Arial;}}\f0 Two {\b blue} ones\par})");
  RingAtSeven();
  const auto forms = OpenAlarms();
  ASSERT_EQ(forms.size(), 1u);
  TAlarmForm *form = forms[0];
  EXPECT_EQ(form->windowTitle(), "Take pills");
  EXPECT_EQ(form->Memo1->toPlainText(), "Two blue ones");
  EXPECT_TRUE(form->Memo1->isReadOnly());
  // The window takes the size of the alarm picture, and AlarmMap covers all of it.
  EXPECT_EQ(form->size(), QSize(265, 200));
  EXPECT_EQ(form->Memo1->geometry(), QRect(28, 26, 211, 92));
  EXPECT_EQ(form->AlarmMap->geometry(), QRect(0, 0, 265, 200));
  EXPECT_TRUE(form->windowFlags() & Qt::FramelessWindowHint);
  EXPECT_TRUE(form->windowFlags() & Qt::WindowStaysOnTopHint);
  // 300000 ms is five minutes, the interval named in the snooze area's hint.
  EXPECT_EQ(form->SnoozeInterval, 300000);
  // No sound of its own and no audio device: silent, with the audio-off picture.
  EXPECT_TRUE(form->SoundFailed());
  EXPECT_TRUE(form->AudioOff->isVisible());
  // Ringing marks reminder 0 with rfRang in the list.
  EXPECT_EQ(reminders_.GetFlag(0, rfRang), 1);
}

TEST_F(AlarmFormTest, CloseFreesTheWindow) {
  Add("A", "");
  RingAtSeven();
  ASSERT_EQ(OpenAlarms().size(), 1u);
  QPointer<TAlarmForm> form = OpenAlarms()[0];
  int closed = 0;
  QObject::connect(form, &TAlarmForm::Closed, [&] { ++closed; });
  Click(form->AlarmMap, kClose);
  Settle();
  // QPointer turns null once the form is deleted, which shows that closing frees the window and is
  // not just hiding it.
  EXPECT_TRUE(form.isNull());
  EXPECT_EQ(closed, 1);
  EXPECT_TRUE(OpenAlarms().empty());
}

TEST_F(AlarmFormTest, SnoozeHidesTheAlarmForFiveMinutesThenRingsAgain) {
  Add("A", "");
  RingAtSeven();
  ASSERT_EQ(OpenAlarms().size(), 1u);
  TAlarmForm *form = OpenAlarms()[0];
  Click(form->AlarmMap, kSnooze);
  EXPECT_TRUE(form->isMinimized());
  EXPECT_TRUE(form->Timer1->isActive());
  EXPECT_EQ(form->Timer1->interval(), 300000);
  // The same again with a snooze the test can wait for.
  form->SnoozeInterval = 30;
  Click(form->AlarmMap, kSnooze);
  EXPECT_EQ(form->Timer1->interval(), 30);
  // The snooze timer ends the minimized state when it fires; afterwards the timer is stopped, not
  // repeating.
  ASSERT_TRUE(WaitFor([&] { return !form->isMinimized(); }));
  EXPECT_FALSE(form->Timer1->isActive());
  EXPECT_TRUE(form->AudioOff->isVisible()); // rang again, still without a device
  // And the areas work again after a ring.
  Click(form->AlarmMap, kSnooze);
  EXPECT_TRUE(form->isMinimized());
}

TEST_F(AlarmFormTest, TwoWindowsAtOnceEachWithItsOwnSnooze) {
  Add("First", "one");
  Add("Second", "two");
  RingAtSeven();
  const auto forms = OpenAlarms();
  ASSERT_EQ(forms.size(), 2u);
  EXPECT_EQ(forms[0]->windowTitle(), "First");
  EXPECT_EQ(forms[1]->windowTitle(), "Second");
  QPointer<TAlarmForm> first = forms[0], second = forms[1];
  // Only the second window gets the short snooze, so its ring after the first was closed shows
  // that each window keeps its own timer.
  second->SnoozeInterval = 40;
  Click(second->AlarmMap, kSnooze);
  Click(first->AlarmMap, kClose);
  Settle();
  EXPECT_TRUE(first.isNull());
  ASSERT_FALSE(second.isNull());
  EXPECT_TRUE(second->isMinimized());
  ASSERT_TRUE(WaitFor([&] { return !second->isMinimized(); }));
  EXPECT_EQ(second->Memo1->toPlainText(), "two");
}

TEST_F(AlarmFormTest, DraggingThePictureMovesTheWindow) {
  Add("A", "");
  RingAtSeven();
  TAlarmForm *form = OpenAlarms().at(0);
  form->move(100, 100);
  Press(form->AlarmMap, kBetween);
  Move(form->AlarmMap, kBetween + QPoint(15, 5));
  Release(form->AlarmMap, kBetween + QPoint(20, 10));
  // The points are widget-local and the window moves with each event: the move adds (15, 5), then
  // the release at offset (20, 10) from the moved window adds (20, 10), giving 100 + 35 = 135 and
  // 100 + 15 = 115.
  EXPECT_EQ(form->pos(), QPoint(135, 115));
  // A click on an area is no drag.
  Click(form->AlarmMap, kSnooze);
  EXPECT_EQ(form->pos(), QPoint(135, 115));
}

TEST_F(AlarmFormTest, SoundsThatCannotPlayLeaveTheAlarmSilentButOpen) {
  struct Case {
    const char *name;
    const char *sound;
  };
  dir_.Write("empty.wav", "");
  const Case cases[] = {
      {"missing_file", "gone.wav"}, {"empty_file", "empty.wav"}, {"a_folder", ""}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Opened directly instead of through the schedule, with looping on, so each bad sound is tried
    // as a looping alarm would try it.
    TAlarmForm *form = ShowAlarm(setup_, c.name, "note", 300000, true, c.sound);
    Settle(50);
    EXPECT_TRUE(form->isVisible());
    EXPECT_TRUE(form->SoundFailed());
    EXPECT_TRUE(form->AudioOff->isVisible());
    EXPECT_FALSE(form->Sounding());
    Click(form->AlarmMap, kClose);
    Settle();
  }
}

TEST_F(AlarmFormTest, HintsAndAreasFollowTheSettings) {
  setup_.ShowHints = false;
  // Built without being shown; only the settings' effect on the map is checked.
  TAlarmForm form(setup_);
  EXPECT_FALSE(form.AlarmMap->ShowHint);
  const int close = form.AlarmMap->IndexOfArea("close");
  const int snooze = form.AlarmMap->IndexOfArea("snooze");
  ASSERT_GE(close, 0);
  ASSERT_GE(snooze, 0);
  EXPECT_EQ(form.AlarmMap->Area(close).AreaHint, "Disable reminder");
  EXPECT_EQ(form.AlarmMap->Area(snooze).AreaHint, "Snooze for 5 minutes");
  // These rects contain kClose and kSnooze above.
  EXPECT_EQ(form.AlarmMap->Area(close).Rect, (TRect{9, 164, 84, 193}));
  EXPECT_EQ(form.AlarmMap->Area(snooze).Rect, (TRect{99, 164, 174, 193}));
  setup_.ShowHints = true;
  TAlarmForm shown(setup_);
  EXPECT_TRUE(shown.AlarmMap->ShowHint);
}

// The note's links go to the link opener as the note holds them; the opener
// decides between mail and browser (organizer/core/tests/LinkOpenerTest.cpp).
TEST_F(AlarmFormTest, LinksInTheNoteGoToTheLinkOpener) {
  std::vector<std::string> opened;
  setup_.OpenLink = [&](const std::string &link) { opened.push_back(link); };
  TAlarmForm form(setup_);
  // The link handler is called directly; the expected vector shows each link passed on unchanged,
  // in order.
  form.Memo1->OnURLClick(form.Memo1, "mailto:ann@example.org", Qt::LeftButton);
  form.Memo1->OnURLClick(form.Memo1, "http://example.org/", Qt::LeftButton);
  EXPECT_EQ(opened, (std::vector<std::string>{"mailto:ann@example.org", "http://example.org/"}));
}

TEST_F(AlarmFormTest, TheSkinsPicturesAndItsAreasFitTheWindow) {
  TQVClockPreview clock;
  TClockSkinResult result;
  ASSERT_TRUE(LoadClockSkin(&clock, QV_DEFAULT_SKIN_DIR, "default.pwr", AppSkin(), result));
  // Copies the alarm and audio-off pictures from the loaded clock skin into setup_, which every
  // later TAlarmForm built from it uses.
  TakeAlarmPictures(clock, setup_);
  ASSERT_FALSE(setup_.AlarmPicture.isNull());
  ASSERT_FALSE(setup_.AudioOffPicture.isNull());
  EXPECT_EQ(setup_.AlarmPicture.size(), QSize(265, 200));
  TAlarmForm form(setup_);
  EXPECT_EQ(form.AlarmMap->Picture().Width(), 265);
  EXPECT_EQ(form.AudioOff->pixmap().size(), setup_.AudioOffPicture.size());
  for (const TQVHotArea &a : AlarmFormHotAreas()) {
    SCOPED_TRACE(a.Name);
    EXPECT_GE(form.AlarmMap->IndexOfArea(a.Name), 0);
    EXPECT_LE(a.Rect.Right, form.AlarmMap->width());
    EXPECT_LE(a.Rect.Bottom, form.AlarmMap->height());
    // The areas do not lie under the note or the audio-off picture.
    const QRect area(a.Rect.Left, a.Rect.Top, a.Rect.Width(), a.Rect.Height());
    EXPECT_FALSE(area.intersects(form.Memo1->geometry()));
    EXPECT_FALSE(area.intersects(form.AudioOff->geometry()));
  }
}

// Writes screenshots/alarm.png: the default skin's alarm window with a note,
// without sound.
TEST_F(AlarmFormTest, Screenshot) {
  TQVClockPreview clock;
  TClockSkinResult result;
  ASSERT_TRUE(LoadClockSkin(&clock, QV_DEFAULT_SKIN_DIR, "default.pwr", AppSkin(), result));
  TakeAlarmPictures(clock, setup_);
  TAlarmForm *form =
      ShowAlarm(setup_, "Dentist",
                R"({\rtf1\ansi{\fonttbl{\f0 DejaVu Sans;}}{\colortbl;\red160\green30\blue20;})"
                R"(\f0\fs20{\b\cf1 Dentist at 15:30}\par Dr. Hale, Elm Street 12.\par )"
                R"(Bring the insurance card.\par})",
                300000, false, "");
  Settle(20);
  ASSERT_TRUE(form->AudioOff->isVisible());
  const QImage shot = form->grab().toImage();
  // The picture is the skin's, the note sits on it.
  EXPECT_EQ(shot.size(), QSize(265, 200));
  // (150, 100) lies inside the note's rect (28, 26, 211, 92), so it shows the note's white
  // background, while (5, 5) lies outside it, on the skin's picture.
  EXPECT_EQ(shot.pixel(150, 100), qRgb(255, 255, 255));
  EXPECT_NE(shot.pixel(5, 5), qRgb(255, 255, 255));
  QDir().mkpath(QV_SCREENSHOTS_DIR);
  EXPECT_TRUE(shot.save(QString(QV_SCREENSHOTS_DIR) + "/alarm.png"));
  // Unskinned: the plain picture with its buttons.
  TAlarmForm *plain = ShowAlarm(TAlarmFormSetup(), "Plain", "A note", 300000, false, "");
  Settle(20);
  EXPECT_TRUE(plain->grab().toImage().save(QString(QV_SCREENSHOTS_DIR) + "/alarm-plain.png"));
}

} // namespace
