// The organizer's one way to open what the user clicks: web addresses in the
// browser and mail addresses with the mail program chosen in the settings
// ("DefaultBrowser", "DefaultMail"; the desktop's handler when empty), files
// with the desktop's handler, and the program links of skins. The book's
// editors, the alarm and skin notes, the cover links and the logo all open
// through it, so a changed setting applies everywhere at once.
#pragma once

#include "organizer/core/ProgramStarter.h"

#include <string>
#include <vector>

class TPwSettings;

// The maker's home page and mail address ("Test" in the Internet Settings,
// the About window).
inline constexpr char kPwHomePage[] = "http://www.quorvane.com";
inline constexpr char kPwMakerMail[] = "support@quorvane.com";

// The kinds of a skin's map links (the values of TMapLinkType).
inline constexpr int kPwLinkNone = 0, kPwLinkWeb = 1, kPwLinkMail = 2, kPwLinkProgram = 3;

// The letters of a telephone number as the keypad's digits: abc 2, def 3,
// ghi 4, jkl 5, mno 6, prs 7, tuv 8, wxy 9, either case; q, z and everything
// else stay as they are ("Call ABC-DEF" becomes "2255 222-333").
std::string KeypadNumber(const std::string &text);

class TPwLinkOpener {
public:
  // settings are read at each call and may be null (the desktop's handlers);
  // an empty starter is SystemProgramStarter(). urlAlias holds name=value
  // lines: a link equal to a name (without regard to case) opens the value.
  explicit TPwLinkOpener(const TPwSettings *settings = nullptr, TPwProgramStarter starter = {},
                         std::vector<std::string> urlAlias = {});

  // A link as a note or an editor holds it: one that holds "mailto:" (in any
  // case, anywhere) goes to the mail program, anything else (after the alias
  // table) to the browser.
  bool OpenLink(const std::string &link) const;
  // The browser, or the desktop's handler. A failure says so (RSUnableConnectURL).
  bool OpenAddress(const std::string &url) const;
  // The mail program with "mailto:" + address (not when the address holds
  // "mailto:" already). A failure says so (RSUnableSendMail).
  bool SendMail(const std::string &address) const;
  // A file or folder with the desktop's handler; failures are quiet.
  bool OpenFile(const std::string &path) const;
  // A skin's link of the given kind: an address, a mail address, or a program
  // run with params as its one argument (a document when it is no program
  // and has no params). Path macros are the caller's.
  bool RunMapLink(int kind, const std::string &link, const std::string &params) const;

  // Dials a number as the text holds it (letters as on a telephone's keypad:
  // KeypadNumber, spaces left out): "tel:" + the number to the dialer program of the settings
  // ("LaunchDial") when that is a program, else to the desktop's handler.
  bool Dial(const std::string &numberText) const;

  const std::vector<std::string> &URLAlias() const { return urlAlias_; }
  const TPwProgramStarter &Starter() const { return starter_; }

private:
  std::string Aliased(const std::string &url) const;
  // The program with the target, or the desktop's handler when program is empty.
  bool OpenWith(const std::string &program, const std::string &target) const;

  const TPwSettings *settings_;
  TPwProgramStarter starter_;
  std::vector<std::string> urlAlias_;
};
