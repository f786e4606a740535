// The Options dialog, the cover's menu and the skin generator in the running
// program: a session over the real book and clock window, a real program
// directory with the default skin, a copy of it and a damaged skin, settings
// in a private registry store, and the dialogs driven as a user does.
#include "organizer/app/OrganizerSession.h"

#include "foundation/QVClock.h"
#include "foundation/QVHost.h"
#include "foundation/QVRegistry.h"
#include "foundation/QVSysUtils.h"
#include "organizer/core/DownloadAssistant.h"
#include "organizer/core/LinkOpener.h"
#include "organizer/core/Settings.h"
#include "organizer/ui/ClockForm.h"
#include "organizer/ui/MainForm.h"
#include "organizer/ui/NoSkinGenForm.h"
#include "organizer/ui/OptionsForm.h"
#include "skin/qt/QVImageCtrl.h"
#include "skin/qt/QVImageMap.h"
#include "testsupport/QtTestApp.h"
#include "testsupport/TestSupport.h"
#include "testsupport/WidgetSupport.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Each test gets a program folder holding the default skin, a copy of it named blue.pwr that loads
// just as well, and a file broken.pwr that the skin loader refuses. Message boxes and program
// starts are recorded instead of shown or run.
class SessionOptionsTest : public ::testing::Test {
protected:
  SessionOptionsTest() {
    for (const char *name : {"default.pwr", "blue.pwr"})
      fs::copy_file(std::string(QV_DEFAULT_SKIN_DIR) + "/default.pwr", program.File(name));
    // The content only has to be refused by the skin loader: the damaged-skin test expects one
    // "Invalid skin version" message naming this file.
    program.Write("broken.pwr", std::string("\x0B\x00\x51\x56", 4) + "junk");
    // Every message box is answered Yes and its text kept, so no modal box waits for a user. Tests
    // then check that messages is empty or holds the expected text.
    Host().MessageDialog = [this](const std::string &message, const std::string &, int,
                                  const TQVMsgButtons &, int) {
      messages.push_back(message);
      return mrYes;
    };
    starter.Run = [this](const std::string &file, const std::vector<std::string> &args) {
      ran.push_back(file + (args.empty() ? "" : " " + args[0]));
      return true;
    };
    // The "open " prefix keeps an opened target apart from a started program in the same list.
    starter.Open = [this](const std::string &target) {
      ran.push_back("open " + target);
      return true;
    };
  }
  ~SessionOptionsTest() override {
    if (session) session->Terminate();
  }

  // The program started with its book open at the diary.
  TMainForm &Start() {
    // The session reads its settings from the program folder. So a test that changes a setting, as
    // the browser test does, must do so before calling Start().
    settings.WriteAll();
    TOrganizerSessionSetup setup;
    // The data folder and the program's path are the same temporary folder. The skins, and a
    // generator placed beside the program, are therefore found there.
    setup.DataDir = program.Path();
    setup.ExePath = program.Path() + "penwick";
    setup.Clock = &clock;
    setup.TrayAvailable = [] { return true; };
    // The setup gets a copy of the starter, but its lambdas capture the fixture, so calls still
    // land in ran.
    setup.Starter = starter;
    setup.MakeOrganizer = [](const TOrganizerContext &context) {
      // The factory returns the base type, and the cast below turns it back into the TMainForm
      // that the tests drive.
      return static_cast<TOrganizerWindow *>(new TMainForm(context));
    };
    session = std::make_unique<TOrganizerSession>(std::move(setup));
    EXPECT_TRUE(session->Start());
    // The diary is opened here; the skin-switch test checks afterwards that the book is still on
    // it.
    session->OpenAndPress("diary");
    auto *book = dynamic_cast<TMainForm *>(session->Organizer());
    EXPECT_NE(book, nullptr);
    return *book;
  }

  // Runs drive on the first dialog of type T that shows, while start() runs
  // (a modal dialog runs its own loop); false when none showed.
  template <class T>
  bool WhileShown(const std::function<void()> &start, const std::function<void(T &)> &drive) {
    // The flag makes drive run only once, even when the timer fires again while drive's own clicks
    // process events.
    bool driven = false;
    QTimer poll;
    poll.setInterval(10);
    // Polling is needed because start() may not return: a modal dialog's exec loop runs until it
    // closes, and the timer fires inside that loop.
    QObject::connect(&poll, &QTimer::timeout, [&] {
      for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *dialog = qobject_cast<T *>(w); dialog && dialog->isVisible() && !driven) {
          driven = true;
          drive(*dialog);
        }
    });
    poll.start();
    start();
    // The wait gives a non-modal dialog up to 3000 ms to show. When nothing showed, the function
    // returns false and the test's ASSERT fails.
    WaitFor([&] { return driven; }, 3000);
    Settle();
    return driven;
  }
  // A click on the "options" area, as a user makes it.
  void ClickOptions(TMainForm &book) {
    auto *map = book.findChild<TQVCustomImageMap *>("OptionsProMap");
    const TRect &r = map->Area(map->IndexOfArea("options")).Rect;
    // The click lands in the middle of the area's rectangle, so it goes through the image map's
    // hit test. For example, Left 10 and Right 50 give x = 30.
    Click(map, QPoint((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2));
  }
  static void Choose(TOptionsForm &options, const char *skin) {
    auto *list = options.findChild<QListWidget *>("SkinList");
    // value(0) gives null when no item has that exact text, so a wrong skin name leaves no item
    // chosen.
    list->setCurrentItem(list->findItems(skin, Qt::MatchExactly).value(0));
  }
  static void Press(QDialog &dialog, const char *button) {
    // Buttons are found by object name ("OK", "Cancel", "Download"), not by caption.
    dialog.findChild<QPushButton *>(button)->click();
  }

  PrivateHome home;
  TQVHostRestorer restore;
  TempDir program;
  TPwSettings settings{program.Path()};
  TQVManualClock clock{45352.5};
  TPwProgramStarter starter;
  // messages holds the message-box texts in order; ran holds the programs and targets the starter
  // was asked for.
  std::vector<std::string> messages, ran;
  std::unique_ptr<TOrganizerSession> session;
};

TEST_F(SessionOptionsTest, OkSwitchesTheSkinAndTheClocksAndWritesTheSettings) {
  TMainForm &book = Start();
  TClock *inside = book.findChild<TClock *>("ClockInside");
  // The clock starts with 24 hours, so one click on the check box turns it off. ShowHints is
  // flipped the same way.
  ASSERT_TRUE(inside->Hours24());
  ASSERT_TRUE(WhileShown<TOptionsForm>([&] { ClickOptions(book); },
                                       [](TOptionsForm &options) {
                                         options.findChild<QCheckBox *>("Hours24")->click();
                                         options.findChild<QCheckBox *>("ShowHints")->click();
                                         Choose(options, "blue.pwr");
                                         Press(options, "OK");
                                       }));
  EXPECT_TRUE(messages.empty()) << messages.front();
  TPwSettings &s = session->Settings();
  EXPECT_EQ(s.Skin, "blue.pwr");
  EXPECT_FALSE(s.Hours24);
  EXPECT_FALSE(s.ShowHint);
  EXPECT_FALSE(inside->Hours24());
  EXPECT_FALSE(session->ClockForm().Clock()->Hours24());
  EXPECT_FALSE(book.findChild<TQVCustomImageMap *>("TabMap")->ShowHint);
  // A fresh settings object read from the store shows that OK wrote the settings, not just changed
  // them in memory.
  TPwSettings stored(program.Path());
  stored.ReadAll();
  EXPECT_EQ(stored.Skin, "blue.pwr");
  EXPECT_FALSE(stored.Hours24);
  // The skin's colour (0x001A245B in the default skin, as BGR) titles the calendar.
  auto *bar = book.findChild<QWidget *>("qt_calendar_navigationbar");
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->palette().color(QPalette::Window), QColor(0x5B, 0x24, 0x1A));
  EXPECT_EQ(PixelAt(bar, QPoint(2, 2)), QColor(0x5B, 0x24, 0x1A).rgb());
  EXPECT_TRUE(WriteScreenshot(book, "options-book-new-skin"));
  EXPECT_TRUE(book.BookOpen()) << "the book stays open at its section";
  EXPECT_EQ(book.CurrentSection(), "diary");
  // The reminder editor shows hours with AM and PM now.
  book.PressTab("reminder");
  EXPECT_TRUE(book.findChild<QComboBox *>("EditAM")->isVisibleTo(&book));
}

TEST_F(SessionOptionsTest, ADamagedSkinIsRefusedAndTheSkinInUseStays) {
  TMainForm &book = Start();
  ASSERT_TRUE(WhileShown<TOptionsForm>([&] { ClickOptions(book); },
                                       [](TOptionsForm &options) {
                                         Choose(options, "broken.pwr");
                                         Press(options, "OK");
                                       }));
  // One message only: the refusal is reported once and nothing else complains.
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0], "Invalid skin version " + program.Path() + "broken.pwr.");
  // Both the settings in memory and those stored keep the skin in use.
  EXPECT_EQ(session->Settings().Skin, "default.pwr");
  TPwSettings stored(program.Path());
  stored.ReadAll();
  EXPECT_EQ(stored.Skin, "default.pwr");
  EXPECT_TRUE(book.isVisible());
}

TEST_F(SessionOptionsTest, CancelAfterAnotherBrowserLeavesTheSettingAlone) {
  settings.DefaultBrowser = "/usr/bin/firefox";
  TMainForm &book = Start();
  ASSERT_TRUE(WhileShown<TOptionsForm>([&] { ClickOptions(book); },
                                       [](TOptionsForm &options) {
                                         // The dialog's browser choice is changed, then discarded
                                         // by Cancel. The link opened below shows that the old
                                         // browser is still the one started.
                                         options.InternetSettings()->SetChoices("/opt/web/other",
                                                                                "");
                                         Press(options, "Cancel");
                                       }));
  EXPECT_EQ(session->Settings().DefaultBrowser, "/usr/bin/firefox");
  session->Links().OpenAddress("http://example.org/");
  EXPECT_EQ(ran.back(), "/usr/bin/firefox http://example.org/");
}

// "Change Cover Design" without a generator: the notice, whose Download starts
// the Download Assistant; with one beside the program: it runs there.
TEST_F(SessionOptionsTest, TheCoverMenuStartsTheGeneratorOrSaysItIsMissing) {
  // The assistant folder is registered under the install key, so Download finds fetchmate there.
  // Its content does not matter, because the starter only records the call.
  const std::string assistantDir = program.Path() + "assistant/";
  fs::create_directories(assistantDir);
  std::ofstream(assistantDir + "fetchmate") << "#!/bin/sh\n";
  {
    TQVRegistry reg;
    // The block closes the key before the session starts and reads it.
    ASSERT_TRUE(reg.OpenKey(kPwInstallKey, true));
    reg.WriteString(kPwAssistantValue, assistantDir);
  }
  TMainForm &book = Start();
  book.CloseBook();
  QMenu *menu = book.CoverMenu();
  QAction *runSkinGen = menu->findChild<QAction *>("actRunSkinGen");
  // Clearing ran here means only the starts caused by the menu count.
  ran.clear();
  std::string texts;
  ASSERT_TRUE(WhileShown<TNoSkinGenForm>(
      [&] { runSkinGen->trigger(); },
      [&](TNoSkinGenForm &notice) {
        EXPECT_EQ(notice.windowTitle().toStdString(), kPwApplicationTitle);
        for (QLabel *label : notice.findChildren<QLabel *>())
          texts += label->text().toStdString() + "|";
        EXPECT_TRUE(WriteScreenshot(notice, "no-skin-generator"));
        Press(notice, "Download");
      }));
  EXPECT_EQ(texts, "To use \"Generate New Skin\" option you need to have Skin Generator module "
                   "that is available as a FREE download from our site.|Once you download and "
                   "install Skin Generator module, this message will be replaced with Skin "
                   "Generator options.|");
  // Download starts the assistant with the program's own path as its argument.
  EXPECT_EQ(ran,
            (std::vector<std::string>{assistantDir + "fetchmate " + program.Path() + "penwick"}));

  // The generator beside the program runs in the program directory.
  std::ofstream(program.File("pwskin3")) << "#!/bin/sh\npwd > \"$1/generator-ran\"\n";
  // Unlike the assistant, the generator really runs here: the file it writes is the proof. It
  // needs execute permission for that.
  fs::permissions(program.File("pwskin3"), fs::perms::owner_all);
  runSkinGen->trigger();
  EXPECT_TRUE(WaitFor([&] { return fs::exists(program.File("generator-ran")); }));
  // pwd prints the folder without the trailing slash that Path() has. For example, "/tmp/p/" is
  // expected as "/tmp/p" followed by a newline.
  EXPECT_EQ(program.Read("generator-ran"),
            program.Path().substr(0, program.Path().size() - 1) + "\n");
  // With a generator present, no notice window may remain open.
  for (QWidget *w : QApplication::topLevelWidgets())
    EXPECT_EQ(qobject_cast<TNoSkinGenForm *>(w), nullptr) << "no notice";
  // "Download New Skin" starts the Download Assistant.
  ran.clear();
  // Exactly one start is expected from "Download New Skin".
  menu->findChild<QAction *>("actDownloadNewSkin")->trigger();
  EXPECT_EQ(ran.size(), 1u);
}

} // namespace
