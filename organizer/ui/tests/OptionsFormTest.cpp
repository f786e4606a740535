// The Options dialog on a real program directory (the default skin, a copy of
// it under another name, a damaged skin) with the settings in a private
// registry store: its pages as they open, the skin list's preview, deletion
// rules and re-reading, OK applying every setting in its order through the
// commands handed in, Cancel applying nothing, and a skin that cannot load.
#include "organizer/ui/OptionsForm.h"

#include "foundation/QVHost.h"
#include "foundation/QVSysUtils.h"
#include "organizer/core/LinkOpener.h"
#include "organizer/core/Settings.h"
#include "skin/qt/QVBookPreview.h"
#include "skin/qt/QVSkin.h"
#include "skin/qt/QVSkinLoad.h"
#include "testsupport/QtTestApp.h"
#include "testsupport/TestSupport.h"
#include "testsupport/WidgetSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Fixture: a temporary program directory holding three readable copies of the default skin, a file
// with only a skin signature, and a file that is not a skin. Every host message box is captured
// rather than shown, and Make builds the dialog under test against these members.
class OptionsFormTest : public ::testing::Test {
protected:
  OptionsFormTest() {
    // The copies are named default.pwr, Blue.pwr and autumn.pwr; the capital in Blue.pwr lets
    // tests check that the in-use skin is matched regardless of case and that the list sorts
    // without regard to case (autumn, Blue, broken, default).
    fs::copy_file(std::string(QV_DEFAULT_SKIN_DIR) + "/default.pwr", program.File("default.pwr"));
    fs::copy_file(std::string(QV_DEFAULT_SKIN_DIR) + "/default.pwr", program.File("Blue.pwr"));
    fs::copy_file(std::string(QV_DEFAULT_SKIN_DIR) + "/default.pwr", program.File("autumn.pwr"));
    // The right signature and nothing else: the cover cannot be read.
    program.Write("broken.pwr", std::string("\x0B\x00\x51\x56", 4) + "junk");
    // notes.dat has another extension and never appears in the expected skin lists, so the list
    // leaves such files out.
    program.Write("notes.dat", "not a skin");
    // Each message box is recorded as its text, its icon and the index of its preselected button,
    // and it returns answer, which tests set to mrYes or mrNo before the key press that raises it.
    Host().MessageDialog = [this](const std::string &message, const std::string &, int icon,
                                  const TQVMsgButtons &, int defaultIndex) {
      messages.push_back(message);
      icons.push_back(icon);
      defaults.push_back(defaultIndex);
      return answer;
    };
  }

  // The dialog with every command recorded in log; loads of a skin go to
  // real stand-ins of the two windows.
  TOptionsForm &Make() {
    TOptionsActions a;
    a.Settings = &settings;
    a.ProgramDir = program.Path();
    a.Links = &links;
    // record builds a command that only logs its name, for commands whose effects the tests check
    // through the log order alone.
    const auto record = [this](const char *name) { return [this, name] { log.push_back(name); }; };
    // Each toggle flips its setting as the real command would, so the form's later work and the
    // written registry see the new value.
    a.ToggleShowHint = [this] {
      log.push_back("ToggleShowHint");
      settings.ShowHint = !settings.ShowHint;
    };
    a.ToggleStartup = [this] {
      log.push_back("ToggleStartup");
      settings.AutoRun = !settings.AutoRun;
    };
    a.ToggleWordWrap = [this] {
      log.push_back("ToggleWordWrap");
      settings.WordWrap = !settings.WordWrap;
    };
    a.Toggle24Hours = [this] {
      log.push_back("Toggle24Hours");
      settings.Hours24 = !settings.Hours24;
    };
    // ApplyToBook logs the values it reads at the moment it runs, which shows whether it ran
    // before or after the form copied new values into settings.
    a.ApplyToBook = [this] {
      log.push_back("ApplyToBook font=" + settings.REFont.Name +
                    " delete=" + std::to_string(settings.DeleteConfirmation) +
                    " firstDay=" + std::to_string(settings.FirstDay));
    };
    a.ApplyLogo = record("ApplyLogo");
    a.LoadBookSkin = [this](const std::string &file) {
      log.push_back("LoadBookSkin " + file);
      TMainSkinResult result;
      return LoadMainSkin(&book, program.Path(), file, result);
    };
    a.LoadClockSkin = [this](const std::string &file) {
      log.push_back("LoadClockSkin " + file);
      // clockFails forces the clock part to fail after a successful book load, letting a test
      // reach the error from the second of the two loads.
      if (clockFails) return false;
      TClockSkinResult result;
      return LoadClockSkin(&clock, program.Path(), file, AppSkin(), result);
    };
    a.SkinChanged = record("SkinChanged");
    a.RunSkinGenerator = record("RunSkinGenerator");
    a.StartDownloadAssistant = record("StartDownloadAssistant");
    // Every file prompt logs its caption and returns chosenFile, which is empty unless the test
    // sets it.
    a.AskProgramFile = [this](const std::string &caption) {
      log.push_back("Ask " + caption);
      return chosenFile;
    };
    // With no chosenFont the font dialog counts as cancelled, and the form's font stays as it was.
    a.AskFont = [this](QFont &font) {
      if (!chosenFont) return false;
      font = *chosenFont;
      return true;
    };
    // The form is held through a QPointer, so a test can watch it delete itself on close, and the
    // destructor deletes it only while it still exists.
    form = new TOptionsForm(std::move(a));
    form->show();
    return *form;
  }
  // Looks up a child of the form by object name, recording a failure that names it when no such
  // child exists.
  template <class T> T *Child(const char *name) {
    T *w = form->findChild<T *>(name);
    EXPECT_NE(w, nullptr) << name;
    return w;
  }
  QListWidget &Skins() { return *Child<QListWidget>("SkinList"); }
  std::vector<std::string> SkinNames() {
    std::vector<std::string> names;
    for (int i = 0; i < Skins().count(); ++i)
      names.push_back(Skins().item(i)->text().toStdString());
    return names;
  }
  // Selects the one item whose text equals skin exactly; an ASSERT inside a void helper ends only
  // the helper, not the calling test.
  void Choose(const char *skin) {
    const auto found = Skins().findItems(skin, Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1) << skin;
    Skins().setCurrentItem(found.first());
  }
  // The preview label's current pixmap as an image; a cleared label gives a null image.
  QImage Preview() { return Child<QLabel>("SkinPreview")->pixmap().toImage(); }
  void Click(const char *button) { Child<QPushButton>(button)->click(); }

  PrivateHome home;
  TQVHostRestorer restore;
  TempDir program;
  TPwSettings settings{program.Path()};
  std::vector<std::string> opened;
  // The link opener's two launchers record what they are given instead of starting anything: a
  // program with its first argument, or "open" with a target.
  TPwLinkOpener links{
      &settings, TPwProgramStarter{[this](const std::string &p, const std::vector<std::string> &a) {
                                     opened.push_back(p + " " + a.at(0));
                                     return true;
                                   },
                                   [this](const std::string &target) {
                                     opened.push_back("open " + target);
                                     return true;
                                   }}};
  TQVBookPreview book;
  TQVClockPreview clock;
  bool clockFails = false;
  std::vector<std::string> log, messages;
  std::vector<int> icons, defaults;
  // The value every captured message box returns; mrYes unless a test changes it.
  int answer = mrYes;
  std::string chosenFile;
  std::optional<QFont> chosenFont;
  QPointer<TOptionsForm> form;

  // A form that already deleted itself leaves the QPointer null, so nothing is deleted twice.
  ~OptionsFormTest() override { delete form.data(); }
};

TEST_F(OptionsFormTest, OpensOnPreferencesWithEveryControlFromTheSettings) {
  // Every setting is set before Make, so each control's initial state can be checked against what
  // settings held.
  settings.ShowHint = false;
  settings.AutoRun = true;
  settings.Hours24 = false;
  settings.DeleteConfirmation = false;
  settings.WordWrap = true;
  settings.FirstDay = 2;
  settings.WeekNumbers = true;
  settings.DiarySortAsc = false;
  // A lower-case name against the file Blue.pwr checks that the in-use skin is found regardless of
  // case.
  settings.Skin = "blue.PWR";
  settings.LaunchCalc = "/usr/bin/some-calculator";
  settings.REFont.Name = "DejaVu Serif";
  settings.REFont.Size = 14;
  settings.REFont.Style = fsItalic;
  TOptionsForm &f = Make();
  EXPECT_EQ(f.windowTitle().toStdString(), "Options");
  auto *pages = Child<QTabWidget>("Pages");
  ASSERT_EQ(pages->count(), 4);
  EXPECT_EQ(pages->currentIndex(), 0);
  std::string titles;
  for (int i = 0; i < pages->count(); ++i)
    titles += pages->tabText(i).toStdString() + "|";
  EXPECT_EQ(titles, "Preferences|Design|Diary|Quick Launch|");
  EXPECT_EQ(Child<QPushButton>("OK")->text().toStdString(), "OK");
  EXPECT_EQ(Child<QPushButton>("Cancel")->text().toStdString(), "Cancel");

  auto *sample = Child<QLabel>("Sample");
  EXPECT_EQ(sample->text().toStdString(), "This is default text style");
  EXPECT_EQ(sample->font().family().toStdString(), "DejaVu Serif");
  EXPECT_EQ(sample->font().pointSize(), 14);
  EXPECT_TRUE(sample->font().italic());
  struct Box {
    const char *name, *text;
    bool checked;
  };
  for (const Box &b :
       {Box{"ShowHints", "Show Hints", false}, Box{"RunAtStartup", "Run at Startup", true},
        Box{"Hours24", "24 Hour Clock Display", false},
        Box{"DeleteConfirmation", "Delete Confirmation", false}, Box{"WordWrap", "Word Wrap", true},
        Box{"WeekNumbers", "Show Week Numbers", true}}) {
    auto *box = Child<QCheckBox>(b.name);
    EXPECT_EQ(box->text().toStdString(), b.text);
    EXPECT_EQ(box->isChecked(), b.checked) << b.name;
  }
  auto *firstDay = Child<QComboBox>("FirstDay");
  ASSERT_EQ(firstDay->count(), 8);
  EXPECT_EQ(firstDay->itemText(0).toStdString(), "Monday");
  EXPECT_EQ(firstDay->itemText(7).toStdString(), "System default");
  // FirstDay is the combo index itself: 2 selects the third day, and index 7 is System default.
  EXPECT_EQ(firstDay->currentIndex(), 2);
  EXPECT_TRUE(Child<QRadioButton>("Descending")->isChecked());
  EXPECT_EQ(Child<QLineEdit>("LaunchCalc")->text().toStdString(), "/usr/bin/some-calculator");

  // The skin in use is chosen (its name's case may differ) and previewed.
  EXPECT_EQ(SkinNames(),
            (std::vector<std::string>{"autumn.pwr", "Blue.pwr", "broken.pwr", "default.pwr"}));
  EXPECT_EQ(f.ChosenSkin(), "Blue.pwr");
  // A preview height of 240 is half the cover's own height of 480.
  EXPECT_EQ(Preview().height(), 240) << "the cover at half its size";

  const char *shots[] = {"options-preferences", "options-design", "options-diary",
                         "options-quicklaunch"};
  for (int i = 0; i < 4; ++i) {
    // Each page is made current and its events settled before the screenshot, so the page is
    // painted.
    pages->setCurrentIndex(i);
    Settle();
    EXPECT_TRUE(WriteScreenshot(f, shots[i]));
  }
}

// The preview follows the list; a skin whose cover cannot be read leaves it.
TEST_F(OptionsFormTest, ChoosingASkinPreviewsItsCover) {
  // An empty .pwr file joins the list but, like broken.pwr, has no cover that can be read.
  program.Write("plain.pwr", "");
  Make();
  const QImage shown = Preview();
  ASSERT_FALSE(shown.isNull());
  Choose("broken.pwr");
  EXPECT_EQ(Preview(), shown);
  Choose("plain.pwr");
  EXPECT_EQ(Preview(), shown);
  // A readable skin shows its cover again.
  Child<QLabel>("SkinPreview")->clear();
  Choose("autumn.pwr");
  // autumn.pwr is a copy of default.pwr, so its cover equals the one first shown.
  EXPECT_EQ(Preview(), shown) << "the same cover as the default skin's";
  EXPECT_TRUE(messages.empty());
}

TEST_F(OptionsFormTest, TheDeleteKeyFollowsItsRules) {
  // The lower-case name again marks Blue.pwr as the skin in use.
  settings.Skin = "blue.pwr";
  struct Case {
    const char *name, *skin;
    int answer;
    std::string message;
    bool deleted;
    const char *chosenAfter;
  };
  // The cases run in order against one dialog, each on the list the one before left. After
  // autumn.pwr goes, Blue.pwr moves to row 0; the list is then Blue, broken, default, and deleting
  // broken.pwr at row 1 puts default.pwr there.
  const Case cases[] = {
      {"the default skin is refused", "default.pwr", mrYes,
       "You cannot delete default Penwick skin!", false, "default.pwr"},
      {"the skin in use is refused", "Blue.pwr", mrYes,
       "You cannot delete Penwick skin that is currently in use!", false, "Blue.pwr"},
      {"No keeps the skin", "autumn.pwr", mrNo, "Are you sure you want to delete selected skin?",
       false, "autumn.pwr"},
      {"Yes deletes it; the next takes its place", "autumn.pwr", mrYes,
       "Are you sure you want to delete selected skin?", true, "Blue.pwr"},
      {"a middle one deleted: the next takes its place", "broken.pwr", mrYes,
       "Are you sure you want to delete selected skin?", true, "default.pwr"},
  };
  Make();
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    messages.clear();
    icons.clear();
    defaults.clear();
    Choose(c.skin);
    answer = c.answer;
    // Each press of Delete raises exactly one message, either a refusal or the confirmation
    // question.
    QTest::keyClick(&Skins(), Qt::Key_Delete);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], c.message);
    // Only the confirmation question carries the question icon and preselects No; refusals are
    // checked by their text alone.
    if (c.message.rfind("Are you", 0) == 0) {
      EXPECT_EQ(icons[0], mtQuestion);
      EXPECT_EQ(defaults[0], 1) << "No is preselected";
    }
    EXPECT_EQ(fs::exists(program.File(c.skin)), !c.deleted);
    EXPECT_EQ(Skins().findItems(c.skin, Qt::MatchExactly).size(), c.deleted ? 0 : 1);
    EXPECT_EQ(form->ChosenSkin(), c.chosenAfter);
  }
  EXPECT_EQ(SkinNames(), (std::vector<std::string>{"Blue.pwr", "default.pwr"}));
}

TEST_F(OptionsFormTest, DeletingTakesTheItemAtTheSamePlaceOrTheLast) {
  // zebra.pwr sorts last, so the two deletions cover the first row and the last row. After autumn
  // goes the list is Blue, broken, default, zebra; deleting zebra at row 3 leaves default at row 2
  // as the last row.
  program.Write("zebra.pwr", "");
  Make();
  Choose("autumn.pwr"); // row 0
  QTest::keyClick(&Skins(), Qt::Key_Delete);
  EXPECT_EQ(form->ChosenSkin(), "Blue.pwr") << "the item now at row 0";
  Choose("zebra.pwr"); // the last row
  QTest::keyClick(&Skins(), Qt::Key_Delete);
  EXPECT_EQ(form->ChosenSkin(), "default.pwr") << "the new last row";
  // A modifier makes it another key.
  Choose("broken.pwr");
  messages.clear();
  // Shift+Delete must neither ask nor delete.
  QTest::keyClick(&Skins(), Qt::Key_Delete, Qt::ShiftModifier);
  EXPECT_TRUE(messages.empty());
  EXPECT_TRUE(fs::exists(program.File("broken.pwr")));
}

TEST_F(OptionsFormTest, ASkinThatCannotBeDeletedSaysSo) {
  Make();
  Choose("autumn.pwr");
  fs::remove(program.File("autumn.pwr")); // gone behind the dialog's back
  QTest::keyClick(&Skins(), Qt::Key_Delete);
  // Two messages come out: the confirmation, answered Yes, then the failure report, while the item
  // stays listed and chosen.
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[1], "Unable to delete autumn.pwr");
  EXPECT_EQ(form->ChosenSkin(), "autumn.pwr");
}

TEST_F(OptionsFormTest, TheListIsReadAgainWhenTheProgramIsActiveAgain) {
  // autumn.pwr is the skin in use while broken.pwr is selected, so the re-read must return the
  // selection to the skin in use.
  settings.Skin = "autumn.pwr";
  Make();
  Choose("broken.pwr");
  fs::copy_file(program.File("default.pwr"), program.File("generated.pwr"));
  // Going inactive must not re-read the directory; the copied generated.pwr stays out of the list
  // until the program is active again.
  emit qApp->applicationStateChanged(Qt::ApplicationInactive);
  EXPECT_EQ(SkinNames().size(), 4u) << "not while inactive";
  emit qApp->applicationStateChanged(Qt::ApplicationActive);
  EXPECT_EQ(SkinNames(), (std::vector<std::string>{"autumn.pwr", "Blue.pwr", "broken.pwr",
                                                   "default.pwr", "generated.pwr"}));
  EXPECT_EQ(form->ChosenSkin(), "autumn.pwr") << "the skin in use again";
}

// Every control changed, then OK: the order of the commands, the settings and
// the registry.
TEST_F(OptionsFormTest, OkAppliesEverySettingInItsOrderAndWritesThem) {
  // The settings are written before the dialog opens, so the later read-back reflects OK's writes
  // over a known starting point.
  settings.WriteAll();
  Make();
  chosenFont = QFont("DejaVu Sans Mono", 13);
  chosenFont->setBold(true);
  // ChangeStyle gets chosenFont through AskFont, and the sample shows the new font at once, before
  // OK.
  Click("ChangeStyle");
  EXPECT_EQ(Child<QLabel>("Sample")->font().family().toStdString(), "DejaVu Sans Mono");
  // Each click flips its box from the value read from settings.
  for (const char *box :
       {"ShowHints", "RunAtStartup", "Hours24", "DeleteConfirmation", "WordWrap", "WeekNumbers"})
    Child<QCheckBox>(box)->click();
  // Index 0 (Monday) replaces the FirstDay read from settings, which the log's first ApplyToBook
  // shows as 7.
  Child<QComboBox>("FirstDay")->setCurrentIndex(0);
  Child<QRadioButton>("Descending")->click();
  chosenFile = "/opt/tools/dialer";
  // BrowseDial asks with the caption Browse, the log's first entry, and puts chosenFile into the
  // dial field.
  Click("BrowseDial");
  Child<QLineEdit>("LaunchExplore")->setText("/srv/files");
  form->InternetSettings()->SetChoices("/opt/web/browser", "/opt/mail/mailer");
  Choose("Blue.pwr");
  Click("OK");

  // The log fixes the order. A first ApplyToBook already has the new font but the old delete and
  // first-day values. Then come the toggles for the changed boxes, the logo, and a second
  // ApplyToBook with all the new values. Both skin loads come before SkinChanged.
  // DeleteConfirmation and WeekNumbers run no command of their own.
  EXPECT_EQ(log, (std::vector<std::string>{
                     "Ask Browse",
                     "ApplyToBook font=DejaVu Sans Mono delete=1 firstDay=7",
                     "ToggleShowHint",
                     "ToggleStartup",
                     "ToggleWordWrap",
                     "Toggle24Hours",
                     "ApplyLogo",
                     "ApplyToBook font=DejaVu Sans Mono delete=0 firstDay=0",
                     "LoadBookSkin Blue.pwr",
                     "LoadClockSkin Blue.pwr",
                     "SkinChanged",
                 }));
  EXPECT_TRUE(messages.empty());
  // A second settings object reads the registry back, so these checks see what was written rather
  // than the live object.
  TPwSettings stored(program.Path());
  stored.ReadAll();
  EXPECT_EQ(stored.REFont.Name, "DejaVu Sans Mono");
  EXPECT_EQ(stored.REFont.Size, 13);
  // Bold alone is stored as fsBold; size and family come from the chosen font.
  EXPECT_EQ(stored.REFont.Style, unsigned(fsBold));
  EXPECT_FALSE(stored.ShowHint);
  EXPECT_TRUE(stored.AutoRun);
  EXPECT_FALSE(stored.Hours24);
  EXPECT_FALSE(stored.DeleteConfirmation);
  EXPECT_FALSE(stored.WordWrap);
  EXPECT_TRUE(stored.WeekNumbers);
  EXPECT_EQ(stored.FirstDay, 0);
  EXPECT_FALSE(stored.DiarySortAsc);
  EXPECT_EQ(stored.LaunchDial, "/opt/tools/dialer");
  EXPECT_EQ(stored.LaunchExplore, "/srv/files");
  EXPECT_EQ(stored.DefaultBrowser, "/opt/web/browser");
  EXPECT_EQ(stored.DefaultMail, "/opt/mail/mailer");
  EXPECT_EQ(stored.Skin, "Blue.pwr");
  // Pending events are processed, after which the form must be gone.
  Settle();
  EXPECT_TRUE(form.isNull()) << "the dialog deletes itself when it closes";
}

TEST_F(OptionsFormTest, UnchangedBoxesRunNoCommandAndTheSameSkinLoadsNothing) {
  Make();
  Click("OK");
  // With nothing changed, no toggle and no skin load runs, yet ApplyToBook still runs twice and
  // ApplyLogo once.
  EXPECT_EQ(log,
            (std::vector<std::string>{
                "ApplyToBook font=" + settings.REFont.Name + " delete=1 firstDay=7", "ApplyLogo",
                "ApplyToBook font=" + settings.REFont.Name + " delete=1 firstDay=7"}));
}

// Cancel after another browser was chosen and confirmed in the Internet
// Settings: nothing applied, nothing written.
TEST_F(OptionsFormTest, CancelAppliesNothingTheInternetSettingsIncluded) {
  settings.DefaultBrowser = "/usr/bin/firefox";
  settings.WriteAll();
  Make();
  chosenFile = "/opt/other/browser";
  // The sub-dialog's clicks are queued on a zero timer, so they run once the Internet Settings
  // dialog is open inside the button's click.
  QTimer::singleShot(0, [this] {
    TDefBMForm *dialog = form->InternetSettings();
    dialog->findChild<QPushButton *>("FindBrowser")->click();
    dialog->findChild<QPushButton *>("DefBMOK")->click();
  });
  Click("InternetSettingsButton");
  // The confirmed browser is held by the sub-dialog; Cancel on the options form must leave both
  // settings and registry as they were.
  EXPECT_EQ(form->InternetSettings()->Browser(), "/opt/other/browser");
  Child<QCheckBox>("Hours24")->click();
  Choose("Blue.pwr");
  Click("Cancel");
  EXPECT_EQ(log, (std::vector<std::string>{"Ask Find Browser"}));
  EXPECT_EQ(settings.DefaultBrowser, "/usr/bin/firefox");
  EXPECT_TRUE(settings.Hours24);
  // The skin stays the one from settings, default.pwr, although Blue.pwr was chosen.
  EXPECT_EQ(settings.Skin, "default.pwr");
  TPwSettings stored(program.Path());
  stored.ReadAll();
  EXPECT_EQ(stored.DefaultBrowser, "/usr/bin/firefox");
}

// The Internet Settings not confirmed: their fields go back to the settings.
TEST_F(OptionsFormTest, InternetSettingsCancelledShowTheSettingsAgain) {
  settings.DefaultMail = "/usr/bin/mutt";
  Make();
  QTimer::singleShot(0, [this] {
    TDefBMForm *dialog = form->InternetSettings();
    // MailAutomatic empties the mail field inside the sub-dialog; that dialog's Cancel must then
    // restore the field from settings.
    dialog->findChild<QPushButton *>("MailAutomatic")->click();
    EXPECT_EQ(dialog->Mail(), "");
    dialog->findChild<QPushButton *>("DefBMCancel")->click();
  });
  Click("InternetSettingsButton");
  EXPECT_EQ(form->InternetSettings()->Mail(), "/usr/bin/mutt");
  Click("OK");
  EXPECT_EQ(settings.DefaultMail, "/usr/bin/mutt");
}

TEST_F(OptionsFormTest, ACorruptSkinShowsTheErrorAndKeepsTheOldSkin) {
  struct Case {
    const char *name, *skin;
    bool clockFails;
    std::vector<std::string> loads;
  };
  // In the first case the book load fails and the clock load never runs; in the second the book
  // load succeeds and only the clock fails. Either way one error names the skin's path, and the
  // old skin is kept in settings and registry.
  const Case cases[] = {
      {"the book's part fails", "broken.pwr", false, {"LoadBookSkin broken.pwr"}},
      {"only the clock's part fails",
       "autumn.pwr",
       true,
       {"LoadBookSkin autumn.pwr", "LoadClockSkin autumn.pwr"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    log.clear();
    messages.clear();
    icons.clear();
    clockFails = c.clockFails;
    // A new form is built each round; the previous one closed on OK and was removed by the Settle
    // at the end of the loop.
    Make();
    Choose(c.skin);
    Click("OK");
    std::vector<std::string> loads;
    // Only log lines containing "Skin" are kept, which picks out the loads, and SkinChanged too,
    // so its absence is also checked.
    for (const std::string &line : log)
      if (line.find("Skin") != std::string::npos) loads.push_back(line);
    EXPECT_EQ(loads, c.loads);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "Invalid skin version " + program.Path() + c.skin + ".");
    EXPECT_EQ(icons[0], mtError);
    EXPECT_EQ(settings.Skin, "default.pwr");
    TPwSettings stored(program.Path());
    stored.ReadAll();
    EXPECT_EQ(stored.Skin, "default.pwr") << "the settings were written with the old skin";
    Settle();
  }
}

// Both Design page buttons only run their commands, in click order.
TEST_F(OptionsFormTest, TheDesignPagesButtonsStartTheGeneratorAndTheDownloadAssistant) {
  Make();
  Click("GenerateSkin");
  Click("DownloadSkin");
  EXPECT_EQ(log, (std::vector<std::string>{"RunSkinGenerator", "StartDownloadAssistant"}));
}

} // namespace
