// The one link opener: the browser and mail programs of the settings (or the
// desktop's handler), the alias table, files and skin links, and what a
// failure says.
#include "organizer/core/LinkOpener.h"

#include "foundation/QVHost.h"
#include "organizer/core/Settings.h"
#include "testsupport/TestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

namespace {

// Tests TPwLinkOpener with a recording starter. Run records "run path args" and Open records "open
// target", and both return the fixture's works flag, so a test can make every start fail. The
// host's message dialog is swapped for a recorder of each message and cleared in the destructor,
// so later tests see no leftover hook. Settings fields for the browser, mailer and dialer are
// changed after an opener is built, and its behaviour follows them, so the opener reads the
// settings on each call.
class LinkOpenerTest : public ::testing::Test {
protected:
  LinkOpenerTest() : settings(program.Path()) {
    starter.Run = [this](const std::string &path, const std::vector<std::string> &args) {
      std::string line = "run " + path;
      for (const std::string &a : args)
        line += " " + a;
      started.push_back(line);
      return works;
    };
    starter.Open = [this](const std::string &target) {
      started.push_back("open " + target);
      return works;
    };
    Host().MessageDialog = [this](const std::string &message, const std::string &, int,
                                  const TQVMsgButtons &, int) {
      messages.push_back(message);
      return 0;
    };
  }
  ~LinkOpenerTest() override { Host().MessageDialog = nullptr; }

  TempDir program;
  TPwSettings settings;
  TPwProgramStarter starter;
  std::vector<std::string> started, messages;
  bool works = true;
};

TEST_F(LinkOpenerTest, LinksGoToTheProgramsOfTheSettings) {
  struct Case {
    const char *name, *browser, *mail, *link, *expected;
  };
  // An empty browser or mailer falls back to the desktop's Open. Mail links are recognised
  // whatever the case of mailto, and go to the mailer rather than the browser. A link that merely
  // contains mailto, as in angle brackets, is opened by the desktop even with a browser chosen.
  // Alias lookup ignores case but needs the whole link: the upper-case form is replaced, the
  // longer path is not.
  const Case cases[] = {
      {"address, desktop's browser", "", "", "http://example.org/", "open http://example.org/"},
      {"address, chosen browser", "/usr/bin/firefox", "", "http://example.org/",
       "run /usr/bin/firefox http://example.org/"},
      {"mail, desktop's mailer", "", "", "mailto:ann@example.org", "open mailto:ann@example.org"},
      {"mail, chosen mailer", "/usr/bin/firefox", "/usr/bin/thunderbird", "MAILTO:bob@example.org",
       "run /usr/bin/thunderbird MAILTO:bob@example.org"},
      {"mailto inside the link", "/usr/bin/firefox", "", "<mailto:eve@example.org>",
       "open <mailto:eve@example.org>"},
      {"aliased address", "", "", "HTTP://WWW.QUORVANE.COM/", "open http://q.example/mark?pw"},
      {"address not aliased", "", "", "http://www.quorvane.com/x",
       "open http://www.quorvane.com/x"},
  };
  // Each alias entry is written as the link, "=", then its replacement.
  const TPwLinkOpener links(&settings, starter,
                            {"http://www.quorvane.com/=http://q.example/mark?pw"});
  for (const Case &c : cases) {
    settings.DefaultBrowser = c.browser;
    settings.DefaultMail = c.mail;
    started.clear();
    EXPECT_TRUE(links.OpenLink(c.link)) << c.name;
    EXPECT_EQ(started, std::vector<std::string>{c.expected}) << c.name;
  }
  EXPECT_TRUE(messages.empty());
}

// A bare address gets mailto: prepended, a prefixed one is not doubled, and a file goes to the
// desktop's handler even with a browser chosen.
TEST_F(LinkOpenerTest, MailAddressesGetOnePrefixAndFilesTheDesktopsHandler) {
  settings.DefaultBrowser = "/usr/bin/firefox";
  const TPwLinkOpener links(&settings, starter);
  links.SendMail("ann@example.org");
  links.SendMail("mailto:bob@example.org");
  links.OpenFile("/tmp/cover.mht");
  EXPECT_EQ(started,
            (std::vector<std::string>{"open mailto:ann@example.org", "open mailto:bob@example.org",
                                      "open /tmp/cover.mht"}));
}

// With no browser set, web and mail links open through the desktop. An executable program link is
// run, with any extra text after it. A file that is not executable is opened instead. Kind None
// returns false and records nothing.
TEST_F(LinkOpenerTest, SkinLinksByKind) {
  program.Write("tool", "#!/bin/sh\n");
  ASSERT_EQ(::chmod((program.Path() + "tool").c_str(), 0755), 0);
  const TPwLinkOpener links(&settings, starter);
  links.RunMapLink(kPwLinkWeb, "http://a.example/", "");
  links.RunMapLink(kPwLinkMail, "ann@example.org", "");
  links.RunMapLink(kPwLinkProgram, program.Path() + "tool", "");
  links.RunMapLink(kPwLinkProgram, program.Path() + "tool", "--flag");
  links.RunMapLink(kPwLinkProgram, "/tmp/readme.txt", "");
  EXPECT_FALSE(links.RunMapLink(kPwLinkNone, "http://b.example/", ""));
  EXPECT_EQ(started, (std::vector<std::string>{
                         "open http://a.example/", "open mailto:ann@example.org",
                         "run " + program.Path() + "tool", "run " + program.Path() + "tool --flag",
                         "open /tmp/readme.txt"}));
}

// Letters become their phone keypad digits, while Q and Z stay as they are in either case and
// every other character passes through.
TEST(KeypadNumber, LettersBecomeTheirKeysDigits) {
  const std::pair<const char *, const char *> cases[] = {
      {"Call ABC-DEF", "2255 222-333"},
      {"abcdefghijklmnoprstuvwxy", "222333444555666777888999"},
      {"QZqz 0-9 +()", "QZqz 0-9 +()"},
      {"", ""},
  };
  for (const auto &[text, number] : cases)
    EXPECT_EQ(KeypadNumber(text), number) << text;
}

// An empty LaunchDial, or one naming a program that is not there, goes to the desktop. The text is
// turned into keypad digits and loses its spaces before tel: is prefixed, so "Call ABC-DEF"
// becomes tel:2255222-333. Empty text still dials plain tel:.
TEST_F(LinkOpenerTest, DialingGoesToTheDialerOfTheSettingsOrTheDesktop) {
  program.Write("dialer", "#!/bin/sh\n");
  ASSERT_EQ(::chmod((program.Path() + "dialer").c_str(), 0755), 0);
  const TPwLinkOpener links(&settings, starter);
  settings.LaunchDial = "";
  links.Dial("Call ABC-DEF");
  settings.LaunchDial = program.Path() + "dialer";
  links.Dial("555 0199");
  settings.LaunchDial = program.Path() + "not-there";
  links.Dial("");
  EXPECT_EQ(started, (std::vector<std::string>{"open tel:2255222-333",
                                               "run " + program.Path() + "dialer tel:5550199",
                                               "open tel:"}));
}

// With every start failing, addresses and mail each show a message naming what failed, while a
// failed file open shows none, so exactly two messages appear.
TEST_F(LinkOpenerTest, AFailureSaysWhatCouldNotBeOpened) {
  works = false;
  const TPwLinkOpener links(&settings, starter);
  EXPECT_FALSE(links.OpenAddress("http://example.org/"));
  EXPECT_FALSE(links.SendMail("ann@example.org"));
  EXPECT_FALSE(links.OpenFile("/tmp/x"));
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_NE(messages[0].find("http://example.org/"), std::string::npos) << messages[0];
  EXPECT_NE(messages[1].find("ann@example.org"), std::string::npos) << messages[1];
}

} // namespace
