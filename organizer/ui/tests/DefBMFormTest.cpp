// The Internet Settings dialog: what it shows for no choice and for a long
// path, finding and clearing programs, and "Test" opening through the link
// opener with the dialog's choices, not the settings'.
#include "organizer/ui/DefBMForm.h"

#include "organizer/core/LinkOpener.h"
#include "organizer/core/Settings.h"
#include "testsupport/QtTestApp.h"
#include "testsupport/WidgetSupport.h"

#include <QLabel>
#include <QPushButton>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct TDefBM {
  TPwSettings settings{"/opt/penwick/"};
  std::vector<std::string> started;
  TPwLinkOpener links{
      &settings, TPwProgramStarter{[this](const std::string &p, const std::vector<std::string> &a) {
                                     // Only the first argument is recorded, and `at(0)` throws if
                                     // the opener passes none. A browser launch therefore reads as
                                     // "<program> <link>".
                                     started.push_back(p + " " + a.at(0));
                                     return true;
                                   },
                                   [this](const std::string &target) {
                                     // This second callback is what the opener takes when no
                                     // program is chosen, so a choice left on "Automatic Settings"
                                     // shows up here as "desktop <target>".
                                     started.push_back("desktop " + target);
                                     return true;
                                   }}};
  // The path the find prompt returns. The test sets it before each click, and an empty answer
  // stands for a cancelled prompt.
  std::string answer;
  // The dialog reaches the settings only through `links`. Its prompt records the caption it was
  // asked with, so a test can see which button asked.
  TDefBMForm form{&links, [this](const std::string &caption) {
                    started.push_back("asked " + caption);
                    return answer;
                  }};
  // `findChild` gives null for a name the form lacks, so every name passed here must be one the
  // form really creates.
  QLabel &Path(const char *name) { return *form.findChild<QLabel *>(name); }
  void Click(const char *name) { form.findChild<QPushButton *>(name)->click(); }
};

TEST(DefBMForm, ShowsAutomaticSettingsOrThePathShortened) {
  TDefBM d;
  EXPECT_EQ(d.form.windowTitle().toStdString(), "Internet Settings");
  EXPECT_EQ(d.Path("BrowserPath").text().toStdString(), "Automatic Settings");
  EXPECT_EQ(d.Path("MailPath").text().toStdString(), "Automatic Settings");
  // The 200 characters make the path far wider than 320 pixels. The label must shorten it from the
  // front, keeping "/bin/browser", and the tooltip keeps the whole path.
  const std::string longPath = "/opt/" + std::string(200, 'x') + "/bin/browser";
  d.form.SetChoices(longPath, "/usr/bin/thunderbird");
  const QLabel &browser = d.Path("BrowserPath");
  EXPECT_LE(browser.fontMetrics().horizontalAdvance(browser.text()), 320);
  EXPECT_TRUE(browser.text().endsWith("/bin/browser"));
  EXPECT_EQ(browser.toolTip().toStdString(), longPath);
  EXPECT_EQ(d.Path("MailPath").text().toStdString(), "/usr/bin/thunderbird");
  d.form.show();
  Settle();
  EXPECT_TRUE(WriteScreenshot(d.form, "internet-settings"));
}

TEST(DefBMForm, FindAndUseAutomaticSettingsChangeOnlyTheDialogsChoice) {
  TDefBM d;
  d.settings.DefaultBrowser = "/usr/bin/firefox";
  // The dialog starts from the settings' browser. The finds and "BrowserAutomatic" below change
  // only the dialog's copy, which is why the settings still hold the old value at the end.
  d.form.SetChoices(d.settings.DefaultBrowser, "");
  d.answer = "/opt/web/browser";
  d.Click("FindBrowser");
  d.answer = "";
  d.Click("FindMail"); // cancelled
  EXPECT_EQ(d.form.Browser(), "/opt/web/browser");
  EXPECT_EQ(d.form.Mail(), "");
  d.answer = "/opt/mail/mailer";
  d.Click("FindMail");
  EXPECT_EQ(d.form.Mail(), "/opt/mail/mailer");
  d.Click("BrowserAutomatic");
  EXPECT_EQ(d.form.Browser(), "");
  EXPECT_EQ(d.Path("BrowserPath").text().toStdString(), "Automatic Settings");
  EXPECT_EQ(d.settings.DefaultBrowser, "/usr/bin/firefox") << "the settings are the Options'";
  // Three prompts: one for the browser, then the cancelled mail find and the accepted one. No find
  // starts a program.
  EXPECT_EQ(d.started, (std::vector<std::string>{"asked Find Browser", "asked Find Mailer",
                                                 "asked Find Mailer"}));
}

TEST(DefBMForm, TestOpensTheMakersPagesWithTheChosenPrograms) {
  TDefBM d;
  d.settings.DefaultBrowser = "/usr/bin/firefox";
  d.settings.DefaultMail = "/usr/bin/evolution";
  // The settings name other programs. The browser test must use the dialog's choice, and the empty
  // mail choice must go to the desktop handler, not to the mail program in the settings.
  d.form.SetChoices("/opt/web/browser", "");
  d.Click("TestBrowser");
  d.Click("TestMail");
  EXPECT_EQ(d.started, (std::vector<std::string>{"/opt/web/browser http://www.quorvane.com",
                                                 "desktop mailto:support@quorvane.com"}));
}

} // namespace
